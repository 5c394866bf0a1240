#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "UControladorBase.h"
#include "UVisualizacoes.h"

class TConexao;

// Drives a report window over every object of one run-time entity class.
template <class T>
class TControladorRelatorio : public TControladorBase<TList<T*>, IVisualizacaoRelatorio<T>> {
    using Base = TControladorBase<TList<T*>, IVisualizacaoRelatorio<T>>;

public:
    using TFabricaVisualizacao = std::function<IVisualizacaoRelatorio<T>*(const TClasse* classe)>;

    explicit TControladorRelatorio(const TClasse* classe = nullptr);
    // The list goes before the referenced objects its rows borrow.
    ~TControladorRelatorio() override
    {
        Base::destruirVisualizacao();
        Base::destruirObjeto();
    }
    // Replaces how the window of a class is made (tests); none: the window registered
    // by name for the run-time class (RegistroVisualizacoes), else the family's generic one.
    static void setFabricaVisualizacao(TFabricaVisualizacao fabrica);
    // The entity's own controller ("UControladorRelatorio<X>.TControladorRelatorio<X>", from the run-time class) when
    // one is registered, else this generic one; no context: the main one.
    static std::unique_ptr<TControladorRelatorio<T>> newInstancia(const TClasse* classe, TSessao* sessao = nullptr)
    {
        return novoControladorPorNome<TControladorRelatorio<T>>(QStringLiteral("ControladorRelatorio"), classe, sessao);
    }

    // Every object of the class, without condition and without paging.
    void listar();
    // Every object of the prototype's class.
    void listar(const TObject* prototipo);

protected:
    TList<T*>* newObjeto() override { return new TList<T*>(); }
    IVisualizacaoRelatorio<T>* newVisualizacao() override;
    void definirControlador(IVisualizacaoRelatorio<T>* v) override { v->setControlador(this); }

private:
    // The objects the data-access object made for the references of the listed rows.
    std::vector<std::unique_ptr<TObject>> referencias;
};

extern template class TControladorRelatorio<TObject>;
