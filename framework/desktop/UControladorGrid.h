#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "UCondicao.h"
#include "UControladorBase.h"
#include "UDao.h"
#include "UControladorCadastro.h"
#include "UVisualizacoes.h"

class TConexao;
template <class T>
class TControladorCadastro;

// Drives a list window over the objects of one run-time entity class: the listing
// condition, listing a page through a unit of work with its paging figures, and the
// master link of a detail list. The list it creates owns its objects.
template <class T>
class TControladorGrid : public TControladorBase<TList<T*>, IVisualizacaoGrid<T>> {
    using Base = TControladorBase<TList<T*>, IVisualizacaoGrid<T>>;

public:
    using TFabricaVisualizacao = std::function<IVisualizacaoGrid<T>*(const TClasse* classe)>;

    explicit TControladorGrid(const TClasse* classe = nullptr);
    ~TControladorGrid() override;

    // Replaces how the window of a class is made (tests); none: the window registered
    // by name for the run-time class (RegistroVisualizacoes), else the family's generic one.
    static void setFabricaVisualizacao(TFabricaVisualizacao fabrica);
    // The entity's own controller ("UControladorGrid<X>.TControladorGrid<X>", from the run-time class) when
    // one is registered, else this generic one; no context: the main one.
    static std::unique_ptr<TControladorGrid<T>> newInstancia(const TClasse* classe, TSessao* sessao = nullptr)
    {
        return novoControladorPorNome<TControladorGrid<T>>(QStringLiteral("ControladorGrid"), classe, sessao);
    }

    // The details already added follow: their master is the listed class.
    void setTipoParametrizadoObjeto(const TClasse* classe) override;

    bool isModoDetalhe() const { return modoDetalhe; }
    void setModoDetalhe(bool valor) { modoDetalhe = valor; }
    // The master's class and its current object, read when a detail list is listed.
    const TClasse* getClasseMestre() const { return classeMestre; }
    TObject* getObjetoMestre() const { return objetoMestre; }
    void setMestre(const TClasse* classe, TObject* objetoAtual)
    {
        classeMestre = classe;
        objetoMestre = objetoAtual;
    }
    bool temMestre() const { return classeMestre != nullptr; }

    // How a detail list shows on its master's form, set by the entity's own controller:
    // a fixed list offers no include, change or delete buttons; a detail in line mode is
    // edited as fields of the master's form instead of as a list.
    bool isListaFixa() const { return listaFixa; }
    void setListaFixa(bool valor) { listaFixa = valor; }
    bool isModoLinha() const { return modoLinha; }
    void setModoLinha(bool valor) { modoLinha = valor; }

    // Details of the listed class: each detail class gets a list controller of its own,
    // owned here, in detail mode under this class.
    TControladorGrid<T>* adicionarDetalhe(const TClasse* classeDetalhe, int indice);
    bool temDetalhes() const { return !controladoresDetalhe.empty(); }
    // The details of the listed class by detail class (none before the first detail).
    const typename TControladorCadastro<T>::TMapaDetalhe* getMapaDetalheCadastro() const { return mapaDetalhe.get(); }
    // The registration controller of the listed class (made once, owned), with the
    // default attributes and the detail map.
    TControladorCadastro<T>* getControladorCadastro();
    // Detail objects removed in the master's form, deleted by its next update (owned).
    std::vector<std::unique_ptr<TObject>>& getListaExclusaoDetalhe() { return listaExclusaoDetalhe; }
    void destruirListaExclusaoDetalhe() { listaExclusaoDetalhe.clear(); }
    // Detail mode: the object leaves the shown list; a stored one waits for the master's update,
    // one never stored is freed.
    void removerDetalhe(T* objeto);
    // A detail's first attribute referring to the master's class (or an ancestor of it) takes the master.
    static void vincularMestre(TObject* detalhe, const TClasse* classeMestre, TObject* mestre);
    // Puts a saved object into the shown list: into the listed object with the same
    // key when the key is informed, else the same object, else appended. `adotar`: the
    // list takes the object (freed with it); otherwise a copy goes in.
    void mesclar(T* objeto, bool adotar);

    // Lists every detail object of `pai` (through `conexao`, none: a new unit of work).
    void listarDetalhe(TObject* pai, TConexao* conexao);

    // Opens the registration window of the object (none: a new one with the default
    // attributes) modally. Only a successful save counts: the saved object is answered
    // and merged into the shown list (a new one is then the list's); a window closed in
    // any other way answers none, and a new object is freed.
    T* visualizarCadastro(T* objeto = nullptr, bool bloquearEdicao = false);
    void visualizarLista() { Base::visualizarExclusivo(); }
    // Lets the user choose one object of the class in a list window in selection mode
    // (the class's own list controller when it has one); a copy the caller owns, or none.
    static std::unique_ptr<T> selecionar(const TClasse* classe, TSessao* sessao = nullptr);
    // Detail mode: the object waits for the master's update. Otherwise the object and its
    // details are deleted in one unit of work, between their hooks; a failure is rolled
    // back and raised.
    void excluir(T* objeto);

    // The WHERE condition of a listing; every value bound as a named parameter.
    TRef<ICondicao> newCondicao();

    // Page 0 lists every object; from 1, that page.
    void listar(int pagina);
    // No prototype: one of the class; no unit of work: a new one on the default configuration.
    void listar(const TObject* prototipo, TConexao* conexao, int pagina);
    const TDadosListagem& getDadosListagem() const { return dadosListagem; }
    void setDadosListagem(const TDadosListagem& dados) { dadosListagem = dados; }

protected:
    TList<T*>* newObjeto() override { return new TList<T*>(); }
    IVisualizacaoGrid<T>* newVisualizacao() override;
    void definirControlador(IVisualizacaoGrid<T>* v) override { v->setControlador(this); }

private:
    bool modoDetalhe = false;
    bool listaFixa = false;
    bool modoLinha = false;
    const TClasse* classeMestre = nullptr;
    TObject* objetoMestre = nullptr;
    TDadosListagem dadosListagem;
    std::map<const TClasse*, std::unique_ptr<TControladorGrid<T>>> controladoresDetalhe;
    std::unique_ptr<typename TControladorCadastro<T>::TMapaDetalhe> mapaDetalhe;
    std::unique_ptr<TControladorCadastro<T>> controladorCadastro;
    std::vector<std::unique_ptr<TObject>> listaExclusaoDetalhe;
};

extern template class TControladorGrid<TObject>;
