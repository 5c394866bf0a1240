#pragma once

template <class T>
class TList;
class TObject;

// What the view controllers see of a window. The windows implement these without
// reference counting: a controller that created its window deletes it, otherwise
// the window belongs to whoever created it. Tests put a recording view in a window's place.
class IVisualizacao {
public:
    virtual ~IVisualizacao() = default;
    virtual bool isAbrirExclusivo() const = 0;
    virtual void abrir() = 0;
    // Modal: returns when the window has closed.
    virtual void abrirExclusivo() = 0;
    virtual void fechar() = 0;
};

template <class T, class C>
class IVisualizacaoBase : public IVisualizacao {
public:
    virtual C* getControlador() const = 0;
    virtual void setControlador(C* controlador) = 0;
};

template <class T>
class TControladorGrid;
template <class T>
class TControladorCadastro;
template <class T>
class TControladorRelatorio;

template <class T>
class IVisualizacaoGrid : public IVisualizacaoBase<TList<T*>, TControladorGrid<T>> {
public:
    virtual void setModoSelecao(bool modoSelecao) = 0;
    virtual bool isModoSelecao() const = 0;
    // The object chosen in selection mode (the list's, not owned), or none.
    virtual T* getObjetoSelecionado() const = 0;
    virtual bool isSelecionado() const = 0;
};

template <class T>
class IVisualizacaoCadastro : public IVisualizacaoBase<T, TControladorCadastro<T>> {};

template <class T>
class IVisualizacaoRelatorio : public IVisualizacaoBase<TList<T*>, TControladorRelatorio<T>> {};
