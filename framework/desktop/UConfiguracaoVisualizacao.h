#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QVariant>

#include "URtti.h"

class TAtributo;
class TDados;

// What an entity's own configuration may do on its registration window: the window
// hands it setters and a getter of its fields, and calls the hooks below as its values
// and states change. Every hook does nothing here; an entity's configuration is a
// subclass of TConfiguracaoCadastro found by name (BuscaClasses).
class TConfiguracaoVisualizacaoBase : public TObject {
    KESTRO_CLASSE(TConfiguracaoVisualizacaoBase)
public:
    // (attribute name, new value, class)
    using TAtribuidor = std::function<void(const QString& atributo, const QVariant& valor, const TClasse* classe)>;
    // (attribute name, property name, class) -> value
    using TObtentor = std::function<QVariant(const QString& atributo, const QString& propriedade, const TClasse* classe)>;

    TConfiguracaoVisualizacaoBase() = default;

    virtual void onEditValueChanged(const TDados* /*dadosComponente*/, const QVariant& /*oldValue*/,
                                    const QVariant& /*newValue*/) {}
    virtual void onVisibleChanged(const TAtributo* /*atributo*/, bool /*oldValue*/, bool /*newValue*/,
                                  const TClasse* /*tipoParametrizadoObjeto*/) {}
    virtual void onEnabledChanged(const TAtributo* /*atributo*/, bool /*oldValue*/, bool /*newValue*/,
                                  const TClasse* /*tipoParametrizadoObjeto*/) {}
    virtual void onReadOnlyChanged(const TAtributo* /*atributo*/, bool /*oldValue*/, bool /*newValue*/,
                                   const TClasse* /*tipoParametrizadoObjeto*/) {}
    virtual void onLabelChanged(const TAtributo* /*atributo*/, const QString& /*oldValue*/,
                                const QString& /*newValue*/, const TClasse* /*tipoParametrizadoObjeto*/) {}
    virtual void onAfterEdit() {}
    virtual void onAfterInsert() {}
    virtual void onPrepareEdition(bool /*incluindo*/) {}

    const TClasse* getTipoParametrizadoObjeto() const { return tipoParametrizadoObjeto; }
    void setTipoParametrizadoObjeto(const TClasse* classe) { tipoParametrizadoObjeto = classe; }
    void setAtribuidorVisible(TAtribuidor a) { setVisible = std::move(a); }
    void setAtribuidorEnabled(TAtribuidor a) { setEnabled = std::move(a); }
    void setAtribuidorReadOnly(TAtribuidor a) { setReadOnly = std::move(a); }
    void setAtribuidorLabel(TAtribuidor a) { setLabel = std::move(a); }
    void setObtentorPropriedade(TObtentor o) { getValor = std::move(o); }

protected:
    const TClasse* tipoParametrizadoObjeto = nullptr;
    TAtribuidor setVisible;
    TAtribuidor setEnabled;
    TAtribuidor setReadOnly;
    TAtribuidor setLabel;
    TObtentor getValor;
};

class TConfiguracaoCadastro : public TConfiguracaoVisualizacaoBase {
    KESTRO_CLASSE(TConfiguracaoCadastro)
public:
    TConfiguracaoCadastro() = default;

    // The entity's own configuration when one is registered under the name the
    // convention gives, else a plain one; its class is `tipoParametrizadoObjeto`
    // (null: TObject's).
    static std::unique_ptr<TConfiguracaoCadastro> newInstancia(const TClasse* tipoParametrizadoObjeto);
};
