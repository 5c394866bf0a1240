#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include "mcLinhaEdicao.h"

class QCalendarWidget;
class QFrame;

// The captioned date field. A short input (the day, or day and month) is
// completed on leaving with the default month and year; what is not a date is
// reported as "Data inválida."; Up and Down open the calendar.
class TmcDateEdit : public TMcLinhaEdicao {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(int MesPadrao READ mesPadrao WRITE setMesPadrao)
    Q_PROPERTY(int AnoPadrao READ anoPadrao WRITE setAnoPadrao)
    Q_PROPERTY(bool DropDownSetas READ dropDownSetas WRITE setDropDownSetas)
    MC_PROPRIEDADE_DENTRO
    Q_PROPERTY(QDate Date READ date WRITE setDate NOTIFY dateChanged)
    MC_PROPRIEDADES_VALOR
    MC_PROPRIEDADE_TEXTO

public:
    explicit TmcDateEdit(QWidget* parent = nullptr);
    ~TmcDateEdit() override;

    // Stored as set; read normalised: month 0 as 1 and above 12 as 12, year 0 or less as 2000.
    int mesPadrao() const;
    void setMesPadrao(int valor) { fMesPadrao = valor; }
    int anoPadrao() const;
    void setAnoPadrao(int valor) { fAnoPadrao = valor; }
    bool dropDownSetas() const { return fDropDownSetas; }
    void setDropDownSetas(bool valor) { fDropDownSetas = valor; }

    // The date held; null when the field is empty. Setting it rewrites the text.
    QDate date() const { return fData; }
    void setDate(const QDate& data);
    // The text shown was typed and not yet taken (that happens on leaving the
    // field): a refresh must leave it alone.
    bool isEditando() const;

    // The date (a QDate); Null when the field is empty. Dates and date-times are taken.
    QVariant editValue() const override;
    void setEditValue(const QVariant& valor) override;
    // Writing the text reads it as a date ("" empties the field); what is no date raises.
    void setTexto(const QString& texto);
    // A read-only date edit opens no calendar.
    void setReadOnly(bool valor) override;

    bool isDropDownAberto() const;
    void abrirDropDown();
    void fecharDropDown();
    QCalendarWidget* calendario() const { return fCalendario; }

    // Completion of a short input: the date it stands for, or none when the
    // text is left to the validation (too long, not numbers, month or day out of range).
    static std::optional<QDate> completar(const QString& texto, int mes, int ano);

signals:
    void dateChanged(const QDate& data);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Completion and validation of what was typed; false when it was not a date.
    bool confirmarTexto();
    // The date held after leaving (the data-aware twin writes it to its field).
    virtual void aposConfirmar() {}

private:
    void escolherData(const QDate& data);

    int fMesPadrao = 0;
    int fAnoPadrao = 0;
    bool fDropDownSetas = true;
    QDate fData;
    QPointer<QFrame> fPopup;
    QCalendarWidget* fCalendario = nullptr;
};
