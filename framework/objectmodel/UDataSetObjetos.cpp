#include "UDataSetObjetos.h"

#include <algorithm>
#include <optional>

#include "UAnalisadorObjeto.h"
#include "UColecoes.h"
#include "UConversoes.h"
#include "UExcecoes.h"
#include "UTipos.h"

namespace {

// ---------------------------------------------------------------------------
// The walk's filter: a small expression over the current row's fields. The whole
// text is read and every field it names is looked up when the filter is made, so a
// filter that cannot be evaluated is refused before any row is touched, also on a
// dataset without rows.

class TFiltro {
public:
    TFiltro(const QString& texto, const TDataSet& d) : fTexto(texto)
    {
        tokenizar();
        fRaiz = ou(d);
        if (fPos != fTokens.size()) {
            falha();
        }
        fTokens.clear();
    }

    bool avaliar(const TDataSet& d) const { return avaliar(*fRaiz, d); }

private:
    struct TToken {
        enum TTipo { Nome, Texto, Numero, Operador, Abre, Fecha } tipo;
        QString texto;
    };

    struct TNo {
        enum TTipo { Ou, E, Nao, Nulo, Comparacao } tipo;
        std::unique_ptr<TNo> esquerda;
        std::unique_ptr<TNo> direita;
        QString campo;        // Nulo, Comparacao
        bool negado = false;  // Nulo: IS NOT NULL
        QString operador;     // Comparacao
        bool numerico = false;
        double numero = 0;
        QString texto;
    };

    [[noreturn]] void falha() const { throw EErro(QStringLiteral("Filtro inválido: ") + fTexto); }

    void tokenizar()
    {
        const QString& s = fTexto;
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c.isSpace()) {
                ++i;
            } else if (c == u'(' || c == u')') {
                fTokens.push_back({c == u'(' ? TToken::Abre : TToken::Fecha, QString(c)});
                ++i;
            } else if (c == u'\'') {
                QString t;
                ++i;
                for (;;) {
                    if (i >= s.size()) {
                        falha();
                    }
                    if (s.at(i) == u'\'') {
                        if (i + 1 < s.size() && s.at(i + 1) == u'\'') {
                            t += u'\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    t += s.at(i++);
                }
                fTokens.push_back({TToken::Texto, t});
            } else if (c == u'<' || c == u'>' || c == u'=') {
                QString op(c);
                if (i + 1 < s.size() && (s.at(i + 1) == u'=' || (c == u'<' && s.at(i + 1) == u'>'))) {
                    op += s.at(i + 1);
                }
                i += op.size();
                fTokens.push_back({TToken::Operador, op});
            } else if (c.isDigit() || ((c == u'-' || c == u'.') && i + 1 < s.size() && s.at(i + 1).isDigit())) {
                qsizetype f = i + 1;
                while (f < s.size() && (s.at(f).isDigit() || s.at(f) == u'.')) {
                    ++f;
                }
                fTokens.push_back({TToken::Numero, s.mid(i, f - i)});
                i = f;
            } else if (c.isLetter() || c == u'_') {
                qsizetype f = i + 1;
                while (f < s.size() && (s.at(f).isLetterOrNumber() || s.at(f) == u'_')) {
                    ++f;
                }
                fTokens.push_back({TToken::Nome, s.mid(i, f - i)});
                i = f;
            } else {
                falha();
            }
        }
    }

    bool palavra(const char* p)
    {
        if (fPos < fTokens.size() && fTokens[fPos].tipo == TToken::Nome
            && fTokens[fPos].texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) {
            ++fPos;
            return true;
        }
        return false;
    }

    const TToken& proximo()
    {
        if (fPos >= fTokens.size()) {
            falha();
        }
        return fTokens[fPos++];
    }

    static std::unique_ptr<TNo> juntar(TNo::TTipo tipo, std::unique_ptr<TNo> esquerda, std::unique_ptr<TNo> direita)
    {
        auto no = std::make_unique<TNo>();
        no->tipo = tipo;
        no->esquerda = std::move(esquerda);
        no->direita = std::move(direita);
        return no;
    }

    std::unique_ptr<TNo> ou(const TDataSet& d)
    {
        std::unique_ptr<TNo> r = e(d);
        while (palavra("OR")) {
            r = juntar(TNo::Ou, std::move(r), e(d));
        }
        return r;
    }

    std::unique_ptr<TNo> e(const TDataSet& d)
    {
        std::unique_ptr<TNo> r = nao(d);
        while (palavra("AND")) {
            r = juntar(TNo::E, std::move(r), nao(d));
        }
        return r;
    }

    std::unique_ptr<TNo> nao(const TDataSet& d)
    {
        if (palavra("NOT")) {
            return juntar(TNo::Nao, nao(d), nullptr);
        }
        if (fPos < fTokens.size() && fTokens[fPos].tipo == TToken::Abre) {
            ++fPos;
            std::unique_ptr<TNo> r = ou(d);
            if (proximo().tipo != TToken::Fecha) {
                falha();
            }
            return r;
        }
        return comparacao(d);
    }

    std::unique_ptr<TNo> comparacao(const TDataSet& d)
    {
        const TToken campo = proximo();
        if (campo.tipo != TToken::Nome) {
            falha();
        }
        if (d.indiceCampo(campo.texto) < 0) {
            throw EErro(QStringLiteral("Filtro inválido: ") + fTexto + QStringLiteral("\rCampo não encontrado: ")
                        + campo.texto);
        }
        auto no = std::make_unique<TNo>();
        no->campo = campo.texto;
        if (palavra("IS")) {
            no->tipo = TNo::Nulo;
            no->negado = palavra("NOT");
            if (!palavra("NULL")) {
                falha();
            }
            return no;
        }
        const TToken op = proximo();
        const TToken literal = proximo();
        static const QStringList operadores{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                            QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">=")};
        if (op.tipo != TToken::Operador || !operadores.contains(op.texto)
            || (literal.tipo != TToken::Texto && literal.tipo != TToken::Numero)) {
            falha();
        }
        no->tipo = TNo::Comparacao;
        no->operador = op.texto;
        no->numerico = literal.tipo == TToken::Numero;
        if (no->numerico) {
            bool ok = false;
            no->numero = literal.texto.toDouble(&ok);
            if (!ok) {
                falha();
            }
        } else {
            no->texto = literal.texto;
        }
        return no;
    }

    static bool avaliar(const TNo& no, const TDataSet& d)
    {
        switch (no.tipo) {
        case TNo::Ou:
            return avaliar(*no.esquerda, d) || avaliar(*no.direita, d);
        case TNo::E:
            return avaliar(*no.esquerda, d) && avaliar(*no.direita, d);
        case TNo::Nao:
            return !avaliar(*no.esquerda, d);
        case TNo::Nulo:
            return Variantes::isNuloOuVazio(d.valor(no.campo)) != no.negado;
        case TNo::Comparacao:
            break;
        }
        const QVariant valor = d.valor(no.campo);
        if (Variantes::isNuloOuVazio(valor)) {
            return false;  // Null compares with nothing
        }
        int ordem = 0;
        if (no.numerico) {
            bool ok = true;
            const double v = Variantes::isCurrency(valor) ? valor.value<Currency>().paraDouble() : valor.toDouble(&ok);
            if (!ok) {
                return false;
            }
            ordem = v < no.numero ? -1 : (v > no.numero ? 1 : 0);
        } else {
            ordem = Conversoes::varToStr(valor).compare(no.texto);
            ordem = ordem < 0 ? -1 : (ordem > 0 ? 1 : 0);
        }
        const QString& o = no.operador;
        if (o == u"=") return ordem == 0;
        if (o == u"<>") return ordem != 0;
        if (o == u"<") return ordem < 0;
        if (o == u">") return ordem > 0;
        if (o == u"<=") return ordem <= 0;
        return ordem >= 0;  // ">=": the only one left after the reading
    }

    QString fTexto;
    std::vector<TToken> fTokens;
    size_t fPos = 0;
    std::unique_ptr<TNo> fRaiz;
};

const TAnalisador* analisador(const TClasse* classe)
{
    return TAnalisador::getInstancia(classe);
}

// Members no dataset field can hold.
bool isPlanejavel(const TAtributo* a)
{
    if (a->isTipoObjeto() || a->isTipoInterface()) {
        return false;
    }
    const TTipo* t = a->getTipoRtti();
    if (!t) {
        return false;
    }
    switch (t->getKind()) {
    case TTipoKind::Registro:
    case TTipoKind::Conjunto:
    case TTipoKind::Ponteiro:
    case TTipoKind::Classe:
    case TTipoKind::Interface:
    case TTipoKind::ReferenciaClasse:
        return false;
    default:
        return true;
    }
}

// The items of a list object, or the object itself; and their class.
std::pair<std::vector<const TObject*>, const TClasse*> objetosDe(const TObject* objeto)
{
    std::vector<const TObject*> objetos;
    if (Tipos::isLista(&objeto->getClasse())) {
        const TListaGenerica* lista = Listas::comoLista(objeto);
        for (int i = 0; i < lista->quantidade(); ++i) {
            if (TObject* item = lista->getItem(i).getObjeto()) {
                objetos.push_back(item);
            }
        }
        return {objetos, Listas::getTipoObjeto(objeto)};
    }
    objetos.push_back(objeto);
    return {objetos, &objeto->getClasse()};
}

}  // namespace

// ===========================================================================

const TInformacoesCampo* TMapaCampos::buscar(const QString& nomeCampo) const
{
    for (const TInformacoesCampo& i : fEntradas) {
        if (i.nomeCampo.compare(nomeCampo, Qt::CaseInsensitive) == 0) {
            return &i;
        }
    }
    return nullptr;
}

TMapaCampos TDataSetHelper::newMapaCampos(const TClasse* classe)
{
    TMapaCampos mapa;
    for (const TAtributo* a : analisador(classe)->listarAtributos()) {
        if (!isPlanejavel(a)) {
            continue;
        }
        QString nome = a->getNomeBanco();
        for (int n = 1; mapa.contem(nome); ++n) {
            nome = a->getNomeBanco() + QString::number(n);
        }
        TInformacoesCampo info;
        info.nomeCampo = nome;
        info.tipoCampo = Conversoes::getTipoCampoDB(a->getTipo());
        info.tipoCampoOriginalVariant = a->getTipo() == Tipos::NOME_TIPO_VARIANT;
        info.tamanhoCampo = getDefaultSize(info.tipoCampo);
        info.atributo = a;
        mapa.adicionar(std::move(info));
    }
    return mapa;
}

std::unique_ptr<TDataSet> TDataSetHelper::newDataSet(const TClasse* classe)
{
    if (Tipos::isLista(classe)) {
        classe = Listas::getTipoObjeto(classe);
        if (!classe) {
            throw EErro(QStringLiteral("O objeto não corresponde a uma lista válida."));
        }
    }
    auto dataSet = std::make_unique<TDataSet>();
    const TMapaCampos mapa = newMapaCampos(classe);
    for (const TInformacoesCampo& i : mapa.entradas()) {
        dataSet->adicionarCampo(i.nomeCampo, i.tipoCampo, i.tamanhoCampo);
    }
    dataSet->criar();
    return dataSet;
}

std::unique_ptr<TDataSet> TDataSetHelper::toDataSet(const TObject* objeto)
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    auto dataSet = newDataSet(&objeto->getClasse());
    fromObject(*dataSet, objeto);
    return dataSet;
}

void TDataSetHelper::fromObject(TDataSet& dataSet, const TObject* objeto, const TMapaCampos* mapaCampos)
{
    if (!objeto) {
        return;
    }
    const auto [objetos, classe] = objetosDe(objeto);
    std::optional<TMapaCampos> proprio;
    if (!mapaCampos) {
        if (!classe) {
            throw EErro(QStringLiteral("O objeto não corresponde a uma lista válida."));
        }
        proprio = newMapaCampos(classe);
        mapaCampos = &*proprio;
    }
    for (const TObject* o : objetos) {
        dataSet.adicionar();
        try {
            for (const TInformacoesCampo& info : mapaCampos->entradas()) {
                if (dataSet.indiceCampo(info.nomeCampo) < 0) {
                    continue;
                }
                const TObject* dono = o;
                for (const TAtributo* anterior : info.atributosAnteriores) {
                    dono = dono ? anterior->getValorObjeto(dono) : nullptr;
                }
                if (!dono) {
                    continue;
                }
                QVariant valor = info.atributo->getValorVariant(dono);
                if (info.tipoCampoOriginalVariant) {
                    valor = Conversoes::varToStr(valor);
                }
                dataSet.setValor(info.nomeCampo, valor);
            }
            dataSet.gravar();
        } catch (...) {
            dataSet.cancelar();
            throw;
        }
    }
}

// For each attribute of the object's class except lists:
// 1. the field the field plan names for it (its column; a repeated column
//    numbered), else the field named after its column; for a TabelaOrigem member missing that,
//    the field "atributo_" + its position (the alias the generated SELECT gives it);
// 2. no field: left alone;
// 3. an object member: a non-null field gives a new blank instance of the
//    member's class whose first primary-key attribute takes the field's value;
//    a null field leaves the member alone;
// 4. any other: the field's value (blobs as text).
void TDataSetHelper::fromDataSet(TObject* objeto, const TDataSet& dataSet)
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    const auto& atributos = analisador(&objeto->getClasse())->listarAtributos();
    // a column two attributes share is read by the name the plan gave each
    // (NAME, NAME1, ...), so a dataset made by toDataSet comes back whole
    const TMapaCampos mapa = newMapaCampos(&objeto->getClasse());
    for (size_t posicao = 0; posicao < atributos.size(); ++posicao) {
        const TAtributo* a = atributos[posicao];
        if (a->getTipo().contains(u"TList<")) {
            continue;
        }
        QString campo = a->getNomeBanco();
        for (const TInformacoesCampo& info : mapa.entradas()) {
            if (info.atributo == a && dataSet.indiceCampo(info.nomeCampo) >= 0) {
                campo = info.nomeCampo;
            }
        }
        if (dataSet.indiceCampo(campo) < 0 && a->temTabelaOrigem()) {
            campo = QStringLiteral("atributo_") + QString::number(posicao);
        }
        const int indice = dataSet.indiceCampo(campo);
        if (indice < 0) {
            continue;
        }
        const QVariant valor = dataSet.valor(campo);
        if (a->isTipoObjeto()) {
            if (Variantes::isNuloOuVazio(valor)) {
                continue;
            }
            const TClasse* classe = a->getTipoObjeto();
            const TAtributo* chave = analisador(classe)->listarAtributosChavePrimaria().front();
            std::unique_ptr<TObject> membro(classe->novaInstancia());
            chave->setValor(membro.get(), Conversoes::toTValue(TValorImplicito(valor), QString()));
            a->setValor(objeto, membro.get());
            membro.release();
            continue;
        }
        if (dataSet.campos().at(indice).tipo == TTipoCampo::Blob && !Variantes::isNuloOuVazio(valor)
            && a->getTipoRtti() && a->getTipoRtti()->getKind() != TTipoKind::Bytes) {
            a->setValorVariant(objeto, QString::fromUtf8(valor.toByteArray()));
            continue;
        }
        a->setValorVariant(objeto, valor);
    }
}

int TDataSetHelper::getDefaultSize(TTipoCampo tipoCampo)
{
    return tipoCampo == TTipoCampo::Texto ? 255 : 0;
}

bool TDataSetHelper::isIncluindoOuAlterando(const TDataSet& dataSet)
{
    return dataSet.estado() == TDataSet::TEstado::Insercao || dataSet.estado() == TDataSet::TEstado::Edicao;
}

void TDataSetHelper::loop(TDataSet& dataSet, const std::function<void()>& procedureLoop, const QString& filtro)
{
    // The filter is read whole, its fields looked up, before anything is touched: a
    // bad filter raises its own error and leaves a pending edit as the caller left it.
    std::optional<TFiltro> condicao;
    if (!filtro.trimmed().isEmpty()) {
        condicao.emplace(filtro, dataSet);
    }
    // An edit or insert the caller left pending is posted before the walk moves, as
    // going to the last row does: its values are the caller's, and only what the
    // procedure started is cancelled when it fails. A post that fails leaves it pending.
    if (isIncluindoOuAlterando(dataSet)) {
        dataSet.gravar();
    }
    const quint64 marcadorAnterior = dataSet.marcador();
    const int registroAnterior = dataSet.registroAtual();
    // back to the earlier row, wherever it stands now; when it went, to the row now at
    // its number, else to the first
    const auto voltar = [&] {
        const int atual = dataSet.registroDe(marcadorAnterior);
        if (marcadorAnterior != 0 && atual >= 0) {
            dataSet.posicionar(atual);
        } else if (registroAnterior >= 0 && registroAnterior < dataSet.quantidadeRegistros()) {
            dataSet.posicionar(registroAnterior);
        } else {
            dataSet.primeiro();
        }
    };
    try {
        // The walk follows the rows themselves, not their count: a procedure may delete
        // its row, others, and append in one call. Appended rows come after the last
        // original one and are not visited: a procedure that appends on every row would
        // never end.
        if (!dataSet.isVazio()) {
            dataSet.ultimo();
            const quint64 ultimoOriginal = dataSet.marcador();
            for (int registro = 0; registro < dataSet.quantidadeRegistros();) {
                dataSet.posicionar(registro);
                const quint64 marcador = dataSet.marcador();
                if (marcador > ultimoOriginal) {
                    break;
                }
                if (!condicao || condicao->avaliar(dataSet)) {
                    procedureLoop();
                    if (isIncluindoOuAlterando(dataSet)) {
                        dataSet.gravar();
                    }
                }
                registro = dataSet.registroApos(marcador);
            }
        }
    } catch (const std::exception& e) {
        dataSet.cancelar();
        voltar();
        throw EErro(QStringLiteral("Falha ao executar o procedimento.\rMsg Erro: ")
                    + QString::fromUtf8(e.what()));
    } catch (...) {
        // what is not an exception object has no message to give: it goes on as it is,
        // the edit the procedure left pending cancelled all the same
        dataSet.cancelar();
        voltar();
        throw;
    }
    voltar();
}

void TDataSetHelper::atualizar(TDataSet& dataSet)
{
    if (!dataSet.isAberto()) {
        dataSet.criar();
    }
}

// ===========================================================================

void TClientDataSetHelper::criar(TDataSet& cds, const TDataSet& dataSetBase,
                                 const TCamposAdicionais& camposAdicionais, bool preencher)
{
    // a closed in-memory base has its fields and no rows
    if (cds.campos().isEmpty()) {
        for (const TCampoDataSet& c : dataSetBase.campos()) {
            cds.adicionarCampo(c.nome, c.tipo, c.tamanho);
        }
        for (const auto& [nome, tipo] : camposAdicionais) {
            const TTipoCampo t = Conversoes::getTipoCampoDB(tipo);
            cds.adicionarCampo(nome, t, TDataSetHelper::getDefaultSize(t));
        }
        cds.criar();
    }
    if (preencher) {
        TClientDataSetHelper::preencher(cds, dataSetBase, false, true);
    }
}

void TClientDataSetHelper::criar(TDataSet& cds, const TDataSet& dataSetBase, bool preencher)
{
    criar(cds, dataSetBase, {}, preencher);
}

void TClientDataSetHelper::preencher(TDataSet& cds, const TDataSet& datasetBase, bool ignorarRegistroSelecionado,
                                     bool limparCds)
{
    if (!cds.isAberto()) {
        cds.criar();
    }
    if (limparCds) {
        cds.esvaziar();
    }
    // the base is read row by row without moving its cursor
    std::vector<std::pair<int, int>> comuns;  // base column, this column
    for (int i = 0; i < datasetBase.campos().size(); ++i) {
        const int aqui = cds.indiceCampo(datasetBase.campos().at(i).nome);
        if (aqui >= 0) {
            comuns.emplace_back(i, aqui);
        }
    }
    const int selecionado = datasetBase.registroAtual();
    for (int registro = 0; registro < datasetBase.quantidadeRegistros(); ++registro) {
        if (ignorarRegistroSelecionado && registro == selecionado) {
            continue;
        }
        cds.adicionar();
        for (const auto& [base, aqui] : comuns) {
            cds.setValor(cds.campos().at(aqui).nome, datasetBase.valor(registro, base));
        }
        cds.gravar();
    }
    cds.primeiro();
}
