#include "UControladorGrid.h"

#include "UConexao.h"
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

TValorImplicito parametro(const QString& nome, const QVariant& valor)
{
    return TValorImplicito(TValor::deObjeto(new TParametro(nome, valor)));
}

template <class T>
typename TControladorGrid<T>::TFabricaVisualizacao& fabricaVisualizacao()
{
    static typename TControladorGrid<T>::TFabricaVisualizacao fabrica;
    return fabrica;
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
    // the detail lists are shown by their own controllers; this one's list goes first
    Base::destruirVisualizacao();
    Base::destruirObjeto();
}

template <class T>
void TControladorGrid<T>::setTipoParametrizadoObjeto(const TClasse* classe)
{
    Base::setTipoParametrizadoObjeto(classe);
    // an entity's own controller adds its details before it is given its class
    for (auto& [classeDetalhe, detalhe] : controladoresDetalhe) {
        detalhe->setMestre(classe, detalhe->getObjetoMestre());
    }
}

template <class T>
TControladorGrid<T>* TControladorGrid<T>::adicionarDetalhe(const TClasse* classeDetalhe, int indice)
{
    auto detalhe = std::make_unique<TControladorGrid<T>>(classeDetalhe);
    detalhe->setModoDetalhe(true);
    detalhe->setMestre(Base::tipoParametrizadoObjeto, nullptr);
    detalhe->setSessao(Base::getSessao());
    TControladorGrid<T>* r = detalhe.get();
    controladoresDetalhe[classeDetalhe] = std::move(detalhe);
    if (!mapaDetalhe) {
        mapaDetalhe = std::make_unique<typename TControladorCadastro<T>::TMapaDetalhe>();
    }
    (*mapaDetalhe)[classeDetalhe] = {indice, r};
    return r;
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
            controladorCadastro->setTipoParametrizadoMestre(classeMestre);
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
    for (const TAtributo* atributo : TAnalisador::getInstancia(&detalhe->getClasse())->listarAtributos()) {
        if (atributo->isTipoObjeto() && classeMestre->herdaDe(atributo->getTipoObjeto())) {
            atributo->setValor(detalhe, TValorImplicito(TValor::deObjeto(mestre)));
            return;
        }
    }
}

template <class T>
void TControladorGrid<T>::mesclar(T* objeto, bool adotar)
{
    if (!objeto) {
        return;
    }
    Base::criarObjeto();
    const TAnalisador* analisadorObjeto = TAnalisador::getInstancia(&objeto->getClasse());
    const bool comChave = analisadorObjeto->temAtributoChavePrimaria() && TAnalisador::isInformadoChavePrimaria(objeto);
    for (T*& item : Base::objeto->itens()) {
        if (item == objeto) {
            return;
        }
        // two objects without a key (new details) are never the same object
        if (comChave && &item->getClasse() == &objeto->getClasse() &&
            TAnalisador::isInformadoChavePrimaria(item) &&
            analisadorObjeto->getValoresPK(item) == analisadorObjeto->getValoresPK(objeto)) {
            analisadorObjeto->atualizarObjeto(item, objeto);
            if (adotar) {
                delete objeto;
            }
            return;
        }
    }
    Base::objeto->adicionar(adotar ? objeto : static_cast<T*>(TObjectHelperRtti::clone(objeto)));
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
TRef<ICondicao> TControladorGrid<T>::newCondicao()
{
    // the always-true first term, to which every restriction is joined with AND
    TRef<ICondicaoComparador> condicao = TCondicao::livre(QStringLiteral("'1' = '1'"));
    int indice = 0;
    if (modoDetalhe && classeMestre && objetoMestre) {
        const TAnalisador* analisadorMestre = TAnalisador::getInstancia(classeMestre);
        TSql* sql = TSql::getInstancia(BancoDados::getConfiguracao(analisadorMestre->getConfiguracao()));
        const auto ligacoes =
            sql->getCamposChaveEstrangeira(Base::getAnalisador()->getNomeTabela(), analisadorMestre->getNomeTabela());
        for (const auto& ligacao : ligacoes) {
            const TAtributo* atributoMestre = analisadorMestre->getAtributoPorNomeBanco(ligacao.campoLigado);
            const QVariant valor = atributoMestre ? atributoMestre->getValorVariant(objetoMestre) : QVariant();
            condicao = condicao->e()->atributo(ligacao.campoLocal)->igual(parametro(nomeParametro("MESTRE", ++indice), valor));
        }
        return condicao;
    }
    for (const TAtributoPadrao& padrao : Base::atributosPadrao) {
        if (padrao.filtrar && padrao.atributo) {
            condicao = condicao->e()
                           ->atributo(padrao.atributo->getNomeBanco())
                           ->igual(parametro(nomeParametro("PADRAO", ++indice), padrao.valorAtributo.getValorVariant()));
        }
    }
    const TAnalisador* analisadorLista = Base::getAnalisador();
    if (const auto* empresa = analisadorLista->template getAnotacao<FiltrarEmpresaSelecionada>()) {
        const TAtributo* atributo = analisadorLista->getAtributo(empresa->getNomeAtributoEmpresa());
        if (!atributo) {
            throw EAtributoNaoEncontrado(QStringLiteral("Atributo não localizado para o tipo parametrizado no controlador."));
        }
        condicao = condicao->e()->atributo(atributo->getNomeBanco())->igual(
            parametro(QStringLiteral("EMPRESA"), Base::getSessao()->getIdEmpresaSelecionada()));
    }
    if (const auto* periodo = analisadorLista->template getAnotacao<FiltrarPeriodoSelecionado>()) {
        const TAtributo* atributo = analisadorLista->getAtributo(periodo->getNomeAtributoPeriodo());
        if (!atributo) {
            throw EAtributoNaoEncontrado(QStringLiteral("Atributo não localizado para o tipo parametrizado no controlador."));
        }
        condicao = condicao->e()->atributo(atributo->getNomeBanco())->between(
            parametro(QStringLiteral("PERIODO_INICIAL"), Base::getSessao()->getPeriodoInicial()),
            parametro(QStringLiteral("PERIODO_FINAL"), Base::getSessao()->getPeriodoFinal()));
    }
    return condicao;
}

template <class T>
void TControladorGrid<T>::listar(int pagina)
{
    listar(nullptr, nullptr, pagina);
}

template <class T>
void TControladorGrid<T>::listar(const TObject* prototipo, TConexao* conexao, int pagina)
{
    std::unique_ptr<TObject> prototipoCriado;
    if (!prototipo) {
        prototipoCriado.reset(Objetos::criar(Base::tipoParametrizadoObjeto));
        prototipo = prototipoCriado.get();
    }
    std::unique_ptr<TConexao> conexaoCriada;
    if (!conexao) {
        conexaoCriada = std::make_unique<TConexao>();
        conexao = conexaoCriada.get();
    }
    Base::setObjeto(nullptr);
    Base::criarObjeto();
    TListaObjetos<TObject> lista = conexao->listar(prototipo, newCondicao(), pagina);
    dadosListagem = conexao->getDadosListagem();
    for (auto& item : lista.itens) {
        Base::objeto->adicionar(static_cast<T*>(item.release()));
    }
}

template <class T>
void TControladorGrid<T>::listarDetalhe(TObject* pai, TConexao* conexao)
{
    destruirListaExclusaoDetalhe();
    objetoMestre = pai;
    listar(nullptr, conexao, 0);
}

template <class T>
T* TControladorGrid<T>::visualizarCadastro(T* objeto, bool bloquearEdicao)
{
    TControladorCadastro<T>* cadastro = getControladorCadastro();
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
    if (modoDetalhe && classeMestre && objetoMestre) {
        vincularMestre(editado, classeMestre, objetoMestre);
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
    if (!cadastro->isSalvo()) {
        return nullptr;
    }
    if (Base::objeto) {
        T* adotado = novo.release();
        mesclar(adotado ? adotado : editado, adotado != nullptr);
        return adotado ? adotado : editado;
    }
    return novo ? novo.release() : editado;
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
        escolhido.reset(static_cast<T*>(TObjectHelperRtti::clone(visualizacao->getObjetoSelecionado())));
    }
    controlador->setVisualizacao(nullptr);
    return escolhido;
}

template <class T>
void TControladorGrid<T>::excluir(T* objeto)
{
    if (!objeto) {
        return;
    }
    if (modoDetalhe) {
        removerDetalhe(objeto);
        return;
    }
    TControladorCadastro<T>* cadastro = getControladorCadastro();
    TConexao conexao;
    conexao.setPersistenciaManual();
    try {
        for (const auto& [classe, detalhe] : controladoresDetalhe) {
            detalhe->listarDetalhe(objeto, &conexao);
            for (T* item : *detalhe->getObjeto()) {
                TControladorCadastro<T>* cadastroDetalhe = detalhe->getControladorCadastro();
                cadastroDetalhe->setObjeto(item);
                TServico<T>::excluir(cadastroDetalhe->getServico(), conexao, item);
                cadastroDetalhe->setObjeto(nullptr);
            }
        }
        cadastro->setObjeto(objeto);
        TServico<T>::excluir(cadastro->getServico(), conexao, objeto);
        cadastro->setObjeto(nullptr);
        conexao.persistir();
    } catch (...) {
        cadastro->setObjeto(nullptr);
        try {
            conexao.reverter();
        } catch (const std::exception&) {
            // the failure of the delete is what the caller hears of
        }
        throw;
    }
    // committed: the caches follow, and a failure there does not undo the delete
    try {
        for (const auto& [classe, detalhe] : controladoresDetalhe) {
            for (T* item : *detalhe->getObjeto()) {
                Base::getSessao()->atualizar(item, true);
            }
        }
        Base::getSessao()->atualizar(objeto, true);
    } catch (const std::exception& e) {
        Sistema::salvarLog(QStringLiteral("Falha ao atualizar a sessão após excluir: ") + QString::fromUtf8(e.what()));
    }
}

template class TControladorGrid<TObject>;
