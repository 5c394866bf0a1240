#pragma once

#include <functional>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;

// An event handler of a control (the sender is the control). Handlers are
// values: a form reads the one a control has, puts its own in its place and
// calls the previous one from it.
using TNotifyEvent = std::function<void(QObject* sender)>;
Q_DECLARE_METATYPE(TNotifyEvent)

// What every edit control of the family offers to the generic views, whatever
// its class: the edit value (Null when empty), read-only, length limit, caption,
// focus and the value-changed handler. Found on any control with Mc::edicao().
class TEdicaoMc {
public:
    virtual ~TEdicaoMc() = default;

    virtual QWidget* widgetEdicao() = 0;
    // The value held; a null QVariant when the control is empty.
    virtual QVariant editValue() const = 0;
    // Shows the value; a null (or invalid) QVariant empties the control.
    virtual void setEditValue(const QVariant& valor) = 0;
    bool isNulo() const { return editValue().isNull(); }

    virtual bool isReadOnly() const = 0;
    virtual void setReadOnly(bool valor) = 0;

    // Controls that take typed text limit its length; 0 is no limit.
    virtual bool temMaxLength() const { return false; }
    virtual int maxLength() const { return 0; }
    virtual void setMaxLength(int /*tamanho*/) {}

    // The caption label's text, or the control's own caption when it has no label.
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& texto) = 0;

    // Gives the control the keyboard focus.
    void focar();

    // Called with the control as sender after its edit value changed: set by code,
    // chosen (check box, radio, list) or typed and then confirmed (leaving the field).
    TNotifyEvent onEditValueChanged() const { return fOnEditValueChanged; }
    void setOnEditValueChanged(TNotifyEvent manipulador) { fOnEditValueChanged = std::move(manipulador); }

protected:
    // Compares the value with the one last announced and, when it differs, runs
    // the handler. Every member calls it where its value may have changed.
    void verificarValor();
    // The value shown now is the one announced (at creation, before any handler).
    void aceitarValor() { fValorAnunciado = editValue(); }

private:
    TNotifyEvent fOnEditValueChanged;
    QVariant fValorAnunciado;
};

// The "Properties" of an edit control, read and written by name
// ("Properties.ReadOnly", "Properties.OnEditValueChanged").
class TPropriedadesEdicao : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(TNotifyEvent OnEditValueChanged READ onEditValueChanged WRITE setOnEditValueChanged)

public:
    TPropriedadesEdicao(TEdicaoMc& controle, QObject* parent) : QObject(parent), fControle(controle) {}

    bool readOnly() const { return fControle.isReadOnly(); }
    void setReadOnly(bool valor) { fControle.setReadOnly(valor); }
    TNotifyEvent onEditValueChanged() const { return fControle.onEditValueChanged(); }
    void setOnEditValueChanged(const TNotifyEvent& valor) { fControle.setOnEditValueChanged(valor); }

protected:
    TEdicaoMc& fControle;
};

// The properties of the controls that take typed text: also "Properties.MaxLength".
class TPropriedadesTexto : public TPropriedadesEdicao {
    Q_OBJECT
    Q_PROPERTY(int MaxLength READ maxLength WRITE setMaxLength)

public:
    using TPropriedadesEdicao::TPropriedadesEdicao;

    int maxLength() const { return fControle.maxLength(); }
    void setMaxLength(int valor) { fControle.setMaxLength(valor); }
};

namespace Mc {

// The edit-control side of a widget; null for a widget that is no edit control.
TEdicaoMc* edicao(QObject* objeto);

// Both null, or equal values: the same edit value.
bool mesmoValor(const QVariant& a, const QVariant& b);

// A whole length limit for QLineEdit: 0 (no limit) and negatives become Qt's maximum.
int limiteTexto(int tamanho);
// QLineEdit's maximum as the "no limit" 0.
int tamanhoDoLimite(int limite);

}  // namespace Mc
