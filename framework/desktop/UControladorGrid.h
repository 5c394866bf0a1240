#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "UCondicao.h"
#include "UConexaoMantida.h"
#include "UControladorBase.h"
#include "UDao.h"
#include "UControladorCadastro.h"
#include "UVisualizacoes.h"

class TConexao;
template <class T>
class TControladorCadastro;

// Drives a list window over the objects of one run-time entity class: the listing
// condition, listing a page through a unit of work with its paging figures, and the
// master link of a detail list. The page it creates owns its rows and every object the rows
// refer to (besides a detail's master): the referenced objects the listing made for them and
// the copies it keeps of the references of what a save put into it. Whoever holds a row or
// what a row refers to beyond a page load holds a TEmprestimoPagina meanwhile.
template <class T>
class TControladorGrid : public TControladorBase<TList<T*>, IVisualizacaoGrid<T>> {
    using Base = TControladorBase<TList<T*>, IVisualizacaoGrid<T>>;

public:
    using TFabricaVisualizacao = std::function<IVisualizacaoGrid<T>*(const TClasse* classe)>;

    // While one lives, a page that a load (or a new master) replaces is kept with its rows and
    // referenced objects instead of being freed: an edit copy of a row, or a row held across a
    // question or a window, stays readable and is never taken for a row of the new page. The
    // pages kept are freed when the last one ends. It lives within the controller's life.
    class TEmprestimoPagina {
    public:
        explicit TEmprestimoPagina(TControladorGrid* controlador);
        ~TEmprestimoPagina();
        TEmprestimoPagina(const TEmprestimoPagina&) = delete;
        TEmprestimoPagina& operator=(const TEmprestimoPagina&) = delete;

    private:
        TControladorGrid* fControlador;
    };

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
    // The master's registration controller (borrowed; detail mode): its object is the master
    // being edited. A new master empties the pending deletions and the shown list.
    TControladorCadastro<T>* getMestre() const { return mestre; }
    void setMestre(TControladorCadastro<T>* novo);
    bool temMestre() const { return mestre != nullptr; }
    // The master's class: the master controller's, else the class this detail was added under.
    const TClasse* getClasseMestre() const;
    void setClasseMestre(const TClasse* classe) { classeMestre = classe; }

    // How a detail list shows on its master's form, set by the entity's own controller:
    // a fixed list offers no include, change or delete buttons; a detail in line mode is
    // edited as fields of the master's form instead of as a list.
    bool isListaFixa() const { return listaFixa; }
    void setListaFixa(bool valor) { listaFixa = valor; }
    bool isModoLinha() const { return modoLinha; }
    void setModoLinha(bool valor) { modoLinha = valor; }

    // Details of the listed class: each detail class gets a list controller of its own,
    // owned here with the map, in detail mode under this class.
    TControladorGrid<T>* adicionarDetalhe(const TClasse* classeDetalhe, int indice);
    bool temDetalhes() const { return mapaDetalhe && !mapaDetalhe->empty(); }
    // The details of the listed class by detail class (none before the first detail).
    typename TControladorCadastro<T>::TMapaDetalhe* getMapaDetalheCadastro() const { return mapaDetalhe.get(); }
    // Frees the detail map and every detail controller in it (the registration controller lets go first).
    void destruirDetalhesCadastro();
    // The registration controller of the listed class (made once, owned), with the
    // default attributes and the detail map.
    TControladorCadastro<T>* getControladorCadastro();
    void destruirControladorCadastro();
    // Detail objects removed in the master's form, deleted by its next update (owned).
    std::vector<std::unique_ptr<TObject>>& getListaExclusaoDetalhe() { return listaExclusaoDetalhe; }
    void destruirListaExclusaoDetalhe() { listaExclusaoDetalhe.clear(); }
    // Detail mode: the object leaves the shown list; a stored one waits for the master's update,
    // one never stored is freed.
    void removerDetalhe(T* objeto);
    // A detail's first attribute referring to the master's class (or an ancestor of it) takes the master.
    static void vincularMestre(TObject* detalhe, const TClasse* classeMestre, TObject* mestre);
    // The detail list controller made for a detail class under a master class.
    static std::unique_ptr<TControladorGrid<T>> newDetalhe(const TClasse* classeDetalhe, const TClasse* classeMestre,
                                                            TSessao* sessao);
    // Puts a saved object into the shown list and answers the listed object that holds its
    // values: the object itself when listed; else `original` (the object an edit copy was made
    // from) when still listed, else the listed object with the same key when the key is
    // informed: the values go into it (conditional members moved, CopiasEdicao); else the
    // object is appended. `adotar`: the list takes the object (or frees it once its values are
    // in a listed one); otherwise a copy goes in and the object stays the caller's. The
    // answer's references then are the page's own (a detail's master stays): one a kept page
    // owns passes to the shown page, any other (a context's cached object, the caller's) is
    // replaced by the page's copy of its values.
    T* mesclar(T* objeto, bool adotar, T* original = nullptr);

    // Lists every detail object of `pai` (through `conexao`, none: the list's own, getConexaoListagem).
    void listarDetalhe(TObject* pai, TConexao* conexao);

    // Opens the registration window of the object (none: a new one with the default
    // attributes) modally. Only a successful save counts: the values are merged into the shown
    // list (into `original`, the listed object an edit copy was made from, when given) and the
    // listed object that holds them is answered (a new one is then the list's); a window closed
    // in any other way answers none, leaves the list untouched and frees a new object. The
    // page the object or `original` came from, and the context's deleted objects the edit may
    // hold, stay until the merge is done, whatever loads meanwhile.
    T* visualizarCadastro(T* objeto = nullptr, bool bloquearEdicao = false, T* original = nullptr);
    // Whether a registration window of this list is open or not yet answered (visualizarCadastro):
    // a delete through the list then waits, since that edit writes back into the row it came from.
    bool isCadastroAberto() const { return cadastroAberto; }
    void visualizarLista() { Base::visualizarExclusivo(); }
    // Lets the user choose one object of the class in a list window in selection mode
    // (the class's own list controller when it has one); a copy the caller owns (owning its
    // conditional members; its references are the context's cached objects), or none.
    static std::unique_ptr<T> selecionar(const TClasse* classe, TSessao* sessao = nullptr);
    // The same, answering whether an object was chosen; without a class, the root class.
    static bool selecionar(const TClasse* classe, std::unique_ptr<T>& objeto, TSessao* sessao = nullptr);
    static bool selecionar(std::unique_ptr<T>& objeto, TSessao* sessao = nullptr);
    // Detail mode: the object waits for the master's update. Otherwise the object and its
    // details are deleted in one unit of work, between their hooks; a failure is rolled
    // back and raised.
    void excluir(T* objeto);

    // The WHERE condition of a listing with the prototype `objeto`; every value bound as a named
    // parameter. In detail mode only the link to the master: its values are read from the
    // object the prototype refers to as its master, else from the master's current object
    // (none: nothing is listed).
    TRef<ICondicao> newCondicao(const TObject* objeto = nullptr);

    // Page 0 lists every object; from 1, that page, or the last one when the rows no longer
    // reach it. A failed load lists nothing: no objects and no page figures.
    void listar(int pagina);
    // Another page of the listing shown: the rows are counted again only when something could
    // have changed their number since (another condition or unit of work, a save or a delete
    // through this list, a failed load) or when the page read disagrees with the count kept
    // (others deleted or added rows); otherwise as listar.
    void mudarPagina(int pagina);
    // No prototype: one of the class; no unit of work: the list's own (getConexaoListagem).
    void listar(const TObject* prototipo, TConexao* conexao, int pagina);
    // The unit of work the pages are read through when none is given: made at the first page load
    // and kept while the list lives (its attachment serves every page load; no transaction stays
    // open between them), made anew for another default configuration and after a failed read.
    // A load that finds its kept attachment lost reads again through a new one (TConexaoMantida).
    TConexao* getConexaoListagem();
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
    // The master object a listing with this prototype is restricted to (detail mode).
    const TObject* getObjetoMestre(const TObject* prototipo) const;
    // Frees the shown page with the referenced objects its rows borrow (keeps it while a
    // TEmprestimoPagina lives).
    void liberarPagina();
    void liberarPaginasGuardadas();
    // A row of a page replaced while borrowed.
    bool isDePaginaGuardada(const T* objeto) const;
    // The references of a listed object become the shown page's own.
    void apropriarReferencias(T* listado);
    TObject* getReferenciaPagina(TObject* referido);
    void listar(const TObject* prototipo, TConexao* conexao, int pagina, bool mesmaContagem);
    // An object that outlives the page lets go of the referenced objects the page owns.
    void soltarReferencias(TObject* objeto);

    const TClasse* classeMestre = nullptr;
    TControladorCadastro<T>* mestre = nullptr;
    TDadosListagem dadosListagem;
    // A registration window of this list is open, or closed and not yet answered: its one
    // registration controller holds that edit and tells whether it was saved, so another call
    // meanwhile (input that lands as the window closes) opens none and answers none.
    bool cadastroAberto = false;
    std::map<const TClasse*, std::unique_ptr<TControladorGrid<T>>> controladoresDetalhe;
    std::unique_ptr<typename TControladorCadastro<T>::TMapaDetalhe> mapaDetalhe;
    std::unique_ptr<TControladorCadastro<T>> controladorCadastro;
    std::vector<std::unique_ptr<TObject>> listaExclusaoDetalhe;
    // The objects the data-access object made for the references of the listed rows, and the
    // page's copies of the references of merged objects.
    std::vector<std::unique_ptr<TObject>> referenciasPagina;
    // Pages replaced while a TEmprestimoPagina lived: their rows (owned) and referenced objects.
    struct TPaginaGuardada {
        TList<T*>* linhas = nullptr;
        std::vector<std::unique_ptr<TObject>> referencias;
    };
    std::vector<TPaginaGuardada> paginasGuardadas;
    int emprestimosPagina = 0;
    TConexaoMantida conexaoListagem;
    // The row count of the last page load through conexaoListagem and the condition it counted
    // (its text and bound values); dropped by whatever may change it.
    struct TContagem {
        QString condicao;
        QVariantList valores;
        qint64 total = 0;
        bool operator==(const TContagem&) const = default;
    };
    std::optional<TContagem> contagem;
};

extern template class TControladorGrid<TObject>;
