/*
 * Keeps one object and its detail lists in step with the database: it reloads the object, takes
 * value changes and writes master and details as one transaction. incluir and alterar hand their
 * writes to salvar, which validates the master and runs them in executarUnidade; excluir goes to
 * executarUnidade directly. The detail map, owned or borrowed, gives the grid controllers, and a
 * detail object is placed in its grid's own registration controller before that controller's
 * service writes it. The cached lists are brought up to date only after the commit.
 */
#include "UControladorCadastro.h"

#include <algorithm>

#include "UConexao.h"
#include "URegistroVisualizacoes.h"
#include "UControladorGrid.h"
#include "ULog.h"
#include "UObjectHelper.h"
#include "UServico.h"
#include "USessao.h"

namespace {

// One factory slot for each T, shared by all its controllers. It is returned by reference so that
// setFabricaVisualizacao writes the same slot newVisualizacao reads.
template <class T>
typename TControladorCadastro<T>::TFabricaVisualizacao& fabricaVisualizacao()
{
    static typename TControladorCadastro<T>::TFabricaVisualizacao fabrica;
    return fabrica;
}

}  // namespace

template <class T>
TControladorCadastro<T>::TControladorCadastro(const TClasse* classe)
{
    // A null class becomes T's own, so the controller starts with a class. The call is bound to
    // the base version, and raises when the class's conditional attributes are incompatible.
    Base::setTipoParametrizadoObjeto(classe ? classe : &T::classeEstatica());
}

template <class T>
TControladorCadastro<T>::~TControladorCadastro()
{
    // Runs ahead of the base destructor, so the details are unlinked and released while the
    // master's view and object still exist.
    destruirMapaDetalhe();
}

template <class T>
void TControladorCadastro<T>::setFabricaVisualizacao(TFabricaVisualizacao fabrica)
{
    fabricaVisualizacao<T>() = std::move(fabrica);
}

template <class T>
T* TControladorCadastro<T>::newObjeto()
{
    return Objetos::criar<T>(Base::tipoParametrizadoObjeto);
}

template <class T>
IVisualizacaoCadastro<T>* TControladorCadastro<T>::newVisualizacao()
{
    const auto& fabrica = fabricaVisualizacao<T>();
    // An installed factory has the last word: when it returns null the registry is not tried, and
    // opening the view then raises EObjetoNulo.
    if (fabrica) {
        return fabrica(Base::tipoParametrizadoObjeto);
    }
    return RegistroVisualizacoes::criar<IVisualizacaoCadastro<T>>(QStringLiteral("VisualizacaoCadastro"), Base::tipoParametrizadoObjeto);
}

// With a master given, every detail controller in the map takes it. With null, only those still
// naming this controller are cleared, so a borrowed map already taken over by another master keeps
// its link.
template <class T>
void TControladorCadastro<T>::vincularDetalhes(TControladorCadastro<T>* novoMestre)
{
    if (!mapaDetalhe) {
        return;
    }
    for (auto& [classe, detalhe] : *mapaDetalhe) {
        if (detalhe.controlador && (novoMestre || detalhe.controlador->getMestre() == this)) {
            detalhe.controlador->setMestre(novoMestre);
        }
    }
}

template <class T>
void TControladorCadastro<T>::setMapaDetalhe(TMapaDetalhe* mapa)
{
    // Setting the map already held must stop here: going on would free an owned map and then store
    // a pointer to it.
    if (mapa == mapaDetalhe) {
        return;
    }
    destruirMapaDetalhe();
    mapaDetalhe = mapa;
    vincularDetalhes(this);
}

template <class T>
void TControladorCadastro<T>::destruirMapaDetalhe()
{
    // a borrowed map's controllers outlive this one: they no longer name it their master
    vincularDetalhes(nullptr);
    // The unlinking above calls the detail controllers through the map, so it has to come before
    // the map and the owned controllers are released.
    mapaDetalhe = nullptr;
    destruirDetalhes();
    mapaDetalheCriado.reset();
    controladoresDetalhe.clear();
}

// Creates a detail controller that this one owns: controladoresDetalhe keeps it alive while the
// map holds a bare pointer. Adding a class twice replaces its map entry, but the earlier
// controller lives until destruirMapaDetalhe. A borrowed map is refused before anything is
// created.
template <class T>
TControladorGrid<T>* TControladorCadastro<T>::adicionarDetalhe(const TClasse* classeDetalhe, int indice)
{
    if (mapaDetalhe && !isCriadoMapaDetalhe()) {
        throw EExcecao(QStringLiteral("O mapa de detalhes pertence ao controlador da lista."));
    }
    auto detalhe = TControladorGrid<T>::newDetalhe(classeDetalhe, Base::tipoParametrizadoObjeto, Base::getSessao());
    TControladorGrid<T>* r = detalhe.get();
    if (!mapaDetalhe) {
        mapaDetalheCriado = std::make_unique<TMapaDetalhe>();
        mapaDetalhe = mapaDetalheCriado.get();
    }
    (*mapaDetalhe)[classeDetalhe] = {indice, r};
    destruirDetalhes();
    controladoresDetalhe.push_back(std::move(detalhe));
    r->setMestre(this);
    return r;
}

template <class T>
const typename TControladorCadastro<T>::TDetalhe* TControladorCadastro<T>::getDetalhe(const TClasse* classe) const
{
    if (!mapaDetalhe) {
        return nullptr;
    }
    const auto it = mapaDetalhe->find(classe);
    return it == mapaDetalhe->end() ? nullptr : &it->second;
}

template <class T>
std::vector<TControladorGrid<T>*> TControladorCadastro<T>::getDetalhes() const
{
    if (!detalhes) {
        std::vector<TDetalhe> ordenados;
        if (mapaDetalhe) {
            for (const auto& [classe, detalhe] : *mapaDetalhe) {
                ordenados.push_back(detalhe);
            }
        }
        // Sorts a copy of the entries by index, equal indices keeping the map's order: entries met
        // with indices 2, 0, 0 come out as second, third, first. The result is cached, which is
        // why adicionarDetalhe calls destruirDetalhes after changing the map.
        std::stable_sort(ordenados.begin(), ordenados.end(),
                         [](const TDetalhe& a, const TDetalhe& b) { return a.indice < b.indice; });
        detalhes = std::make_unique<std::vector<TControladorGrid<T>*>>();
        for (const TDetalhe& d : ordenados) {
            detalhes->push_back(d.controlador);
        }
    }
    // a copy: a caller that changes the map while it walks the details walks what it asked for
    return *detalhes;
}

template <class T>
IServico<T>& TControladorCadastro<T>::getServico()
{
    if (!servico) {
        servico = TServico<T>::newInstancia(Base::tipoParametrizadoObjeto, this);
    }
    return *servico;
}

template <class T>
void TControladorCadastro<T>::listarDetalhes()
{
    if (!temDetalhes()) {
        return;
    }
    // One connection is lent to all the details' listings instead of each opening its own.
    TConexao conexao;
    for (TControladorGrid<T>* detalhe : getDetalhes()) {
        detalhe->listarDetalhe(Base::objeto, &conexao);
    }
}

// Answers true only when the value was written and both service hooks ran. A blocked edition, a
// null attribute, no object or an exception gives false, the exception being logged and not passed
// on.
template <class T>
bool TControladorCadastro<T>::alterarValor(const TAtributo* atributo, const TValorImplicito& novoValor)
{
    if (bloquearEdicao || !atributo || !Base::objeto) {
        return false;
    }
    try {
        const QVariant anterior = atributo->getValorVariant(Base::objeto);
        // Only primitive values are compared; a reference is written, and its hooks called, even
        // when the same one is given again.
        if (atributo->isTipoPrimitivo() && anterior == novoValor.getValorVariant()) {
            return false;
        }
        getServico().onBeforeValueChanged(atributo, novoValor);
        atributo->setValor(Base::objeto, novoValor);
        getServico().onAfterValueChanged(atributo, TValorImplicito(anterior));
        return true;
    } catch (const std::exception& e) {
        Sistema::salvarLog(QStringLiteral("Falha ao alterar o valor de ") + atributo->getNome() + QStringLiteral(": ") +
                           QString::fromUtf8(e.what()));
        return false;
    }
}

template <class T>
bool TControladorCadastro<T>::alterarValor(const QString& nomeAtributo, const TValorImplicito& novoValor)
{
    // A name the analyser does not know arrives as a null attribute and so answers false.
    return alterarValor(Base::getAnalisador()->getAtributo(nomeAtributo), novoValor);
}

template <class T>
bool TControladorCadastro<T>::buscar()
{
    // the key is read from the object held now, before it is let go
    std::unique_ptr<T> novo(newObjeto());
    if (Base::objeto) {
        const TAnalisador* analisadorObjeto = Base::getAnalisador();
        for (const TAtributo* chave : analisadorObjeto->listarAtributosChavePrimaria()) {
            chave->setValor(novo.get(), TValorImplicito(chave->getValorVariant(Base::objeto)));
        }
    }
    std::unique_ptr<TObject> encontrado;
    // Without a complete key there is nothing to search for, and the database is not asked.
    if (TAnalisador::isInformadoChavePrimaria(novo.get())) {
        TConexao conexao;
        encontrado = conexao.buscar(novo.get());
    }
    if (encontrado) {
        TObjectHelperRtti::copiarAtributos(novo.get(), encontrado.get());
    }
    // The new object replaces the old one whether or not a row was found; when none was, it
    // carries just the key values and the answer is false. setObjeto marks it as borrowed, so
    // ownership is claimed afterwards or it would never be freed.
    Base::setObjeto(nullptr);
    Base::setObjeto(novo.release());
    Base::setCriadoObjeto(true);
    return encontrado != nullptr;
}

template <class T>
std::unique_ptr<T> TControladorCadastro<T>::visualizarSelecao(const TClasse* classe)
{
    return TControladorGrid<T>::selecionar(classe ? classe : Base::tipoParametrizadoObjeto, Base::getSessao());
}

template <class T>
void TControladorCadastro<T>::validar()
{
    // The service's hook goes first, so verificarGravacao checks the object as the hook left it.
    getServico().onValidateRecord(modoInclusao);
    Base::getAnalisador()->verificarGravacao(Base::objeto);
}

// Runs the writes with manual persistence, so they are stored together by persistir or undone
// together. A failure of the rollback is only logged, so that the caller receives the error that
// caused it.
template <class T>
void TControladorCadastro<T>::executarUnidade(const std::function<void(TConexao&)>& escritas)
{
    TConexao conexao;
    conexao.setPersistenciaManual();
    try {
        escritas(conexao);
        conexao.persistir();
    } catch (...) {
        try {
            conexao.reverter();
        } catch (const std::exception& e) {
            Sistema::salvarLog(QStringLiteral("Falha ao reverter o cadastro: ") + QString::fromUtf8(e.what()));
        }
        throw;
    }
}

template <class T>
void TControladorCadastro<T>::incluirDetalhe(TConexao& conexao, TControladorGrid<T>* detalhe, T* objetoDetalhe)
{
    TControladorCadastro<T>* cadastro = detalhe->getControladorCadastro();
    // The service was made for this registration controller, so the object and mode are set before
    // validating and writing. The object is only borrowed: it still belongs to the detail's list.
    // An invalid detail raises inside the unit and takes the master's insert back with it.
    cadastro->setObjeto(objetoDetalhe);
    cadastro->setModoInclusao(true);
    cadastro->validar();
    TServico<T>::incluir(cadastro->getServico(), conexao, objetoDetalhe);
}

template <class T>
void TControladorCadastro<T>::salvarDetalhe(TConexao& conexao, TControladorGrid<T>* detalhe, T* objetoDetalhe)
{
    // A detail added in the form has no row yet: it is inserted. A stored one is updated,
    // and a failure of that update is the caller's, never hidden behind an insert.
    const bool armazenado =
        TAnalisador::isInformadoChavePrimaria(objetoDetalhe) && conexao.buscar(objetoDetalhe) != nullptr;
    // A filled key alone does not prove a row: a detail with key 7 that the search does not find
    // is inserted, like one without a key.
    if (!armazenado) {
        incluirDetalhe(conexao, detalhe, objetoDetalhe);
        return;
    }
    TControladorCadastro<T>* cadastro = detalhe->getControladorCadastro();
    cadastro->setObjeto(objetoDetalhe);
    cadastro->setModoInclusao(false);
    TServico<T>::alterar(cadastro->getServico(), conexao, objetoDetalhe);
}

template <class T>
void TControladorCadastro<T>::excluirDetalhe(TConexao& conexao, TControladorGrid<T>* detalhe, T* objetoDetalhe)
{
    TControladorCadastro<T>* cadastro = detalhe->getControladorCadastro();
    cadastro->setObjeto(objetoDetalhe);
    TServico<T>::excluir(cadastro->getServico(), conexao, objetoDetalhe);
}

// True means committed. False means nothing was written, because editing is blocked or this is a
// detail, and callers then skip the session update. Validation or write errors are raised and
// leave salvo false.
template <class T>
bool TControladorCadastro<T>::salvar(const std::function<void(TConexao&)>& escritas)
{
    if (bloquearEdicao) {
        return false;
    }
    if (modoDetalhe) {
        // a detail is stored by its master's save; the form keeps it
        salvo = true;
        return false;
    }
    salvo = false;
    validar();
    executarUnidade(escritas);
    salvo = true;
    return true;
}

template <class T>
void TControladorCadastro<T>::incluir()
{
    const bool gravado = salvar([this](TConexao& conexao) {
        // The master goes first, then its details: if the third detail fails, the master and the
        // first two are undone as well.
        TServico<T>::incluir(getServico(), conexao, Base::objeto);
        for (TControladorGrid<T>* detalhe : getDetalhes()) {
            if (detalhe->temObjeto()) {
                for (T* item : *detalhe->getObjeto()) {
                    incluirDetalhe(conexao, detalhe, item);
                }
            }
        }
    });
    if (gravado) {
        // committed: a second save of this object is an update, never a second insert
        modoInclusao = false;
        atualizarSessao(false);
    }
}

template <class T>
void TControladorCadastro<T>::alterar()
{
    if (salvar([this](TConexao& conexao) {
            TServico<T>::alterar(getServico(), conexao, Base::objeto);
            for (TControladorGrid<T>* detalhe : getDetalhes()) {
                if (detalhe->temObjeto()) {
                    for (T* item : *detalhe->getObjeto()) {
                        salvarDetalhe(conexao, detalhe, item);
                    }
                }
                // Outside the temObjeto test, since removed details are kept in a list of their
                // own and must be deleted even when the grid holds no list.
                for (const auto& removido : detalhe->getListaExclusaoDetalhe()) {
                    excluirDetalhe(conexao, detalhe, static_cast<T*>(removido.get()));
                }
            }
        })) {
        atualizarSessao(false);
    }
}

template <class T>
void TControladorCadastro<T>::excluir()
{
    if (modoDetalhe || bloquearEdicao) {
        return;
    }
    // Details, both listed and already removed, go before the master, the reverse of the insert
    // order, so none is left behind by a deleted master.
    executarUnidade([this](TConexao& conexao) {
        for (TControladorGrid<T>* detalhe : getDetalhes()) {
            if (detalhe->temObjeto()) {
                for (T* item : *detalhe->getObjeto()) {
                    excluirDetalhe(conexao, detalhe, item);
                }
            }
            for (const auto& removido : detalhe->getListaExclusaoDetalhe()) {
                excluirDetalhe(conexao, detalhe, static_cast<T*>(removido.get()));
            }
        }
        TServico<T>::excluir(getServico(), conexao, Base::objeto);
    });
    atualizarSessao(true);
}

template <class T>
void TControladorCadastro<T>::atualizarSessao(bool excluindo)
{
    // After the commit: the rows are stored whatever happens to the caches now.
    try {
        // the controller's own context: the one whose cached lists its windows read
        TSessao* sessao = Base::getSessao();
        sessao->atualizar(Base::objeto, excluindo);
        for (TControladorGrid<T>* detalhe : getDetalhes()) {
            if (detalhe->temObjeto()) {
                for (T* item : *detalhe->getObjeto()) {
                    sessao->atualizar(item, excluindo);
                }
            }
            for (const auto& removido : detalhe->getListaExclusaoDetalhe()) {
                // Removed details are reported as deleted even when the master was only altered.
                // Their list is destroyed after this, as it holds the objects passed here.
                sessao->atualizar(removido.get(), true);
            }
            detalhe->destruirListaExclusaoDetalhe();
        }
    } catch (const std::exception& e) {
        Sistema::salvarLog(QStringLiteral("Falha ao atualizar a sessão após gravar: ") + QString::fromUtf8(e.what()));
    }
}

// The member bodies live in this source file, so only the TObject version can be linked from
// elsewhere; another T needs its own instantiation here.
template class TControladorCadastro<TObject>;
