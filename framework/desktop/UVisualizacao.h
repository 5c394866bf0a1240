#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include <QHideEvent>
#include <QPointer>
#include <QShowEvent>
#include <QWidget>

#include "UConfiguracaoVisualizacao.h"
#include "UControladorCadastro.h"
#include "UOperacoesCadastro.h"
#include "UVisualizacoes.h"

class QTimer;
class TAnalisador;
class TClasse;

// What the close of a form decides: hide it, or free it.
enum class TAcaoFechar { caHide, caFree };

// The form half of every generic window: it takes over the form's own show and close
// handlers (kept and still called; the show handler when the form is shown, not when it comes
// back as it was: the window system showing it again after a minimise, or the window that holds
// it shown again: the main form back from the notification area, its MDI sub-window restored),
// records whether it is showing modally, closes a window shown without a controller after
// reporting "Controlador não informado em Visualização", frees an MDI child on close and hides
// any other form, and stops the timers and the pending debounce the form started once it
// closes. Main thread only.
class TVisualizacaoFormulario : public QWidget {
    Q_OBJECT

public:
    explicit TVisualizacaoFormulario(QWidget* owner = nullptr);

    // The form's own handlers: the show handler runs only when the form has a
    // controller; the close handler may choose an action, which the base overrides.
    void setOnShow(std::function<void()> manipulador) { fOnShow = std::move(manipulador); }
    void setOnClose(std::function<void(TAcaoFechar& acao)> manipulador) { fOnClose = std::move(manipulador); }

    bool isAbrirExclusivoFormulario() const { return fAbrirExclusivo; }
    // An MDI child of the main form's MDI area when the main form hosts one and is
    // visible; otherwise a normal window. Not modal.
    void abrirFormulario();
    // A normal window, shown modally; returns when it has closed.
    void abrirExclusivoFormulario();
    void fecharFormulario() { close(); }

    // A timer that goes with the form: stopped when the form closes, freed with it.
    QTimer* novoTimer(int intervaloMs, bool unico, const std::function<void()>& acao);

    virtual bool temControlador() const = 0;
    // The form's class name as the lookup by name knows it: the short name of the qualified
    // name it was created under (RegistroVisualizacoes), so that a designed subclass is itself
    // without a meta-object of its own; a form made otherwise answers its meta-object's name.
    QString getNomeClasse() const;
    void setNomeQualificado(const QString& nome) { fNomeQualificado = nome; }
    // Whether the form lives as an MDI child now.
    bool isFilhaMdi() const;
    // The form's own work that lets events through runs (TTrabalhoFormulario).
    bool isTrabalhando() const { return fTrabalhos > 0; }

protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    // The form's last hide was not its own (closed or hidden by the program) but the window
    // system's or the one of the window that holds it: shown again, it is the same showing.
    bool isOcultaComoEstava() const { return fOcultaComoEstava; }
    // Runs a handler of the form; a failure goes to the application's error handler.
    static void executar(const std::function<void()>& acao);
    // The close frees the form (an MDI child, freed with its sub-window once the events reach it):
    // from then on it is nobody's window to show again.
    virtual void soltarAoLiberar() {}

private:
    friend class TTrabalhoFormulario;
    void verificarControlador();
    void pararTemporizadores();

    int fTrabalhos = 0;
    // a close asked for during the work, done when it ends
    bool fFecharAoTerminar = false;
    bool fAbrirExclusivo = false;
    bool fOcultaComoEstava = false;
    QString fNomeQualificado;
    std::function<void()> fOnShow;
    std::function<void(TAcaoFechar&)> fOnClose;
    QTimer* fVerificacao = nullptr;
};

// While it lives, the form's own work runs: work that lets events through (a page load with its
// wait window, a modal window or a question the form opened). A close asked for meanwhile (by
// code, or by the close box of an MDI child, which frees the form) is kept and done once the
// outermost work has ended, so that a form is never freed under its own work.
class TTrabalhoFormulario {
public:
    explicit TTrabalhoFormulario(TVisualizacaoFormulario* formulario);
    ~TTrabalhoFormulario();
    TTrabalhoFormulario(const TTrabalhoFormulario&) = delete;
    TTrabalhoFormulario& operator=(const TTrabalhoFormulario&) = delete;

private:
    QPointer<TVisualizacaoFormulario> fFormulario;
};

// The generic base of the registration, list and report windows: T is the shown
// object or list, C the controller (borrowed), I the view interface the window
// implements (the family's own, which extends IVisualizacaoBase<T, C>). A controller that created the window
// frees it; a window freed on its own (an MDI child closing) first tells its
// controller, so that it is not freed twice.
template <class T, class C, class I = IVisualizacaoBase<T, C>>
class TVisualizacaoBase : public TVisualizacaoFormulario, public I {
    static_assert(std::is_base_of_v<IVisualizacaoBase<T, C>, I>, "the view interface of another family");

public:
    explicit TVisualizacaoBase(QWidget* owner = nullptr) : TVisualizacaoFormulario(owner) {}
    ~TVisualizacaoBase() override { soltarDoControlador(); }

    bool isAbrirExclusivo() const override { return isAbrirExclusivoFormulario(); }
    void abrir() override { abrirFormulario(); }
    void abrirExclusivo() override { abrirExclusivoFormulario(); }
    void fechar() override { fecharFormulario(); }

    C* getControlador() const override { return fControlador; }
    void setControlador(C* controlador) override { fControlador = controlador; }
    bool temControlador() const override { return fControlador != nullptr; }

    // The analyser of the controller's entity class, fetched once.
    const TAnalisador* getAnalisador()
    {
        if (!fAnalisador && fControlador) {
            fAnalisador = fControlador->getAnalisador();
        }
        return fAnalisador;
    }

protected:
    // The controller makes a new window at its next opening: this one goes, and no handler of it
    // runs any more (its timers stopped with the close).
    void soltarAoLiberar() override { soltarDoControlador(); }

private:
    void soltarDoControlador()
    {
        if constexpr (requires(C c) {
                          c.getVisualizacao();
                          c.setCriadoVisualizacao(false);
                          c.setVisualizacao(nullptr);
                      }) {
            if (fControlador && static_cast<const void*>(dynamic_cast<IVisualizacao*>(fControlador->getVisualizacao())) ==
                                    static_cast<const void*>(static_cast<IVisualizacao*>(this))) {
                fControlador->setCriadoVisualizacao(false);
                fControlador->setVisualizacao(nullptr);
            }
        }
        fControlador = nullptr;
    }

    C* fControlador = nullptr;
    const TAnalisador* fAnalisador = nullptr;
};

// The list window of a class: in selection mode the list is open to choose one object.
template <class T>
class TVisualizacaoGrid : public TVisualizacaoBase<TList<T*>, TControladorGrid<T>, IVisualizacaoGrid<T>> {
public:
    explicit TVisualizacaoGrid(QWidget* owner = nullptr)
        : TVisualizacaoBase<TList<T*>, TControladorGrid<T>, IVisualizacaoGrid<T>>(owner)
    {}

    // Stores the flag, then lets the window adapt itself.
    void setModoSelecao(bool valor) override
    {
        fModoSelecao = valor;
        onModoSelecao(valor);
    }
    bool isModoSelecao() const override { return fModoSelecao; }
    bool isSelecionado() const override { return fSelecionado; }
    void setSelecionado(bool valor) { fSelecionado = valor; }

protected:
    virtual void onModoSelecao(bool /*modoSelecao*/) {}

private:
    bool fModoSelecao = false;
    bool fSelecionado = false;
};

// The report window of a class: adds nothing to the base.
template <class T>
class TVisualizacaoRelatorio
    : public TVisualizacaoBase<TList<T*>, TControladorRelatorio<T>, IVisualizacaoRelatorio<T>> {
public:
    explicit TVisualizacaoRelatorio(QWidget* owner = nullptr)
        : TVisualizacaoBase<TList<T*>, TControladorRelatorio<T>, IVisualizacaoRelatorio<T>>(owner)
    {}
};

// The registration window of a class: it owns its configuration, to which it hands
// its field setters and getter (prepararConfiguracao), so that an entity's own
// configuration can act on the window. What the field operations do on the fields
// belongs to the registration form.
template <class T>
class TVisualizacaoCadastro : public TVisualizacaoBase<T, TControladorCadastro<T>, IVisualizacaoCadastro<T>> {
public:
    explicit TVisualizacaoCadastro(QWidget* owner = nullptr)
        : TVisualizacaoBase<T, TControladorCadastro<T>, IVisualizacaoCadastro<T>>(owner)
    {}

    TConfiguracaoCadastro* getConfiguracao() const { return configuracao.get(); }
    // Takes the configuration of the window's class and hands it the window's operations.
    void setConfiguracao(std::unique_ptr<TConfiguracaoCadastro> nova)
    {
        configuracao = std::move(nova);
        if (configuracao) {
            prepararConfiguracao();
        }
    }

    // The control of an attribute of `classe` (none: the controller's class), named entity
    // name + attribute name; the setters then run the configuration's hook.
    virtual QWidget* getComponente(const QString& nomeAtributo, const TClasse* classe)
    {
        return OperacoesCadastro::getComponente(this, nomeAtributo, classeDe(classe));
    }
    virtual void setVisible(const QString& nomeAtributo, const QVariant& valor, const TClasse* classe)
    {
        OperacoesCadastro::setVisible(this, configuracao.get(), nomeAtributo, valor, classeDe(classe));
    }
    virtual void setEnabled(const QString& nomeAtributo, const QVariant& valor, const TClasse* classe)
    {
        OperacoesCadastro::setEnabled(this, configuracao.get(), nomeAtributo, valor, classeDe(classe));
    }
    virtual void setReadOnly(const QString& nomeAtributo, const QVariant& valor, const TClasse* classe)
    {
        OperacoesCadastro::setReadOnly(this, configuracao.get(), nomeAtributo, valor, classeDe(classe));
    }
    virtual void setLabel(const QString& nomeAtributo, const QVariant& valor, const TClasse* classe)
    {
        OperacoesCadastro::setLabel(this, configuracao.get(), nomeAtributo, valor, classeDe(classe));
    }
    virtual QVariant getValor(const QString& nomeAtributo, const QString& propriedade, const TClasse* classe)
    {
        return OperacoesCadastro::getValor(this, nomeAtributo, propriedade, classeDe(classe));
    }

protected:
    virtual void prepararConfiguracao()
    {
        configuracao->setAtribuidorVisible([this](const QString& a, const QVariant& v, const TClasse* c) { setVisible(a, v, c); });
        configuracao->setAtribuidorEnabled([this](const QString& a, const QVariant& v, const TClasse* c) { setEnabled(a, v, c); });
        configuracao->setAtribuidorReadOnly([this](const QString& a, const QVariant& v, const TClasse* c) { setReadOnly(a, v, c); });
        configuracao->setAtribuidorLabel([this](const QString& a, const QVariant& v, const TClasse* c) { setLabel(a, v, c); });
        configuracao->setObtentorPropriedade(
            [this](const QString& a, const QString& p, const TClasse* c) { return getValor(a, p, c); });
    }

    std::unique_ptr<TConfiguracaoCadastro> configuracao;

    // While the window is shown (minimised, or hidden with the window that holds it, too) its edit
    // may hold cached objects of the contexts, its controller's and the main one that the fields'
    // lists read: a delete meanwhile frees none.
    void showEvent(QShowEvent* evento) override
    {
        if (!usos) {
            TSessao* propria = this->getControlador() ? this->getControlador()->getSessao() : nullptr;
            usos = std::make_unique<TUsos>(propria ? propria : TSessao::getInstanciaPrincipal());
        }
        TVisualizacaoBase<T, TControladorCadastro<T>, IVisualizacaoCadastro<T>>::showEvent(evento);
    }
    void hideEvent(QHideEvent* evento) override
    {
        TVisualizacaoBase<T, TControladorCadastro<T>, IVisualizacaoCadastro<T>>::hideEvent(evento);
        if (!this->isOcultaComoEstava()) {
            usos.reset();
        }
    }

private:
    struct TUsos {
        explicit TUsos(TSessao* sessao) : propria(sessao), principal(TSessao::getInstanciaPrincipal()) {}
        TSessao::TUso propria;
        TSessao::TUso principal;
    };
    std::unique_ptr<TUsos> usos;

    const TClasse* classeDe(const TClasse* classe) const
    {
        return classe ? classe : (this->getControlador() ? this->getControlador()->getTipoParametrizadoObjeto() : nullptr);
    }
};
