/*
 * Holds a date and keeps the line's text in step with it, while typed text waits until the field
 * is left. On leaving, confirmarTexto tries the short-input completion, then blank, then a full
 * date, and puts the held date back if all fail; aposConfirmar then lets a derived class act on
 * the result. Typing, the calendar and the setters all end in setDate, the one place that changes
 * fData and emits dateChanged. The calendar lives in a popup whose focus changes do not count as
 * leaving the field.
 */
#include "mcDateEdit.h"

#include <optional>

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "UDialogos.h"
#include "UExcecoes.h"
#include "UFormatosBR.h"

namespace {

constexpr QChar SEPARADOR_DATA = QLatin1Char('/');
constexpr int ANO_SEM_PADRAO = 2000;

// A whole decimal number, blanks around it allowed.
std::optional<int> inteiro(const QString& texto)
{
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(valor) : std::nullopt;
}

}  // namespace

TmcDateEdit::TmcDateEdit(QWidget* parent) : TMcLinhaEdicao(parent)
{
    fPropriedades = new TPropriedadesTexto(*this, this);
    // While the field has the focus this does nothing, so the announcement waits for the field to
    // be left or for an explicit verificarValor.
    connect(this, &TmcDateEdit::dateChanged, this, [this] { valorMudouPorCodigo(); });
    fMc.setTextoVazio([this] { return text().isEmpty(); });
    connect(this, &QLineEdit::textChanged, this, [this] { fMc.atualizarPlaceholder(); });

    fPopup = new QFrame(this, Qt::Popup);
    fPopup->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QVBoxLayout(fPopup);
    layout->setContentsMargins(1, 1, 1, 1);
    fCalendario = new QCalendarWidget(fPopup);
    fCalendario->setGridVisible(true);
    layout->addWidget(fCalendario);
    // Both signals are needed: clicked reports the mouse, activated also the Enter key. If one
    // choice raises both, the second setDate finds the same date and emits nothing.
    connect(fCalendario, &QCalendarWidget::activated, this, &TmcDateEdit::escolherData);
    connect(fCalendario, &QCalendarWidget::clicked, this, &TmcDateEdit::escolherData);

    QAction* botao = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(botao, &QAction::triggered, this, [this] { isDropDownAberto() ? fecharDropDown() : abrirDropDown(); });
}

TmcDateEdit::~TmcDateEdit() = default;

int TmcDateEdit::mesPadrao() const
{
    if (fMesPadrao <= 0) {
        return 1;
    }
    return fMesPadrao > 12 ? 12 : fMesPadrao;
}

int TmcDateEdit::anoPadrao() const
{
    return fAnoPadrao > 0 ? fAnoPadrao : ANO_SEM_PADRAO;
}

void TmcDateEdit::setDate(const QDate& data)
{
    // Any invalid date is reduced to the null one, so two invalid values never count as a change.
    // fData is stored before the text is written, so that slots of textChanged already see the new
    // date.
    const QDate nova = data.isValid() ? data : QDate();
    const bool mudou = nova != fData;
    fData = nova;
    // the same text is not written again: that would move the cursor and drop a selection
    if (const QString texto = FormatosBR::data(fData); text() != texto) {
        setText(texto);
    }
    if (mudou) {
        emit dateChanged(fData);
    }
}

bool TmcDateEdit::isEditando() const
{
    return text() != FormatosBR::data(fData);
}

QVariant TmcDateEdit::editValue() const
{
    return fData.isValid() ? QVariant(fData) : QVariant();
}

void TmcDateEdit::setEditValue(const QVariant& valor)
{
    QDate data;
    if (!valor.isNull() && valor.isValid()) {
        // A date-time loses its time of day. A string that toDate cannot read gets a second try in
        // the Brazilian format; if that fails too, the field is emptied, whereas setTexto raises.
        data = valor.typeId() == QMetaType::QDateTime ? valor.toDateTime().date() : valor.toDate();
        if (!data.isValid() && valor.typeId() == QMetaType::QString) {
            data = FormatosBR::paraData(valor.toString()).value_or(QDate());
        }
    }
    setDate(data);
    verificarValor();
}

void TmcDateEdit::setTexto(const QString& texto)
{
    if (texto.trimmed().isEmpty()) {
        setDate(QDate());
    } else if (const auto data = FormatosBR::paraData(texto)) {
        setDate(*data);
    } else {
        throw ETiposIncompativeis(QStringLiteral("Data inválida."));
    }
    verificarValor();
}

void TmcDateEdit::setReadOnly(bool valor)
{
    QLineEdit::setReadOnly(valor);
    // abrirDropDown checks the read-only state only on opening, so a calendar already open has to
    // be closed here.
    if (valor) {
        fecharDropDown();
    }
}

std::optional<QDate> TmcDateEdit::completar(const QString& texto, int mes, int ano)
{
    const QString u = texto.trimmed();
    // Six characters hold at most a form like "15/3/7" or "1/2/24"; longer text such as
    // "15/03/2024" is left to the full date parser.
    if (u.isEmpty() || u.size() > 6) {
        return std::nullopt;
    }
    std::optional<int> dia;
    std::optional<int> mesLido = mes;
    std::optional<int> anoLido = ano;
    const qsizetype p = texto.indexOf(SEPARADOR_DATA);
    if (p < 0) {
        dia = inteiro(texto);
    } else {
        dia = inteiro(texto.left(p));
        const QString r = texto.mid(p + 1, u.size());
        const qsizetype p2 = r.indexOf(SEPARADOR_DATA);
        if (p2 < 0) {
            // A separator with nothing after it keeps the default: "15/" takes the default month
            // and year, "15/3/" only the year.
            if (!r.trimmed().isEmpty()) {
                mesLido = inteiro(r);
            }
        } else {
            mesLido = inteiro(r.left(p2));
            // a year typed with the date is kept; only a missing one comes from the default
            const QString y = r.mid(p2 + 1).trimmed();
            if (!y.isEmpty()) {
                // One or two digits count from 2000, so "15/3/7" gives 2007 and "1/2/99" gives
                // 2099.
                anoLido = inteiro(y);
                if (anoLido && y.size() <= 2) {
                    *anoLido += ANO_SEM_PADRAO;
                }
            }
        }
    }
    if (!dia || !mesLido || !anoLido) {
        return std::nullopt;
    }
    // numbers out of range are not dates: they go to the validation, never wrapped around
    if (*mesLido < 1 || *mesLido > 12 || *dia < 0 || *dia > 31 || *anoLido < 1) {
        return std::nullopt;
    }
    // Needs the month and year checked above, because an invalid QDate reports zero days. The day
    // is then fitted to the month: "31/2" with default year 2023 becomes 28/02/2023, and day 0
    // becomes 1.
    const int diasNoMes = QDate(*anoLido, *mesLido, 1).daysInMonth();
    const int d = *dia == 0 ? 1 : (*dia > diasNoMes ? diasNoMes : *dia);
    return QDate(*anoLido, *mesLido, d);
}

// setDate rewrites the text even when the date is unchanged, so a typed "5" is shown in full. The
// delayed warning is tied to this object and is dropped if the field is destroyed first.
bool TmcDateEdit::confirmarTexto()
{
    if (const auto completa = completar(text(), mesPadrao(), anoPadrao())) {
        setDate(*completa);
        return true;
    }
    if (text().trimmed().isEmpty()) {
        setDate(QDate());
        return true;
    }
    if (const auto data = FormatosBR::paraData(text())) {
        setDate(*data);
        return true;
    }
    // the text shown is the date held, never the rejected input
    setText(FormatosBR::data(fData));
    // told once the focus has moved on: a modal box in the middle of a focus
    // change (a click on another field, say) would swallow that click
    QTimer::singleShot(0, this, [] { Dialogos::aviso(QStringLiteral("Data inválida.")); });
    return false;
}

void TmcDateEdit::focusOutEvent(QFocusEvent* e)
{
    // The order matters: aposConfirmar needs the date already settled, and the base class's
    // handling comes last so that it sees the final value. After rejected input aposConfirmar
    // still runs, with the date held before.
    if (TComportamentoMc::isMudancaDeCampo(e)) {
        confirmarTexto();
        aposConfirmar();
    }
    TMcLinhaEdicao::focusOutEvent(e);
}

void TmcDateEdit::keyPressEvent(QKeyEvent* e)
{
    const TAcaoTecla acao = fMc.acaoDropDown(e, isDropDownAberto(), fDropDownSetas);
    if (acao == TAcaoTecla::AbrirDropDown) {
        abrirDropDown();
        return;
    }
    // Keys not used for navigation go straight to QLineEdit, past the base class's own key
    // handling, so the choice made by acaoDropDown is the only one applied.
    if (!TComportamentoMc::executar(this, acao)) {
        QLineEdit::keyPressEvent(e);
    }
}

bool TmcDateEdit::isDropDownAberto() const
{
    return fPopup && fPopup->isVisible();
}

void TmcDateEdit::abrirDropDown()
{
    if (!fPopup || isDropDownAberto() || isReadOnly()) {
        return;
    }
    const auto digitada = FormatosBR::paraData(text());
    // The calendar starts at the typed date if it can be read, otherwise at the date held,
    // otherwise at today. Typed text is not taken into fData by opening.
    fCalendario->setSelectedDate(digitada ? *digitada : (fData.isValid() ? fData : QDate::currentDate()));
    fPopup->adjustSize();
    fPopup->move(mapToGlobal(QPoint(0, height())));
    fPopup->show();
    // The popup reason keeps focusOutEvent from confirming the text while the user is still
    // choosing.
    fCalendario->setFocus(Qt::PopupFocusReason);
}

void TmcDateEdit::fecharDropDown()
{
    if (fPopup) {
        fPopup->hide();
    }
}

// The popup is hidden before the focus returns to the line. setDate replaces whatever was typed,
// even if the chosen date equals the one held.
void TmcDateEdit::escolherData(const QDate& data)
{
    fecharDropDown();
    setDate(data);
    setFocus(Qt::PopupFocusReason);
    // a date chosen in the calendar is the field's value at once
    verificarValor();
}
