/*
 * Fake views that let controller tests run without a window. Most commands a controller sends are
 * appended as words to a list that belongs to the test, while the setters also keep the state that
 * the getters hand back. A template holds what the view interfaces share, the grid view adds a
 * selection mode, and the registration view calls back into the test during its modal opening. The
 * destructor also writes to the list, so the list must outlive the view.
 */
#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UControladorRelatorio.h"

// Views that stand in for the windows in the controllers' tests.

// Stands in for a window: records what the controller asks of it.
template <class C, class I>
class TVisualizacaoGravadora : public I {
public:
    explicit TVisualizacaoGravadora(std::vector<QString>* registro) : registro(registro) {}
    ~TVisualizacaoGravadora() override { registro->push_back(QStringLiteral("destruida")); }
    bool isAbrirExclusivo() const override { return exclusivo; }
    void abrir() override { registro->push_back(QStringLiteral("abrir")); }
    void abrirExclusivo() override
    {
        // Stays true from here on, since fechar does not reset it.
        exclusivo = true;
        registro->push_back(QStringLiteral("abrirExclusivo"));
    }
    void fechar() override { registro->push_back(QStringLiteral("fechar")); }
    C* getControlador() const override { return controlador; }
    void setControlador(C* c) override
    {
        controlador = c;
        registro->push_back(QStringLiteral("setControlador"));
    }

    std::vector<QString>* registro;
    C* controlador = nullptr;
    bool exclusivo = false;
};

class TVisualizacaoGridGravadora
    : public TVisualizacaoGravadora<TControladorGrid<TObject>, IVisualizacaoGrid<TObject>> {
public:
    using TVisualizacaoGravadora::TVisualizacaoGravadora;
    void setModoSelecao(bool m) override { modoSelecao = m; }
    bool isModoSelecao() const override { return modoSelecao; }
    TObject* getObjetoSelecionado() const override { return nullptr; }
    bool isSelecionado() const override { return false; }
    bool modoSelecao = false;
};

// A registration window whose modal run is what the test's user does.
class TVisualizacaoCadastroGravadora
    : public TVisualizacaoGravadora<TControladorCadastro<TObject>, IVisualizacaoCadastro<TObject>> {
public:
    using TVisualizacaoGravadora::TVisualizacaoGravadora;
    void abrirExclusivo() override
    {
        TVisualizacaoGravadora::abrirExclusivo();
        // The callback gets the controller by reference, so setControlador must have been called
        // with a real one before the window opens; with no callback the modal run ends at once.
        if (usuario) {
            usuario(*controlador);
        }
    }
    std::function<void(TControladorCadastro<TObject>&)> usuario;
};

using TVisualizacaoRelatorioGravadora =
    TVisualizacaoGravadora<TControladorRelatorio<TObject>, IVisualizacaoRelatorio<TObject>>;
