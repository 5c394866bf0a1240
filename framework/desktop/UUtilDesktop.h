#pragma once

#include <functional>
#include <memory>

#include <QMetaObject>
#include <QSize>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QObject;
class QWidget;
class TDados;

// The small form services the generic windows share: the wait window with the
// hourglass cursor, 16-pixel button icons, centring, opening a form as a reusable
// MDI child or modally, default month and year of date controls, finding a control
// by name or by binding data, per-form values in the context's INI file, and the
// required-field test. Main thread only.
namespace Visualizacoes {

// Shows the one wait window (made on first call; with `abrirNoMainForm` kept over the
// main form); a later call changes its text only when `SobrescreverAnterior`. Then lets the
// events through once: the user's input reaches only the wait window and the modal windows
// opened since the wait began (TBloqueioEntrada). Called from inside a wait's events (a window
// opened during it, a timer), it begins a wait of its own within that one.
void criaAguardando(const QString& ATexto = QStringLiteral("Aguarde por favor..."), bool SobrescreverAnterior = true,
                    bool abrirNoMainForm = false);
// Closes and frees the wait window; the cursor returns to the default. The end of a wait
// begun inside another one leaves the window up until the outer wait ends.
void destroiAguardando();

// One wait of the wait window, owned by the work that waits: begun as criaAguardando begins one,
// ended exactly once, by `encerrar` or else when it goes out of scope (a failure too). Its end
// ends only the wait it began: asked for inside a wait open at the same depth (the work of that
// wait), it goes on under that one and ends nothing; a wait that has already ended is never
// ended again, so no outer wait is ever ended in its place.
class TEspera {
public:
    explicit TEspera(const QString& texto = QStringLiteral("Aguarde por favor..."), bool sobrescreverAnterior = true,
                     bool abrirNoMainForm = false);
    ~TEspera();
    TEspera(const TEspera&) = delete;
    TEspera& operator=(const TEspera&) = delete;

    void encerrar();

private:
    // the wait begun (TBloqueioEntrada's number); 0: none, or ended
    quint64 fNivel = 0;
};

// The 16-pixel icon of that number of the shared image lists on the button.
void definirIcone16(int indiceIcone, QAbstractButton* botao);

// Centres a form on the screen, on its parent (nil: the main form) or in the main
// form's MDI area, every division by 2 cut toward zero; a maximised form stays.
void centralizar(QWidget* formulario, QWidget* formularioPai = nullptr);
// The same with the screen's size given.
void centralizar(QWidget* formulario, QWidget* formularioPai, const QSize& tela);

// Opens a form of a class: an MDI child of the class already open in `mainForm` is
// brought back (restored when minimised), modal or not; else a new one is made by `criar`
// with `mainForm` as owner, an MDI child unless `modal`. Then centred and its date controls
// given the default month and year. A new modal form is shown until it closes, then freed
// (the answer is then null); any other form is shown, brought to the front and answered
// (an open MDI child asked for modally too: it is the user's open window, which cannot
// run modally inside the MDI area and must not be freed under them).
QWidget* abrirFormulario(const QMetaObject& classeForm, const std::function<QWidget*(QWidget* dono)>& criar,
                         QWidget* mainForm, bool modal = false, int mesPadrao = 0, int anoPadrao = 0);
template <class F>
F* abrirFormulario(QWidget* mainForm, bool modal = false, int mesPadrao = 0, int anoPadrao = 0)
{
    return static_cast<F*>(abrirFormulario(
        F::staticMetaObject, [](QWidget* dono) -> QWidget* { return new F(dono); }, mainForm, modal, mesPadrao,
        anoPadrao));
}

// Shows the form modally and returns when the program hides or closes it, or it is destroyed;
// minimised by the window system it is still open.
void exibirModal(QWidget* formulario);

// 0 is the current month or year; every component of the form that has the
// properties "MesPadrao" and "AnoPadrao" gets them (the others are passed over).
void configuraComponenteData(QWidget* formulario, int mesPadrao, int anoPadrao);

// The form's component of that name (case ignored); null when none.
QObject* getComponente(QWidget* formulario, const QString& nomeComponente);
// The first edit control of the form, in creation order, whose binding data equals
// `dados` (TDados equality: what it shows); controls without binding data are passed
// over; null when none, or when `dados` names no class.
QWidget* getComponente(QWidget* formulario, const TDados* dados);

// The main context's settings file ("Sessao/<application title>.ini" in the program's folder).
QString getArquivoIni();
// Per-form values: section = the program's full path followed by the form's name,
// key = the field. The kind follows the value: null as an empty string, text,
// integer, decimal (decimal comma), Boolean ("1"/"0"), date or time (Brazilian
// date and time). Other kinds are neither written nor read (null answered).
void gravaValor(const QString& nomeFormulario, const QString& nomeCampo, const QVariant& valor);
QVariant buscaValor(const QString& nomeFormulario, const QString& nomeCampo, const QVariant& valorPadrao);

// Required tests. A missing value focuses the control, warns 'O Campo "<title>"
// precisa ser informado.' and ends with the silent abort (EAbort). A test that
// fails for another reason is raised: it never lets the field pass.
void validarCampo(QWidget* componente);
void validarCampoNumerico(QWidget* componente, bool permiteZero);
void validarCampo(QWidget* componente, bool campoNumerico, bool permiteZero);

}  // namespace Visualizacoes
