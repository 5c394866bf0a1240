#pragma once

#include <functional>

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "mcRotulo.h"

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QLabel;
class QWidget;

// What a key does in a member of the family.
enum class TAcaoTecla {
    Passar,         // the editor's own handling
    Proximo,        // focus to the next field
    Anterior,       // focus to the previous field
    Consumir,       // the key goes no further
    AbrirDropDown,  // the drop-down opens
};

// What a member of the family has of the shared behaviour.
struct TRecursosMc {
    bool rotulo = true;      // caption label that follows the control
    bool estiloFoco = true;  // red thick border while focused
    bool hint = true;        // the control's hint in the main form's status bar
};

// The behaviour every captioned control shares, written once: the caption label
// that follows the control (position, spacing, visibility, enabled state), the
// focus colours, the status-bar hint, the grey placeholder inside an empty
// control, the registration-change marker and the field navigation keys.
// The control owns one and forwards its events to it.
class TComportamentoMc {
public:
    // classeEstilo: the Qt class whose style-sheet selector draws the focus border.
    TComportamentoMc(QWidget* controle, const char* classeEstilo, TRecursosMc recursos = {});
    ~TComportamentoMc();
    TComportamentoMc(const TComportamentoMc&) = delete;
    TComportamentoMc& operator=(const TComportamentoMc&) = delete;

    TBoundLabel* rotulo() const { return fRotulo.data(); }
    QLabel* placeholder() const { return fPlaceholder.data(); }

    Mc::TLabelPosition posicao() const { return fPosicao; }
    void setPosicao(Mc::TLabelPosition posicao);
    int espaco() const { return fEspaco; }
    void setEspaco(int espaco);
    bool sempreEnabled() const { return fSempreEnabled; }
    void setSempreEnabled(bool valor);
    bool altCad() const { return fAltCad; }
    void setAltCad(bool valor);
    bool labelDentro() const { return fLabelDentro; }
    void setLabelDentro(bool valor);

    // How the control tells whether its text is empty (for the placeholder).
    void setTextoVazio(std::function<bool()> textoVazio) { fTextoVazio = std::move(textoVazio); }
    // The text changed: the placeholder shows exactly when it is empty and the control is not focused.
    void atualizarPlaceholder();

    // After the control's own handling of an event: moves, resizes, visibility,
    // enabled state, parent and layout direction are copied to the caption.
    void aposEvento(QEvent* e);
    // After the control's own entering and leaving.
    void entrar();
    void sair();

    // Enter and Down move to the next field, Up to the previous; a control
    // outside any form consumes them.
    TAcaoTecla acaoNavegacao(const QKeyEvent* e) const;
    // Enter alone moves to the next field (lists, memo with EnterTab, buttons, check box).
    TAcaoTecla acaoEnter(const QKeyEvent* e) const { return acaoEnter(fControle, e); }
    static TAcaoTecla acaoEnter(const QWidget* controle, const QKeyEvent* e);
    // Keys of the drop-down members: Enter moves on while the list is closed,
    // Up and Down open it when `setas` is on.
    TAcaoTecla acaoDropDown(const QKeyEvent* e, bool aberto, bool setas) const;
    // After the control's own key-up: F9 with AltCad calls the caption's click.
    void soltarTecla(const QKeyEvent* e);

    // The focus went to a popup (the field's drop-down list, a menu): the field counts as left
    // once the focus goes on to anything but the field or a popup, even when the field itself
    // gets no focus event then (Tab or a click moved the form's focus on while the list was
    // open); the control then gets the focus-out of leaving it missed. A window hidden first
    // (closed, to be shown again for another object) ends the wait without it.
    void aguardarSaidaDoPopup();

    // A focus change that leaves (or enters) the field: not the window losing or
    // regaining activation, nor a drop-down of the control opening or closing.
    static bool isMudancaDeCampo(const QFocusEvent* e);
    // Runs a navigation action on the control; false when the key should go to the editor.
    static bool executar(QWidget* controle, TAcaoTecla acao);
    // The form a control belongs to: its window, or the MDI child (QMdiSubWindow)
    // that holds it inside a main window. Field navigation never leaves it.
    static QWidget* formulario(QWidget* controle);
    // Writes the text into the last panel of the main form's "StatusBar".
    static void escreverHint(const QString& texto);
    // Colour of a caption while the control has the focus / does not.
    static void pintarRotulo(QLabel* rotulo, bool focado);

    void posicionarRotulo();

private:
    bool ocultoExplicitamente() const;
    void acompanharPai();
    void posicionarPlaceholder();
    void atualizarEnabled();

    QWidget* fControle;
    TRecursosMc fRecursos;
    QPointer<TBoundLabel> fRotulo;
    QPointer<QLabel> fPlaceholder;
    Mc::TLabelPosition fPosicao = Mc::lpAbove;
    int fEspaco = 0;
    bool fSempreEnabled = false;
    bool fAltCad = false;
    bool fLabelDentro = false;
    std::function<bool()> fTextoVazio;
    QMetaObject::Connection fSaidaPopup;
};
