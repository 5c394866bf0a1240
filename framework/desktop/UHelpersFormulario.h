#pragma once

#include <exception>
#include <memory>

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

class QTableView;
class TDados;

// The operations every form of the system uses on its widgets: message boxes
// titled with the application's title (through the dialog service), failures shown
// with the focus on the field that caused them, focus rules that open the tab pages
// in the way, bulk enabling and disabling, the first focusable field and the binding
// data of generated fields. Main thread only.
//
// The platform's classes map to Qt as follows: a page control is a QTabWidget, a
// tab sheet is one of its pages, a group box a QGroupBox and a panel a plain QFrame
// (a plain QWidget that only holds a layout is left alone by the enable pass, as a
// panel is).

enum class TipoOrdemFoco { toPrimeiro, toUltimo };

class TFormHelper {
public:
    // Message-box kinds (the flags of the original boxes).
    static constexpr int MB_ERRO = 0x10;
    static constexpr int MB_ALERTA = 0x30;
    static constexpr int MB_AVISO = 0x40;

    // The box with `mensagem` under `titulo` (empty: the application's title). With
    // `controleFoco` the control takes the focus and the operation ends with the
    // silent abort; else with `abortar` it ends with the silent abort.
    static void mostrarMensagem(QWidget* form, const QString& mensagem, int tipo, const QString& titulo,
                                QWidget* controleFoco, bool abortar);
    static void mensagemAlerta(QWidget* form, bool condicao, const QString& mensagem, const QString& titulo,
                               QWidget* controleFoco);
    static void mensagemAlerta(QWidget* form, const QString& mensagem, QWidget* controleFoco = nullptr);
    static void mensagemAviso(QWidget* form, bool condicao, const QString& mensagem, const QString& titulo,
                              QWidget* controleFoco);
    static void mensagemAviso(QWidget* form, const QString& mensagem, QWidget* controleFoco = nullptr);
    static void mensagemErro(QWidget* form, bool condicao, const QString& mensagem, const QString& titulo,
                             QWidget* controleFoco);
    static void mensagemErro(QWidget* form, const QString& mensagem, QWidget* controleFoco);
    static void mensagemErro(QWidget* form, bool condicao, const QString& mensagem, const QString& titulo,
                             bool abortar);
    static void mensagemErro(QWidget* form, const QString& mensagem, bool abortar = false);
    static void mensagemErro(QWidget* form, bool condicao, const QString& mensagem, bool abortar);

    // Yes/No, No the default. True only for an explicit Yes: No, Escape, closing the
    // box and a box that could not be shown all answer No. On No with `controleFoco`
    // the control takes the focus (when focusable) and the silent abort follows.
    static bool confirmar(QWidget* form, const QString& mensagem, QWidget* controleFoco = nullptr,
                          const QString& titulo = {});
    static bool confirmarExclusao(QWidget* form, QWidget* controleFoco = nullptr);

    // Shows a failure caught by the form: a missing required field focuses the field
    // bound to it (getDados), the silent abort passes, anything else is an error box.
    // Never lets the failure through; with `abortar` ends with the silent abort.
    static void tratarExcecao(QWidget* form, std::exception_ptr excecao, bool abortar);

    // Opens the tab page and every tab page that holds its page control.
    static bool focarTab(QWidget* tabPai, bool focarSeInvisivel, bool focarSeDesabilitada);

    // Hooks the form once: the destroy handler saved in its registry entry runs when
    // it is destroyed. Its entries and those of the widgets it owns go with it (the
    // registry removes the entries of every object that ends).
    static void interceptarDestroy(QWidget* form);
    // Runs the form's saved destroy handler (called by the hook).
    static void onDestroyForm(QObject* form);

    // The colour scheme's sheet on one grid, or on every grid of the form.
    static void ajustarCorGrid(QTableView* tableview);
    static void ajustarCorGrids(QWidget* form);

    // The form's widgets of class T (or descending from it), in creation order.
    template <typename T>
    static QList<T*> getComponentes(QWidget* form)
    {
        return form ? form->findChildren<T*>() : QList<T*>();
    }
};

class TControlHelper {
public:
    // The control itself (unless ignored) or its nearest parent of class `classe` or a descendant.
    static QWidget* getParent(QWidget* controle, const QMetaObject& classe, bool ignorarProprioComponente = false);
    template <typename T>
    static T* getParent(QWidget* controle, bool ignorarProprioComponente = false)
    {
        return static_cast<T*>(getParent(controle, T::staticMetaObject, ignorarProprioComponente));
    }
    static bool temParent(QWidget* controle, const QMetaObject& classe, bool ignorarProprioComponente = false)
    {
        return getParent(controle, classe, ignorarProprioComponente) != nullptr;
    }
    // Group box, page control, tab sheet or panel (exact classes).
    static bool isContainer(const QWidget* controle);
    // A page of a QTabWidget (the original's tab sheet).
    static bool isTabSheet(const QWidget* controle);
    // The tab sheet that holds the control (not the control itself); null when none.
    static QWidget* getTabSheet(const QWidget* controle);
};

class TWinControlHelper {
public:
    // The control, and every parent up to its window, can take the focus path
    // (visible and enabled, tab sheets reachable), and the window is showing.
    static bool isFocavel(QWidget* controle);
    // Opens the tab pages in the way and gives the control the focus.
    static void focar(QWidget* controle);
    static void focarPrimeiroComponente(QWidget* controle);
    static QWidget* getControleFoco(QWidget* controle, TipoOrdemFoco ordem);
    // The widgets inside the control in tab order, each followed by its own children.
    // Kept with the control; refilled when new or when `atualizarLista`.
    static QList<QWidget*> getTabOrderList(QWidget* controle, bool atualizarLista = false);
    // The identity text + "*" + the class name.
    static QString getIdentificador(const QObject* controle);

    // Enables or disables the controls given (all direct children when none), and
    // their children, leaving containers as they are. Pending input is not run in
    // the middle of the pass: events are only processed later by the event loop.
    static void habilitarControles(QWidget* controle, const QList<QWidget*>& controles, bool habilitar);
    static void habilitarControles(QWidget* controle, bool habilitar) { habilitarControles(controle, {}, habilitar); }
    static void desabilitarControles(QWidget* controle) { habilitarControles(controle, {}, false); }
    static void desabilitarControles(QWidget* controle, const QList<QWidget*>& controles);
    static void desabilitarControlesExceto(QWidget* controle, const QList<QWidget*>& excecoes);
};

class TComponentHelper {
public:
    // The binding data of a generated field, made empty on first request; hooks the form first.
    static std::shared_ptr<TDados> getDados(QObject* componente);
};

class TCustomEditHelper {
public:
    // The caption label's text, else the control's Caption, else empty.
    static QString getTitulo(QWidget* controle);
    // Empty edit value (blank text, Null) or, unless `aceitaValorZero`, numeric 0.
    // Check lists and group boxes count as empty.
    static bool isEmpty(QWidget* controle, bool aceitaValorZero);
    // False when empty; with `interromper` the warning 'O campo "<title>" é obrigatório.'
    // is shown, the field (or `controleFoco`) takes the focus and the silent abort follows.
    static bool validar(QWidget* controle, bool aceitaValorZero, const QString& descricao = {},
                        bool interromper = true, QWidget* controleFoco = nullptr);
};
