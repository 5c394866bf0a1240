#pragma once

#include <functional>
#include <memory>

#include "UCondicao.h"
#include "UControladorBase.h"
#include "UDao.h"
#include "UVisualizacoes.h"

class TConexao;

// Drives a list window over the objects of one run-time entity class: the listing
// condition, listing a page through a unit of work with its paging figures, and the
// master link of a detail list. The list it creates owns its objects.
template <class T>
class TControladorGrid : public TControladorBase<TList<T*>, IVisualizacaoGrid<T>> {
    using Base = TControladorBase<TList<T*>, IVisualizacaoGrid<T>>;

public:
    using TFabricaVisualizacao = std::function<IVisualizacaoGrid<T>*(const TClasse* classe)>;

    explicit TControladorGrid(const TClasse* classe = nullptr);

    // How the window layer makes the list window of a class (set at program start).
    static void setFabricaVisualizacao(TFabricaVisualizacao fabrica);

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
    void liberarObjeto(TList<T*>* lista) override;
    void definirControlador(IVisualizacaoGrid<T>* v) override { v->setControlador(this); }

private:
    bool modoDetalhe = false;
    const TClasse* classeMestre = nullptr;
    TObject* objetoMestre = nullptr;
    TDadosListagem dadosListagem;
};

extern template class TControladorGrid<TObject>;
