#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "UControladorBase.h"
#include "UControlador.h"
#include "UVisualizacoes.h"

class TConexao;
template <class T>
class TControladorGrid;

// Drives a registration window over one object of a run-time entity class: validation,
// and insert, update and delete of the object with its details in one unit of work with
// manual commits, each write between the service hooks of its class. The commit is the
// last step that can fail: what follows it (the contexts' caches) never turns a committed
// save into a reported failure.
template <class T>
class TControladorCadastro : public TControladorBase<T, IVisualizacaoCadastro<T>> {
    using Base = TControladorBase<T, IVisualizacaoCadastro<T>>;

public:
    // A detail class of the edited class: its position among the details and its list controller.
    struct TDetalhe {
        int indice = 0;
        TControladorGrid<T>* controlador = nullptr;
    };
    using TMapaDetalhe = std::map<const TClasse*, TDetalhe>;
    using TFabricaVisualizacao = std::function<IVisualizacaoCadastro<T>*(const TClasse* classe)>;

    explicit TControladorCadastro(const TClasse* classe = nullptr);
    ~TControladorCadastro() override;
    // Replaces how the window of a class is made (tests); none: the window registered
    // by name for the run-time class (RegistroVisualizacoes), else the family's generic one.
    static void setFabricaVisualizacao(TFabricaVisualizacao fabrica);
    // The entity's own controller ("UControladorCadastro<X>.TControladorCadastro<X>", from the run-time class) when
    // one is registered, else this generic one; no context: the main one.
    static std::unique_ptr<TControladorCadastro<T>> newInstancia(const TClasse* classe, TSessao* sessao = nullptr)
    {
        return novoControladorPorNome<TControladorCadastro<T>>(QStringLiteral("ControladorCadastro"), classe, sessao);
    }

    bool isControladorCadastro() const override { return true; }

    // The detail map: one handed over by a list controller is borrowed (its controllers are the
    // list's); else one is made here by the first adicionarDetalhe and freed here with the detail
    // controllers added to it. This controller is the master of every detail controller of its map.
    TMapaDetalhe* getMapaDetalhe() const { return mapaDetalhe; }
    // A map made here is freed first; the new one (none: no details) is borrowed.
    void setMapaDetalhe(TMapaDetalhe* mapa);
    void destruirMapaDetalhe();
    bool isCriadoMapaDetalhe() const { return mapaDetalheCriado != nullptr && mapaDetalhe == mapaDetalheCriado.get(); }
    // A detail of the edited class in this controller's own map (the entity's own controller adds them).
    TControladorGrid<T>* adicionarDetalhe(const TClasse* classeDetalhe, int indice);
    bool temDetalhes() const { return mapaDetalhe && !mapaDetalhe->empty(); }
    // The detail of one detail class, or none.
    const TDetalhe* getDetalhe(const TClasse* classe) const;
    // The detail controllers in ascending `indice`, whatever order the map holds (ordered on
    // first use and kept until the map changes).
    std::vector<TControladorGrid<T>*> getDetalhes() const;
    // Drops the kept order; the next getDetalhes orders the map again. Every change of the map
    // (a detail added, another map) calls it; the controllers themselves stay the map owner's.
    void destruirDetalhes() { detalhes.reset(); }

    IServico<T>& getServico();
    bool isModoDetalhe() const { return modoDetalhe; }
    // In detail mode, the master's class (its form shows no field for the reference back to it).
    const TClasse* getTipoParametrizadoMestre() const { return tipoParametrizadoMestre; }
    void setTipoParametrizadoMestre(const TClasse* classe) { tipoParametrizadoMestre = classe; }
    void setModoDetalhe(bool valor) { modoDetalhe = valor; }
    bool isModoInclusao() const { return modoInclusao; }
    void setModoInclusao(bool valor) { modoInclusao = valor; }
    bool isBloquearEdicao() const { return bloquearEdicao; }
    void setBloquearEdicao(bool valor) { bloquearEdicao = valor; }
    // Whether the last insert or update was committed (a window closed without a
    // successful save leaves it false).
    bool isSalvo() const { return salvo; }
    void setSalvo(bool valor) { salvo = valor; }

    // Lists the details of the edited object into their controllers, on one unit of work.
    void listarDetalhes();

    // Changes one value of the edited object between the value hooks; false when editing
    // is blocked, when a primitive value is what the object already holds, or on any
    // failure (the object keeps its value).
    bool alterarValor(const TAtributo* atributo, const TValorImplicito& novoValor);
    bool alterarValor(const QString& nomeAtributo, const TValorImplicito& novoValor);

    // Reloads the edited object from the database by its primary key: the controller then
    // holds a new object of its own with the stored values (the previous one, when it was
    // borrowed, stays its owner's and untouched). False when the key is not informed or no
    // row has it; the new object then holds the key alone.
    bool buscar();

    // Lets the user choose one object of a referenced class (none: the edited class) in a
    // list window in selection mode, in this controller's context; a copy the caller owns, or none.
    std::unique_ptr<T> visualizarSelecao(const TClasse* classe);
    std::unique_ptr<T> visualizarSelecao() { return visualizarSelecao(nullptr); }

    virtual void validar();
    // Nothing in detail mode or with editing blocked. A failure rolls the unit of work
    // back and reaches the caller.
    void incluir();
    void alterar();
    void excluir();

protected:
    T* newObjeto() override;
    IVisualizacaoCadastro<T>* newVisualizacao() override;
    void definirControlador(IVisualizacaoCadastro<T>* v) override { v->setControlador(this); }
    void prepararAbertura() override { getServico().onPrepareEdition(modoInclusao); }

private:
    // Runs the writes in one manual unit of work; commits last.
    void executarUnidade(const std::function<void(TConexao&)>& escritas);
    // The save of "Salvar": nothing while editing is blocked; a detail only marks itself saved (its master
    // stores it); else validates and runs the writes in one unit of work. True when they were committed.
    bool salvar(const std::function<void(TConexao&)>& escritas);
    // A detail object through its own registration controller, between its class's hooks.
    void incluirDetalhe(TConexao& conexao, TControladorGrid<T>* detalhe, T* objetoDetalhe);
    void salvarDetalhe(TConexao& conexao, TControladorGrid<T>* detalhe, T* objetoDetalhe);
    void excluirDetalhe(TConexao& conexao, TControladorGrid<T>* detalhe, T* objetoDetalhe);
    void atualizarSessao(bool excluindo);
    // The detail controllers of the map stop (or start) naming this controller their master.
    void vincularDetalhes(TControladorCadastro<T>* novoMestre);

    TMapaDetalhe* mapaDetalhe = nullptr;
    std::unique_ptr<TMapaDetalhe> mapaDetalheCriado;
    std::vector<std::unique_ptr<TControladorGrid<T>>> controladoresDetalhe;
    // The detail controllers of the map in `indice` order, borrowed from the map's owner.
    mutable std::unique_ptr<std::vector<TControladorGrid<T>*>> detalhes;
    bool modoDetalhe = false;
    const TClasse* tipoParametrizadoMestre = nullptr;
    bool modoInclusao = false;
    bool bloquearEdicao = false;
    bool salvo = false;
    TRef<IServico<T>> servico;
};

extern template class TControladorCadastro<TObject>;
