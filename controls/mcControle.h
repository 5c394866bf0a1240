#pragma once

#include <utility>

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "mcComportamento.h"
#include "mcEdicao.h"

// Published vocabulary of the family. A member lists the groups it publishes
// inside its class declaration, after Q_OBJECT.
#define MC_PROPRIEDADES_ROTULO                                                          \
    Q_PROPERTY(TBoundLabel* AutoLabel READ autoLabel CONSTANT)                          \
    Q_PROPERTY(Mc::TLabelPosition AutoLabelPosition READ autoLabelPosition WRITE setAutoLabelPosition) \
    Q_PROPERTY(int AutoLabelSpacing READ autoLabelSpacing WRITE setAutoLabelSpacing)

#define MC_PROPRIEDADES_EDICAO                                                          \
    Q_PROPERTY(bool AutoLabelSempreEnabled READ autoLabelSempreEnabled WRITE setAutoLabelSempreEnabled) \
    Q_PROPERTY(bool AltCad READ altCad WRITE setAltCad)

#define MC_PROPRIEDADE_DENTRO \
    Q_PROPERTY(bool AutoLabelDentro READ autoLabelDentro WRITE setAutoLabelDentro)

// The edit value and the "Properties" object of an edit control (TEdicaoMc).
#define MC_PROPRIEDADES_VALOR                                                           \
    Q_PROPERTY(QVariant EditValue READ editValue WRITE setEditValue)                    \
    Q_PROPERTY(QObject* Properties READ properties CONSTANT)

// The typed text of the controls that show one.
#define MC_PROPRIEDADE_TEXTO Q_PROPERTY(QString Text READ texto WRITE setTexto)

// The own caption of the controls without a caption label.
#define MC_PROPRIEDADE_CAPTION Q_PROPERTY(QString Caption READ caption WRITE setCaption)

// A Qt editor with the family's shared behaviour (TComportamentoMc) wired to
// its events. The members derive from it and add their own rules.
template <class Base>
class TMcControle : public Base {
public:
    TBoundLabel* autoLabel() const { return fMc.rotulo(); }
    Mc::TLabelPosition autoLabelPosition() const { return fMc.posicao(); }
    void setAutoLabelPosition(Mc::TLabelPosition valor) { fMc.setPosicao(valor); }
    int autoLabelSpacing() const { return fMc.espaco(); }
    void setAutoLabelSpacing(int valor) { fMc.setEspaco(valor); }
    bool autoLabelSempreEnabled() const { return fMc.sempreEnabled(); }
    void setAutoLabelSempreEnabled(bool valor) { fMc.setSempreEnabled(valor); }
    bool altCad() const { return fMc.altCad(); }
    void setAltCad(bool valor) { fMc.setAltCad(valor); }
    bool autoLabelDentro() const { return fMc.labelDentro(); }
    void setAutoLabelDentro(bool valor) { fMc.setLabelDentro(valor); }
    QLabel* labelDentro() const { return fMc.placeholder(); }

protected:
    template <class... Args>
    explicit TMcControle(TRecursosMc recursos, Args&&... args)
        : Base(std::forward<Args>(args)...), fMc(this, Base::staticMetaObject.className(), recursos)
    {
    }

    bool event(QEvent* e) override
    {
        const bool tratado = Base::event(e);
        fMc.aposEvento(e);
        return tratado;
    }

    void focusInEvent(QFocusEvent* e) override
    {
        Base::focusInEvent(e);
        fMc.entrar();
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        Base::focusOutEvent(e);
        if (TComportamentoMc::isMudancaDeCampo(e)) {
            fMc.sair();
        } else if (e->reason() == Qt::PopupFocusReason) {
            fMc.aguardarSaidaDoPopup();
        }
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (!TComportamentoMc::executar(this, fMc.acaoNavegacao(e))) {
            Base::keyPressEvent(e);
        }
    }

    void keyReleaseEvent(QKeyEvent* e) override
    {
        Base::keyReleaseEvent(e);
        fMc.soltarTecla(e);
    }

    TComportamentoMc fMc;
};

// A captioned member that is an edit control: the family's behaviour plus the
// edit-control side the views use (TEdicaoMc). Leaving the field confirms what
// was typed, so the value-changed handler runs then.
template <class Base>
class TMcControleEdicao : public TMcControle<Base>, public TEdicaoMc {
public:
    QWidget* widgetEdicao() override { return this; }
    QString caption() const override
    {
        const TBoundLabel* rotulo = this->autoLabel();
        return rotulo ? rotulo->caption() : QString();
    }
    void setCaption(const QString& texto) override
    {
        if (TBoundLabel* rotulo = this->autoLabel()) {
            rotulo->setCaption(texto);
        }
    }
    QObject* properties() const { return fPropriedades; }

protected:
    template <class... Args>
    explicit TMcControleEdicao(TRecursosMc recursos, Args&&... args)
        : TMcControle<Base>(recursos, std::forward<Args>(args)...)
    {
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        TMcControle<Base>::focusOutEvent(e);
        if (TComportamentoMc::isMudancaDeCampo(e)) {
            verificarValor();
        }
    }

    // A value set by code is announced at once; one being typed waits for the field to be left.
    void valorMudouPorCodigo()
    {
        if (!this->hasFocus()) {
            verificarValor();
        }
    }

    QObject* fPropriedades = nullptr;  // made by the member, which knows its properties' class
};
