/*
 * Keeps whole tables cached per context, so that lookups by key need no new read, and controls
 * when a cached object may be freed. getTabela lists a class on first request and indexes it by
 * key text; buscarIgual finds the cached object matching one from outside. atualizar carries saves
 * and deletes into those lists, swapping a saved object's references for the context's own and
 * moving deleted objects to fExcluidos. TUso counts the holders, and the end of the last one runs
 * liberarExcluidos, which redirects remaining references before it frees.
 */
#include "USessao.h"

#include <unordered_set>

#include <QDir>

#include "UAnalisadorObjeto.h"
#include "UColecoes.h"
#include "UCopiaEdicao.h"
#include "UDialogos.h"
#include "UExcecoes.h"
#include "ULog.h"
#include "UObjectHelper.h"
#include "UPastaPrograma.h"

namespace {

std::unique_ptr<std::map<QString, std::unique_ptr<TSessao>>>& mapaIdentificacaoInstancia()
{
    static std::unique_ptr<std::map<QString, std::unique_ptr<TSessao>>> mapa;
    if (!mapa) {
        mapa = std::make_unique<std::map<QString, std::unique_ptr<TSessao>>>();
    }
    return mapa;
}

TSessao* registrada(const QString& identificacao)
{
    // The lookup inserts an empty slot for a new identification; if construction throws, the slot
    // stays empty and the next call tries again.
    auto& instancia = (*mapaIdentificacaoInstancia())[identificacao];
    if (!instancia) {
        instancia = std::make_unique<TSessao>(identificacao);
    }
    return instancia.get();
}

}  // namespace

TSessao::TSessao(const QString& identificacao) : identificacao(identificacao) {}

TSessao::TUso::TUso(TSessao* sessao) : fSessao(sessao)
{
    if (!fSessao) {
        throw EObjetoNulo(QStringLiteral("Parâmetro nulo em Sessão"));
    }
    // Taken so the destructor can tell whether the context is still there without touching
    // fSessao.
    fVida = fSessao->fVida;
    ++fSessao->fUsos;
}

TSessao::TUso::~TUso()
{
    // The context went first, so fSessao dangles and not even its counter may be touched.
    if (fVida.expired()) {
        return;
    }
    if (--fSessao->fUsos == 0) {
        try {
            fSessao->liberarExcluidos();
        } catch (const std::exception& e) {
            // kept until the next chance: nothing is freed that something still refers to
            Sistema::salvarLog(QStringLiteral("Falha ao liberar os objetos excluídos da sessão: ") +
                               QString::fromUtf8(e.what()));
        }
    }
}

TSessao::~TSessao() = default;

TSessao* TSessao::getInstancia(const QString& identificacao)
{
    // Trimming serves the test alone: " A" and "A" are two contexts. The empty text is refused
    // because it is the key of the principal context.
    if (identificacao.trimmed().isEmpty()) {
        throw EExcecao(QStringLiteral("Parâmetro vazio em Sessão"));
    }
    return registrada(identificacao);
}

TSessao* TSessao::getInstanciaPrincipal()
{
    return registrada(QString());
}

void TSessao::liberarInstancias()
{
    // taken out of the registry first: a context freed here finds the registry empty
    std::map<QString, std::unique_ptr<TSessao>> instancias;
    instancias.swap(*mapaIdentificacaoInstancia());
}

TConexao* TSessao::getConexao()
{
    return &fConexao.getConexao();
}

// Replaces the connection but not the cached lists, which are neither emptied nor read again.
void TSessao::recriarConexao()
{
    fConexao.descartar();
    fConexao.getConexao();
}

std::unique_ptr<TConexao> TSessao::newConexao(const QString&)
{
    return std::make_unique<TConexao>();
}

namespace {

// The key values as one text: an integer is the same key whatever its width.
QString textoChave(const QVariantList& valores)
{
    QString texto;
    for (const QVariant& valor : valores) {
        // A separator before each value keeps composite keys apart: (1, 23) and (12, 3) would
        // otherwise both read "123".
        texto += QChar(0x1f);
        switch (valor.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            texto += QString::number(valor.toLongLong());
            break;
        default:
            texto += valor.toString();
        }
    }
    return texto;
}

QString textoChave(const TObject* objeto)
{
    return textoChave(TAnalisador::getInstancia(&objeto->getClasse())->getValoresPK(objeto));
}

}  // namespace

// The returned reference stays valid while other classes are added, because std::map does not move
// its elements.
TSessao::TTabela& TSessao::getTabela(const TClasse* classe)
{
    const auto it = fMapaLista.find(classe);
    if (it != fMapaLista.end()) {
        return it->second;
    }
    TTabela tabela;
    // The list is filled in a local table and stored after the read succeeds, so a failed read
    // leaves the class uncached and the next request lists it again. The lambda assigns the whole
    // list, so a repeated run replaces the items instead of doubling them.
    fConexao.ler(nullptr, [&](TConexao& conexao, bool) { tabela.lista = conexao.listar(classe, TCondicaoRef(), 0); });
    ++quantidadeListagens;
    TTabela& guardada = fMapaLista.emplace(classe, std::move(tabela)).first->second;
    indexar(guardada);
    return guardada;
}

const TListaObjetos<TObject>& TSessao::getLista(const TClasse* classe, bool)
{
    return getTabela(classe).lista;
}

bool TSessao::temLista(const TClasse* classe) const
{
    return fMapaLista.count(classe) > 0;
}

void TSessao::indexar(TTabela& tabela)
{
    tabela.porChave.clear();
    tabela.porChave.reserve(tabela.lista.itens.size());
    // the first of two equal keys is the one a scan of the list finds
    for (const auto& item : tabela.lista.itens) {
        tabela.porChave.emplace(textoChave(item.get()), item.get());
    }
}

// The index is a shortcut and not proof: a hit is compared with the object's present key values
// before it is returned. If a cached object's key went from 5 to 7 in place, a search for 5 still
// hits it, sees 7, rebuilds the index and then finds no 5.
TObject* TSessao::buscarIgual(TTabela& tabela, const TObject* objeto)
{
    const TAnalisador* analisador = TAnalisador::getInstancia(&objeto->getClasse());
    const QVariantList chave = analisador->getValoresPK(objeto);
    const auto it = tabela.porChave.find(textoChave(chave));
    if (it == tabela.porChave.end()) {
        return nullptr;
    }
    if (analisador->getValoresPK(it->second) == chave) {
        return it->second;
    }
    // a cached object's key was changed in place: the index follows the list again
    indexar(tabela);
    const auto novo = tabela.porChave.find(textoChave(chave));
    return novo == tabela.porChave.end() ? nullptr : novo->second;
}

// Looks in fMapaLista directly, not through getTabela: caching one object must not start listings
// of the classes it refers to. Without a cached table or a match there, the stored copy is used.
TObject* TSessao::getReferenciaPropria(const TObject* referido)
{
    const auto tabela = fMapaLista.find(&referido->getClasse());
    if (tabela != fMapaLista.end()) {
        if (TObject* cacheado = buscarIgual(tabela->second, referido)) {
            return cacheado;
        }
    }
    return getReferenciaGuardada(referido);
}

// Keeps one copy per class and key and refreshes it in place, so pointers to it handed out earlier
// stay valid and show the newer values.
TObject* TSessao::getReferenciaGuardada(const TObject* referido)
{
    const TClasse* classe = &referido->getClasse();
    auto& guardada = fReferencias[classe][textoChave(referido)];
    if (!guardada) {
        guardada.reset(classe->novaInstancia());
    }
    // The reference may already be the stored copy itself, which then has nothing to take over.
    if (guardada.get() != referido) {
        CopiasEdicao::copiarValoresProprios(guardada.get(), referido);
    }
    return guardada.get();
}

// Compares addresses, not keys: a caller's copy with the same key as a cached object gives false.
bool TSessao::isCacheado(const TObject* objeto)
{
    const auto tabela = fMapaLista.find(&objeto->getClasse());
    return tabela != fMapaLista.end() && buscarIgual(tabela->second, objeto) == objeto;
}

void TSessao::apropriarReferencias(TObject* objeto)
{
    // the object's own conditional members refer to the context's objects as well
    CopiasEdicao::trocarReferencias(objeto,
                                    [this](const TAtributo*, TObject* referido) { return getReferenciaPropria(referido); });
}

// Does nothing while a use is counted. Redirection comes before the freeing, because the
// replacement copy is filled from the deleted object's values. If a step throws, fExcluidos is
// still full and the references not yet redirected still point to live objects.
void TSessao::liberarExcluidos()
{
    if (fUsos > 0 || fExcluidos.empty()) {
        return;
    }
    std::unordered_set<const TObject*> excluidos;
    for (const auto& excluido : fExcluidos) {
        excluidos.insert(excluido.get());
    }
    const auto semExcluidos = [this, &excluidos](const TAtributo*, TObject* referido) {
        return excluidos.count(referido) ? getReferenciaGuardada(referido) : referido;
    };
    for (auto& [classe, tabela] : fMapaLista) {
        for (const auto& item : tabela.lista.itens) {
            CopiasEdicao::trocarReferencias(item.get(), semExcluidos);
        }
    }
    // Objects stored as properties may refer to deleted cached objects just as the list items do.
    for (auto& [nome, objeto] : fObjetosPropriedade) {
        if (objeto) {
            CopiasEdicao::trocarReferencias(objeto.get(), semExcluidos);
        }
    }
    fExcluidos.clear();
}

void TSessao::atualizar(const TObject* objeto, bool excluindo)
{
    if (!objeto) {
        return;
    }
    const auto it = fMapaLista.find(&objeto->getClasse());
    // A class not listed yet has nothing to keep in step; its first listing will read the table as
    // it then stands.
    if (it == fMapaLista.end()) {
        return;
    }
    TTabela& tabela = it->second;
    auto& itens = tabela.lista.itens;
    TObject* igual = buscarIgual(tabela, objeto);
    if (excluindo) {
        if (igual) {
            const auto posicao =
                std::find_if(itens.begin(), itens.end(), [igual](const auto& o) { return o.get() == igual; });
            // out of the list; freed once no use of the context lives (an edit may hold it)
            fExcluidos.push_back(std::move(*posicao));
            itens.erase(posicao);
            tabela.porChave.erase(textoChave(igual));
            liberarExcluidos();
        }
        return;
    }
    // The cached object owns its conditional members (as a loaded one does): the saved
    // object's stay with their holder, which may free them before the context goes. Its
    // references are the context's, never the saved object's (a page's, an edit's).
    std::unique_ptr<TObject> copia(CopiasEdicao::criar(objeto));
    apropriarReferencias(copia.get());
    if (!igual) {
        // The index takes the raw pointer before the move; moving the unique_ptr leaves the
        // object's address unchanged.
        tabela.porChave.emplace(textoChave(copia.get()), copia.get());
        itens.push_back(std::move(copia));
    } else {
        // The values go into the object already cached instead of replacing it, so pointers to it
        // held elsewhere stay valid.
        CopiasEdicao::transferir(igual, copia.get());
    }
}

void TSessao::atualizarAtributos(TObject* objeto)
{
    try {
        // Unlike atualizar, this goes through getTabela and so lists the class when it is not
        // cached yet.
        if (TObject* igual = buscarIgual(getTabela(&objeto->getClasse()), objeto)) {
            CopiasEdicao::copiar(objeto, igual);
            // a cached object a delete may free is never kept by the object: its copy is
            CopiasEdicao::trocarReferencias(objeto, [this](const TAtributo*, TObject* referido) {
                return isCacheado(referido) ? getReferenciaGuardada(referido) : referido;
            });
        }
    } catch (const std::exception&) {
        // the view keeps what it shows
    }
}

// The key values are set on a blank object so that the search builds its key the same way as for
// the cached ones. The number of pairs must equal the number of key attributes: one pair for a
// two-part key raises.
TObject* TSessao::getObjeto(const TClasse* classe, const std::vector<std::pair<QString, QVariant>>& chaves)
{
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    if (analisador->listarAtributosChavePrimaria().size() != chaves.size()) {
        throw EExcecao(QStringLiteral("Informações insuficientes para obter o objeto."));
    }
    std::unique_ptr<TObject> rascunho(classe->novaInstancia());
    for (const auto& [nome, valor] : chaves) {
        const TAtributo* atributo = analisador->getAtributo(nome, true);
        if (!atributo) {
            throw EExcecao(QStringLiteral("Chave \"%1\" não definida no objeto.").arg(nome));
        }
        atributo->setValorVariant(rascunho.get(), valor);
    }
    return buscarIgual(getTabela(classe), rascunho.get());
}

TObject* TSessao::getObjeto(const TClasse* classe, const QVariant& valorChave)
{
    const auto& chaves = TAnalisador::getInstancia(classe)->listarAtributosChavePrimaria();
    if (chaves.size() > 1) {
        throw EExcecao(QStringLiteral("Informações insuficientes para obter o objeto em Sessão"));
    }
    // With a single key attribute the caller need not name it; its name is filled in here.
    return getObjeto(classe, std::vector<std::pair<QString, QVariant>>{{chaves.front()->getNome(), valorChave}});
}

QVariant TSessao::getPropriedade(const QString& nome) const
{
    const auto it = fMapaPropriedade.find(nome);
    if (it == fMapaPropriedade.end()) {
        throw EExcecao(QStringLiteral("Propriedade não definida \"%1\".").arg(nome));
    }
    return it->second;
}

void TSessao::setPropriedade(const QString& nome, const QVariant& valor)
{
    // Frees an object stored earlier under this name, so getPropriedadeObjeto gives null once a
    // plain value takes its place.
    fObjetosPropriedade.erase(nome);
    fMapaPropriedade[nome] = valor;
}

void TSessao::setPropriedadeObjeto(const QString& nome, TObject* objeto)
{
    // The bare pointer makes the name known to temPropriedade and getPropriedade; ownership lies
    // in fObjetosPropriedade, whose reset frees the previous object.
    fMapaPropriedade[nome] = QVariant::fromValue(static_cast<void*>(objeto));
    fObjetosPropriedade[nome].reset(objeto);
}

TObject* TSessao::getPropriedadeObjeto(const QString& nome) const
{
    // Called for its exception on an undefined name; a name holding a plain value passes and gives
    // null below.
    getPropriedade(nome);
    const auto it = fObjetosPropriedade.find(nome);
    return it == fObjetosPropriedade.end() ? nullptr : it->second.get();
}

bool TSessao::temPropriedade(const QString& nome) const
{
    return fMapaPropriedade.count(nome) > 0;
}

TArquivoIni* TSessao::getArquivoIni()
{
    // The path is settled on the first call: a later change of the application title does not move
    // the settings to another file.
    if (!fArquivoIni) {
        const QString pasta = PastaPrograma::arquivo(QStringLiteral("Sessao"));
        QDir().mkpath(pasta);
        QString titulo = Dialogos::tituloAplicacao();
        if (titulo.isEmpty()) {
            titulo = PastaPrograma::nomeExecutavel();
        }
        fArquivoIni = std::make_unique<TArquivoIni>(pasta + QLatin1Char('/') + titulo + QStringLiteral(".ini"));
    }
    return fArquivoIni.get();
}

namespace {

// Names as stored in the settings file: changing one leaves the colours saved under the old name
// unread.
const QString VALIDACAO = QStringLiteral("Validacao");
const QString CAMPO_IMPORTANTE = QStringLiteral("Campo Importante");
const QString CAMPO_OBRIGATORIO = QStringLiteral("Campo Obrigatorio");

void gravar(TArquivoIni* ini, const QString& chave, int cor)
{
    ini->escreverInteiro(VALIDACAO, chave, cor);
    ini->salvar();
}

}  // namespace

int TSessao::getCorCampoImportante()
{
    return static_cast<int>(getArquivoIni()->lerInteiro(VALIDACAO, CAMPO_IMPORTANTE, COR_CAMPO_IMPORTANTE_PADRAO));
}

void TSessao::setCorCampoImportante(int cor)
{
    gravar(getArquivoIni(), CAMPO_IMPORTANTE, cor);
}

int TSessao::getCorCampoObrigatorio()
{
    return static_cast<int>(getArquivoIni()->lerInteiro(VALIDACAO, CAMPO_OBRIGATORIO, COR_CAMPO_OBRIGATORIO_PADRAO));
}

void TSessao::setCorCampoObrigatorio(int cor)
{
    gravar(getArquivoIni(), CAMPO_OBRIGATORIO, cor);
}
