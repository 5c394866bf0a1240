#include "UControladorGrid.h"

#include <algorithm>

#include <QScopedValueRollback>

#include "UBancoDados.h"
#include "UConexao.h"
#include "UFbConexao.h"
#include "UCopiaEdicao.h"
#include "URegistroVisualizacoes.h"
#include "ULog.h"
#include "UServico.h"
#include "UObjectHelper.h"
#include "UFirebird.h"
#include "USql.h"

namespace {

// One name per bound value of a listing condition.
QString nomeParametro(const QString& prefixo, int indice)
{
    return QStringLiteral("%1%2").arg(prefixo).arg(indice);
}

// Lives to the end of the statement that hands it to the condition, which keeps a copy.
std::unique_ptr<TParametro> parametro(const QString& nome, const QVariant& valor)
{
    return std::make_unique<TParametro>(nome, valor);
}

template <class T>
typename TControladorGrid<T>::TFabricaVisualizacao& fabricaVisualizacao()
{
    static typename TControladorGrid<T>::TFabricaVisualizacao fabrica;
    return fabrica;
}

// The links of a detail to `antigo` (a master that goes) take `novo` (the master that stays, or none).
void revincularMestre(TObject* detalhe, const TObject* antigo, TObject* novo)
{
    for (const TAtributo* atributo : TAnalisador::getInstancia(&detalhe->getClasse())->listarAtributos()) {
        if (atributo->isTipoObjeto() && atributo->getValorObjeto(detalhe) == antigo) {
            atributo->setValor(detalhe, TValorImplicito(TValor::deObjeto(novo)));
        }
    }
}

// The details a registration window listed and added were linked to the master it edited;
// that master may go (an edit copy, an unsaved new one), so they are linked to the one that
// stays. (The context's copies of those it saved point at the context's own master.) Only
// pointers are compared: `editado` may already be freed.
template <class T>
void revincularDetalhes(TControladorCadastro<T>* cadastro, const TObject* editado, TObject* fica)
{
    if (editado == fica) {
        return;
    }
    for (TControladorGrid<T>* detalhe : cadastro->getDetalhes()) {
        if (detalhe->temObjeto()) {
            for (T* item : *detalhe->getObjeto()) {
                revincularMestre(item, editado, fica);
            }
        }
        for (const auto& removido : detalhe->getListaExclusaoDetalhe()) {
            revincularMestre(removido.get(), editado, fica);
        }
    }
}

// The attribute of a detail class that links it to its master: the first that refers to the
// master's class or an ancestor of it.
const TAtributo* atributoMestre(const TClasse* classeDetalhe, const TClasse* classeMestre)
{
    for (const TAtributo* atributo : TAnalisador::getInstancia(classeDetalhe)->listarAtributos()) {
        if (atributo->isTipoObjeto() && classeMestre->herdaDe(atributo->getTipoObjeto())) {
            return atributo;
        }
    }
    return nullptr;
}

bool contem(const std::vector<std::unique_ptr<TObject>>& objetos, const TObject* objeto)
{
    return std::any_of(objetos.begin(), objetos.end(), [objeto](const auto& o) { return o.get() == objeto; });
}

// A condition as its row count depends on it: its text and its bound values (none: values it
// cannot tell, so no count of it is kept).
std::optional<std::pair<QString, QVariantList>> descreverCondicao(const ICondicao* condicao)
{
    std::pair<QString, QVariantList> descrita;
    if (!condicao) {
        return descrita;
    }
    descrita.first = condicao->getCondicao(true);
    if (condicao->temParametros()) {
        const auto* concreta = dynamic_cast<const TCondicao*>(condicao);
        if (!concreta) {
            return std::nullopt;
        }
        for (const auto& [nome, parametro] : concreta->getParametros()) {
            descrita.second << nome << parametro.getValor();
        }
    }
    return descrita;
}

// Page `pagina` of the listing (through `total`, a count kept from an earlier load, when given),
// or the last page there is when the rows no longer reach it (others deleted them); `dados` takes
// the figures of the page read.
TListaObjetos<TObject> listarDentroDaContagem(TConexao& conexao, const TObject* prototipo, const TCondicaoRef& condicao,
                                              int pagina, std::optional<qint64> total, TDadosListagem& dados)
{
    TListaObjetos<TObject> lista =
        total ? conexao.listar(prototipo, condicao, pagina, *total) : conexao.listar(prototipo, condicao, pagina);
    dados = conexao.getDadosListagem();
    if (pagina > 1 && dados.ultimaPaginaListada == pagina && dados.quantidadePaginas < pagina) {
        if (dados.quantidadePaginas > 1) {
            // past the last page of the count just made: that last page
            lista = conexao.listar(prototipo, condicao, dados.quantidadePaginas, dados.quantidadeTotalRegistros);
            dados = conexao.getDadosListagem();
        } else {
            // the rows fill one page or none: the listing read them all, which is page 1
            dados.ultimaPaginaListada = 1;
        }
    }
    return lista;
}

}  // namespace

template <class T>
TControladorGrid<T>::TControladorGrid(const TClasse* classe)
{
    Base::setTipoParametrizadoObjeto(classe ? classe : &T::classeEstatica());
}

template <class T>
TControladorGrid<T>::~TControladorGrid()
{
    // the detail lists are shown by their own controllers; this one's list goes first, then the
    // registration controller that borrows the detail map, then the map
    Base::destruirVisualizacao();
    liberarPagina();
    liberarPaginasGuardadas();
    destruirControladorCadastro();
    destruirDetalhesCadastro();
}

template <class T>
TControladorGrid<T>::TEmprestimoPagina::TEmprestimoPagina(TControladorGrid* controlador) : fControlador(controlador)
{
    if (!fControlador) {
        throw EObjetoNulo(QStringLiteral("Parâmetro nulo em Controlador"));
    }
    ++fControlador->emprestimosPagina;
}

template <class T>
TControladorGrid<T>::TEmprestimoPagina::~TEmprestimoPagina()
{
    if (--fControlador->emprestimosPagina == 0) {
        fControlador->liberarPaginasGuardadas();
    }
}

template <class T>
void TControladorGrid<T>::liberarPagina()
{
    if (emprestimosPagina > 0) {
        // a row or what a row refers to is still held: the page waits for the last borrow
        TPaginaGuardada guardada;
        if (Base::isCriadoObjeto()) {
            guardada.linhas = Base::getObjeto();
            Base::setCriadoObjeto(false);
        }
        guardada.referencias = std::move(referenciasPagina);
        if (guardada.linhas || !guardada.referencias.empty()) {
            paginasGuardadas.push_back(std::move(guardada));
        }
    }
    Base::setObjeto(nullptr);
    referenciasPagina.clear();
}

template <class T>
void TControladorGrid<T>::liberarPaginasGuardadas()
{
    std::vector<TPaginaGuardada> guardadas = std::move(paginasGuardadas);
    paginasGuardadas.clear();
    for (TPaginaGuardada& pagina : guardadas) {
        // the rows first: they borrow the referenced objects
        if (pagina.linhas) {
            liberarObjetoControlador(pagina.linhas);
        }
        pagina.referencias.clear();
    }
}

template <class T>
bool TControladorGrid<T>::isDePaginaGuardada(const T* objeto) const
{
    return std::any_of(paginasGuardadas.begin(), paginasGuardadas.end(), [objeto](const TPaginaGuardada& pagina) {
        return pagina.linhas && std::find(pagina.linhas->begin(), pagina.linhas->end(), objeto) != pagina.linhas->end();
    });
}

template <class T>
TObject* TControladorGrid<T>::getReferenciaPagina(TObject* referido)
{
    if (contem(referenciasPagina, referido)) {
        return referido;
    }
    for (TPaginaGuardada& pagina : paginasGuardadas) {
        const auto it = std::find_if(pagina.referencias.begin(), pagina.referencias.end(),
                                     [referido](const auto& r) { return r.get() == referido; });
        if (it != pagina.referencias.end()) {
            // a row of the shown page refers to it now: the shown page keeps it
            referenciasPagina.push_back(std::move(*it));
            pagina.referencias.erase(it);
            return referido;
        }
    }
    // any other (a context's cached object, the caller's): the page's copy of its values, one per key
    const TClasse* classe = &referido->getClasse();
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    TObject* copia = nullptr;
    if (TAnalisador::isInformadoChavePrimaria(referido)) {
        const QVariantList chave = analisador->getValoresPK(referido);
        for (const auto& r : referenciasPagina) {
            if (&r->getClasse() == classe && analisador->getValoresPK(r.get()) == chave) {
                copia = r.get();
                break;
            }
        }
    }
    if (!copia) {
        referenciasPagina.emplace_back(classe->novaInstancia());
        copia = referenciasPagina.back().get();
    }
    CopiasEdicao::copiarValoresProprios(copia, referido);
    return copia;
}

template <class T>
void TControladorGrid<T>::apropriarReferencias(T* listado)
{
    // a detail's master is the master being edited, which outlives its detail list
    const TAtributo* ligacao =
        modoDetalhe && getClasseMestre() ? atributoMestre(&listado->getClasse(), getClasseMestre()) : nullptr;
    CopiasEdicao::trocarReferencias(listado, [this, ligacao](const TAtributo* atributo, TObject* referido) {
        return atributo == ligacao ? referido : getReferenciaPagina(referido);
    });
}

template <class T>
void TControladorGrid<T>::setMestre(TControladorCadastro<T>* novo)
{
    mestre = novo;
    destruirListaExclusaoDetalhe();
    liberarPagina();
}

template <class T>
const TClasse* TControladorGrid<T>::getClasseMestre() const
{
    return mestre ? mestre->getTipoParametrizadoObjeto() : classeMestre;
}

template <class T>
void TControladorGrid<T>::setTipoParametrizadoObjeto(const TClasse* classe)
{
    Base::setTipoParametrizadoObjeto(classe);
    // an entity's own controller adds its details before it is given its class
    for (auto& [classeDetalhe, detalhe] : controladoresDetalhe) {
        detalhe->setClasseMestre(classe);
    }
}

template <class T>
std::unique_ptr<TControladorGrid<T>> TControladorGrid<T>::newDetalhe(const TClasse* classeDetalhe,
                                                                     const TClasse* classeMestre, TSessao* sessao)
{
    auto detalhe = std::make_unique<TControladorGrid<T>>(classeDetalhe);
    detalhe->setModoDetalhe(true);
    detalhe->setClasseMestre(classeMestre);
    detalhe->setSessao(sessao);
    return detalhe;
}

template <class T>
TControladorGrid<T>* TControladorGrid<T>::adicionarDetalhe(const TClasse* classeDetalhe, int indice)
{
    auto detalhe = newDetalhe(classeDetalhe, Base::tipoParametrizadoObjeto, Base::getSessao());
    TControladorGrid<T>* r = detalhe.get();
    if (!mapaDetalhe) {
        mapaDetalhe = std::make_unique<typename TControladorCadastro<T>::TMapaDetalhe>();
    }
    (*mapaDetalhe)[classeDetalhe] = {indice, r};
    controladoresDetalhe[classeDetalhe] = std::move(detalhe);
    if (controladorCadastro && !modoDetalhe) {
        // the registration controller saves and deletes the details of the map it holds: a list
        // with details hands it this one, as when it is made
        if (controladorCadastro->getMapaDetalhe() == mapaDetalhe.get()) {
            r->setMestre(controladorCadastro.get());
            controladorCadastro->destruirDetalhes();
        } else {
            controladorCadastro->setMapaDetalhe(mapaDetalhe.get());
        }
    }
    return r;
}

template <class T>
void TControladorGrid<T>::destruirDetalhesCadastro()
{
    if (controladorCadastro && mapaDetalhe && controladorCadastro->getMapaDetalhe() == mapaDetalhe.get()) {
        controladorCadastro->setMapaDetalhe(nullptr);
    }
    mapaDetalhe.reset();
    controladoresDetalhe.clear();
}

template <class T>
void TControladorGrid<T>::destruirControladorCadastro()
{
    controladorCadastro.reset();
}

template <class T>
TControladorCadastro<T>* TControladorGrid<T>::getControladorCadastro()
{
    if (!controladorCadastro) {
        // the listed class's own registration controller when it has one
        controladorCadastro = TControladorCadastro<T>::newInstancia(Base::tipoParametrizadoObjeto, Base::getSessao());
        controladorCadastro->setAtributosPadrao(Base::atributosPadrao);
        if (modoDetalhe) {
            controladorCadastro->setModoDetalhe(true);
            controladorCadastro->setTipoParametrizadoMestre(getClasseMestre());
        } else if (mapaDetalhe) {
            controladorCadastro->setMapaDetalhe(mapaDetalhe.get());
        }
    }
    return controladorCadastro.get();
}

template <class T>
void TControladorGrid<T>::removerDetalhe(T* objeto)
{
    if (!Base::objeto || !objeto) {
        return;
    }
    auto& itens = Base::objeto->itens();
    auto it = std::find(itens.begin(), itens.end(), objeto);
    if (it == itens.end()) {
        return;
    }
    itens.erase(it);
    if (TAnalisador::isInformadoChavePrimaria(objeto)) {
        // stored: deleted with the master's update
        listaExclusaoDetalhe.emplace_back(objeto);
    } else {
        // never stored: nothing to delete, it simply goes
        delete objeto;
    }
}

template <class T>
void TControladorGrid<T>::vincularMestre(TObject* detalhe, const TClasse* classeMestre, TObject* mestre)
{
    if (const TAtributo* atributo = atributoMestre(&detalhe->getClasse(), classeMestre)) {
        atributo->setValor(detalhe, TValorImplicito(TValor::deObjeto(mestre)));
    }
}

template <class T>
T* TControladorGrid<T>::mesclar(T* objeto, bool adotar, T* original)
{
    if (!objeto) {
        return nullptr;
    }
    Base::criarObjeto();
    auto& itens = Base::objeto->itens();
    if (std::find(itens.begin(), itens.end(), objeto) != itens.end()) {
        apropriarReferencias(objeto);
        return objeto;
    }
    T* destino = nullptr;
    if (original && std::find(itens.begin(), itens.end(), original) != itens.end()) {
        // a copy goes back into the object it was made from, whatever its key (none yet, or changed)
        destino = original;
    } else {
        const TAnalisador* analisadorObjeto = TAnalisador::getInstancia(&objeto->getClasse());
        // two objects without a key (new details) are never the same object
        if (analisadorObjeto->temAtributoChavePrimaria() && TAnalisador::isInformadoChavePrimaria(objeto)) {
            const QVariantList chave = analisadorObjeto->getValoresPK(objeto);
            for (T* item : itens) {
                if (&item->getClasse() == &objeto->getClasse() && TAnalisador::isInformadoChavePrimaria(item) &&
                    analisadorObjeto->getValoresPK(item) == chave) {
                    destino = item;
                    break;
                }
            }
        }
    }
    if (destino) {
        CopiasEdicao::transferir(destino, objeto);
        if (adotar) {
            delete objeto;
        }
        apropriarReferencias(destino);
        return destino;
    }
    T* listado = adotar ? objeto : static_cast<T*>(CopiasEdicao::criar(objeto));
    Base::objeto->adicionar(listado);
    apropriarReferencias(listado);
    return listado;
}

template <class T>
void TControladorGrid<T>::setFabricaVisualizacao(TFabricaVisualizacao fabrica)
{
    fabricaVisualizacao<T>() = std::move(fabrica);
}

template <class T>
IVisualizacaoGrid<T>* TControladorGrid<T>::newVisualizacao()
{
    const auto& fabrica = fabricaVisualizacao<T>();
    if (fabrica) {
        return fabrica(Base::tipoParametrizadoObjeto);
    }
    return RegistroVisualizacoes::criar<IVisualizacaoGrid<T>>(QStringLiteral("VisualizacaoGrid"), Base::tipoParametrizadoObjeto);
}

template <class T>
const TObject* TControladorGrid<T>::getObjetoMestre(const TObject* prototipo) const
{
    const TClasse* classe = getClasseMestre();
    if (const TAtributo* atributo = prototipo && classe ? atributoMestre(&prototipo->getClasse(), classe) : nullptr) {
        if (const TObject* referido = atributo->getValorObjeto(prototipo)) {
            return referido;
        }
    }
    return mestre ? mestre->getObjeto() : nullptr;
}

template <class T>
TRef<ICondicao> TControladorGrid<T>::newCondicao(const TObject* objeto)
{
    // the always-true first term, to which every restriction is joined with AND
    TRef<ICondicaoComparador> condicao = TCondicao::livre(QStringLiteral("'1' = '1'"));
    int indice = 0;
    if (modoDetalhe && getClasseMestre()) {
        // without a master object every link compares with null: a detail list never lists the whole table
        const TObject* objetoMestre = getObjetoMestre(objeto);
        const TAnalisador* analisadorMestre = TAnalisador::getInstancia(getClasseMestre());
        TSql* sql = TSql::getInstancia(BancoDados::getConfiguracao(analisadorMestre->getConfiguracao()));
        const auto ligacoes =
            sql->getCamposChaveEstrangeira(Base::getAnalisador()->getNomeTabela(), analisadorMestre->getNomeTabela());
        if (ligacoes.empty()) {
            // no foreign key ties the detail to its master: nothing of the table is the master's
            // (a list's delete also deletes what its detail lists hold)
            return TCondicao::livre(QStringLiteral("'1' = '0'"));
        }
        for (const auto& ligacao : ligacoes) {
            const TAtributo* atributoMestre = analisadorMestre->getAtributoPorNomeBanco(ligacao.campoLigado);
            const QVariant valor =
                atributoMestre && objetoMestre ? atributoMestre->getValorVariant(objetoMestre) : QVariant();
            condicao = condicao->e()->atributo(ligacao.campoLocal)->igual(parametro(nomeParametro("MESTRE", ++indice), valor).get());
        }
        return condicao;
    }
    for (const TAtributoPadrao& padrao : Base::atributosPadrao) {
        if (padrao.filtrar && padrao.atributo) {
            condicao = condicao->e()
                           ->atributo(padrao.atributo->getNomeBanco())
                           ->igual(parametro(nomeParametro("PADRAO", ++indice), padrao.valorAtributo.getValorVariant()).get());
        }
    }
    const TAnalisador* analisadorLista = Base::getAnalisador();
    if (const auto* empresa = analisadorLista->template getAnotacao<FiltrarEmpresaSelecionada>()) {
        const TAtributo* atributo = analisadorLista->getAtributo(empresa->getNomeAtributoEmpresa());
        if (!atributo) {
            throw EAtributoNaoEncontrado(QStringLiteral("Atributo não localizado para o tipo parametrizado no controlador."));
        }
        condicao = condicao->e()->atributo(atributo->getNomeBanco())->igual(
            parametro(QStringLiteral("EMPRESA"), Base::getSessao()->getIdEmpresaSelecionada()).get());
    }
    if (const auto* periodo = analisadorLista->template getAnotacao<FiltrarPeriodoSelecionado>()) {
        const TAtributo* atributo = analisadorLista->getAtributo(periodo->getNomeAtributoPeriodo());
        if (!atributo) {
            throw EAtributoNaoEncontrado(QStringLiteral("Atributo não localizado para o tipo parametrizado no controlador."));
        }
        condicao = condicao->e()->atributo(atributo->getNomeBanco())->between(
            parametro(QStringLiteral("PERIODO_INICIAL"), Base::getSessao()->getPeriodoInicial()).get(),
            parametro(QStringLiteral("PERIODO_FINAL"), Base::getSessao()->getPeriodoFinal()).get());
    }
    return condicao;
}

template <class T>
void TControladorGrid<T>::listar(int pagina)
{
    listar(nullptr, nullptr, pagina, false);
}

template <class T>
void TControladorGrid<T>::mudarPagina(int pagina)
{
    listar(nullptr, nullptr, pagina, true);
}

template <class T>
void TControladorGrid<T>::listar(const TObject* prototipo, TConexao* conexao, int pagina)
{
    listar(prototipo, conexao, pagina, false);
}

template <class T>
void TControladorGrid<T>::listar(const TObject* prototipo, TConexao* conexao, int pagina, bool mesmaContagem)
{
    // until the page is read nothing is listed: a failed load leaves no page figures over its empty grid
    dadosListagem = TDadosListagem{};
    std::unique_ptr<TObject> prototipoCriado;
    if (!prototipo) {
        prototipoCriado.reset(Objetos::criar(Base::tipoParametrizadoObjeto));
        prototipo = prototipoCriado.get();
    }
    const bool propria = !conexao;
    if (propria) {
        // another default configuration: another unit of work, whose rows were never counted
        getConexaoListagem();
    }
    const TRef<ICondicao> condicao = newCondicao(prototipo);
    // only the list's own paged loads keep a count, and only for a condition whose values can be told
    std::optional<TContagem> contada;
    if (propria && pagina > 0) {
        if (auto descrita = descreverCondicao(condicao.get())) {
            contada = TContagem{std::move(descrita->first), std::move(descrita->second), 0};
        }
    }
    std::optional<qint64> total;
    if (mesmaContagem && contada && contagem && contagem->condicao == contada->condicao
        && contagem->valores == contada->valores) {
        total = contagem->total;
    }
    // only the last load's count is kept: a failed one, or one that counted nothing, leaves none
    contagem.reset();
    liberarPagina();
    Base::criarObjeto();
    TListaObjetos<TObject> lista;
    TDadosListagem dados;
    if (propria) {
        conexaoListagem.ler(BancoDados::getConfiguracao(), [&](TConexao& unidade, bool nova) {
            if (nova) {
                // another attachment (the kept one was lost): its rows were never counted
                total.reset();
            }
            lista = listarDentroDaContagem(unidade, prototipo, condicao, pagina, total, dados);
            // no transaction stays open between page loads
            unidade.getConexaoBanco()->rollback();
        });
    } else {
        lista = listarDentroDaContagem(*conexao, prototipo, condicao, pagina, total, dados);
    }
    dadosListagem = dados;
    // a paged listing counted its rows (or took the count given) and names the page it read
    if (contada && dadosListagem.ultimaPaginaListada > 0) {
        contada->total = dadosListagem.quantidadeTotalRegistros;
        contagem = std::move(contada);
    }
    for (auto& item : lista.itens) {
        Base::objeto->adicionar(static_cast<T*>(item.release()));
    }
    // the rows borrow the referenced objects made for them: they live as long as the page
    referenciasPagina = std::move(lista.referencias);
}

template <class T>
TConexao* TControladorGrid<T>::getConexaoListagem()
{
    BancoDados::TConfiguracao* padrao = BancoDados::getConfiguracao();
    if (!conexaoListagem.temConexao() || conexaoListagem.getConexao().getConfiguracao() != padrao) {
        // another database: its rows were never counted
        contagem.reset();
    }
    return &conexaoListagem.getConexao(padrao);
}

template <class T>
void TControladorGrid<T>::listarDetalhe(TObject* pai, TConexao* conexao)
{
    destruirListaExclusaoDetalhe();
    std::unique_ptr<TObject> prototipo(Objetos::criar(Base::tipoParametrizadoObjeto));
    if (pai) {
        vincularMestre(prototipo.get(), &pai->getClasse(), pai);
    }
    listar(prototipo.get(), conexao, 0);
}

template <class T>
T* TControladorGrid<T>::visualizarCadastro(T* objeto, bool bloquearEdicao, T* original)
{
    // the edit (a copy of a row, the row it came from) holds objects of this page and cached
    // objects of the contexts (its controller's, and the main one that the fields' lists read):
    // a page loaded and a delete done meanwhile free none of them before the merge is done
    const TEmprestimoPagina emprestimo(this);
    const TSessao::TUso uso(Base::getSessao());
    const TSessao::TUso usoPrincipal(TSessao::getInstanciaPrincipal());
    // the form may save or delete rows of the listing
    contagem.reset();
    TControladorCadastro<T>* cadastro = getControladorCadastro();
    if (cadastroAberto) {
        // the saved flag and the object are the open edit's: this call would answer that save
        // as its own (an unsaved new object into the list) or take that edit's object
        return nullptr;
    }
    const QScopedValueRollback<bool> aberto(cadastroAberto, true);
    std::unique_ptr<T> novo;
    if (!objeto) {
        novo.reset(Objetos::criar<T>(Base::tipoParametrizadoObjeto));
        for (const TAtributoPadrao& padrao : Base::atributosPadrao) {
            padrao.atributo->setValor(novo.get(), padrao.valorAtributo);
        }
        const TAnalisador* analisadorLista = Base::getAnalisador();
        const auto* empresa = analisadorLista->template getAnotacao<FiltrarEmpresaSelecionada>();
        if (empresa && empresa->isUtilizarComoAtributoPadrao()) {
            const TAtributo* atributo = analisadorLista->getAtributo(empresa->getNomeAtributoEmpresa());
            if (!atributo) {
                throw EAtributoNaoEncontrado(
                    QStringLiteral("Atributo não localizado para o tipo parametrizado no controlador."));
            }
            const int idEmpresa = Base::getSessao()->getIdEmpresaSelecionada();
            if (atributo->isTipoObjeto()) {
                atributo->setValor(novo.get(), TValorImplicito(TValor::deObjeto(
                                                   Base::getSessao()->getObjeto(atributo->getTipoObjeto(), idEmpresa))));
            } else {
                atributo->setValor(novo.get(), TValorImplicito(QVariant(idEmpresa)));
            }
        }
        cadastro->setModoInclusao(true);
    } else {
        cadastro->setModoInclusao(false);
    }
    T* editado = objeto ? objeto : novo.get();
    cadastro->setObjeto(editado);
    if (modoDetalhe && mestre && mestre->getObjeto() && getClasseMestre()) {
        vincularMestre(editado, getClasseMestre(), mestre->getObjeto());
    }
    cadastro->setBloquearEdicao(bloquearEdicao);
    cadastro->setSalvo(false);
    try {
        cadastro->visualizarExclusivo();
    } catch (...) {
        cadastro->setObjeto(nullptr);
        throw;
    }
    // the registration controller lets go of the object: the list or the caller keeps it
    cadastro->setObjeto(nullptr);
    if (original && isDePaginaGuardada(original)) {
        // its page went during the edit: the saved values go where the shown page holds the key
        original = nullptr;
    }
    T* salvo = nullptr;
    if (cadastro->isSalvo()) {
        if (Base::objeto) {
            // the listed object that holds the values, never one the merge has just freed
            T* adotado = novo.release();
            salvo = mesclar(adotado ? adotado : editado, adotado != nullptr, original);
        } else if (original && original != editado) {
            CopiasEdicao::transferir(original, editado);
            salvo = original;
        } else {
            salvo = novo ? novo.release() : editado;
        }
    }
    // what stays of the master: the saved object, else the listed one, else the caller's (a new
    // unsaved one goes with `novo`)
    revincularDetalhes(cadastro, editado, salvo ? salvo : original ? original : objeto);
    return salvo;
}

template <class T>
std::unique_ptr<T> TControladorGrid<T>::selecionar(const TClasse* classe, TSessao* sessao)
{
    std::unique_ptr<TControladorGrid<T>> controlador = newInstancia(classe, sessao);
    std::unique_ptr<IVisualizacaoGrid<T>> visualizacao(controlador->newVisualizacao());
    if (!visualizacao) {
        throw EObjetoNulo(QStringLiteral("Visualização não informada no controlador."));
    }
    visualizacao->setModoSelecao(true);
    controlador->setVisualizacao(visualizacao.get());
    controlador->visualizarExclusivo();
    std::unique_ptr<T> escolhido;
    if (visualizacao->isSelecionado() && visualizacao->getObjetoSelecionado()) {
        escolhido.reset(static_cast<T*>(CopiasEdicao::criar(visualizacao->getObjetoSelecionado())));
        controlador->soltarReferencias(escolhido.get());
    }
    controlador->setVisualizacao(nullptr);
    return escolhido;
}

template <class T>
bool TControladorGrid<T>::selecionar(const TClasse* classe, std::unique_ptr<T>& objeto, TSessao* sessao)
{
    objeto = selecionar(classe, sessao);
    return objeto != nullptr;
}

template <class T>
bool TControladorGrid<T>::selecionar(std::unique_ptr<T>& objeto, TSessao* sessao)
{
    return selecionar(&T::classeEstatica(), objeto, sessao);
}

template <class T>
void TControladorGrid<T>::excluir(T* objeto)
{
    if (!objeto) {
        return;
    }
    contagem.reset();
    if (modoDetalhe) {
        removerDetalhe(objeto);
        return;
    }
    TControladorCadastro<T>* cadastro = getControladorCadastro();
    // the details a save stores are the ones deleted: the registration controller's, whether it
    // borrows this list's map or its own controller made one
    const std::vector<TControladorGrid<T>*> detalhes = cadastro->getDetalhes();
    // the master being deleted is the registration controller's object while its details are listed and
    // deleted; afterwards neither the master nor the details' lists keep anything of it
    auto soltar = [cadastro, &detalhes] {
        cadastro->setObjeto(nullptr);
        for (TControladorGrid<T>* detalhe : detalhes) {
            detalhe->getControladorCadastro()->setObjeto(nullptr);
            detalhe->liberarPagina();
            detalhe->destruirListaExclusaoDetalhe();
        }
    };
    cadastro->setObjeto(objeto);
    TConexao conexao;
    conexao.setPersistenciaManual();
    try {
        for (TControladorGrid<T>* detalhe : detalhes) {
            detalhe->listarDetalhe(objeto, &conexao);
            for (T* item : *detalhe->getObjeto()) {
                TControladorCadastro<T>* cadastroDetalhe = detalhe->getControladorCadastro();
                cadastroDetalhe->setObjeto(item);
                TServico<T>::excluir(cadastroDetalhe->getServico(), conexao, item);
                cadastroDetalhe->setObjeto(nullptr);
            }
        }
        TServico<T>::excluir(cadastro->getServico(), conexao, objeto);
        conexao.persistir();
    } catch (...) {
        try {
            conexao.reverter();
        } catch (const std::exception&) {
            // the failure of the delete is what the caller hears of
        }
        soltar();
        throw;
    }
    // committed: the caches follow, and a failure there does not undo the delete
    try {
        for (TControladorGrid<T>* detalhe : detalhes) {
            for (T* item : *detalhe->getObjeto()) {
                Base::getSessao()->atualizar(item, true);
            }
        }
        Base::getSessao()->atualizar(objeto, true);
    } catch (const std::exception& e) {
        Sistema::salvarLog(QStringLiteral("Falha ao atualizar a sessão após excluir: ") + QString::fromUtf8(e.what()));
    }
    soltar();
}

template <class T>
void TControladorGrid<T>::soltarReferencias(TObject* objeto)
{
    // the answer outlives this page: a reference the page owns becomes the context's cached object
    // with the same key (none when the context has no such object)
    CopiasEdicao::trocarReferencias(objeto, [this](const TAtributo*, TObject* referido) -> TObject* {
        if (!contem(referenciasPagina, referido)) {
            return referido;
        }
        try {
            std::vector<std::pair<QString, QVariant>> chaves;
            for (const TAtributo* chave :
                 TAnalisador::getInstancia(&referido->getClasse())->listarAtributosChavePrimaria()) {
                chaves.emplace_back(chave->getNome(), chave->getValorVariant(referido));
            }
            return Base::getSessao()->getObjeto(&referido->getClasse(), chaves);
        } catch (const std::exception& e) {
            Sistema::salvarLog(QStringLiteral("Referência não encontrada na sessão: ") + QString::fromUtf8(e.what()));
        }
        return nullptr;
    });
}

template class TControladorGrid<TObject>;
