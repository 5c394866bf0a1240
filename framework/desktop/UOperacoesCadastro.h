#pragma once

#include <QString>
#include <QVariant>

class QWidget;
class TClasse;
class TConfiguracaoCadastro;

// What every registration window, generic or designed, does on the controls of one
// attribute: the control named entity name + attribute name of `classe`, its
// visibility, enabled state (its search button's too), read-only state and caption,
// and the value of one of its properties. Each change then runs the configuration's
// hook (the window passes no class to it); nothing happens for a missing control.
// Main thread only.
namespace OperacoesCadastro {

QWidget* getComponente(QWidget* formulario, const QString& nomeAtributo, const TClasse* classe);
void setVisible(QWidget* formulario, TConfiguracaoCadastro* configuracao, const QString& nomeAtributo,
                const QVariant& valor, const TClasse* classe);
void setEnabled(QWidget* formulario, TConfiguracaoCadastro* configuracao, const QString& nomeAtributo,
                const QVariant& valor, const TClasse* classe);
void setReadOnly(QWidget* formulario, TConfiguracaoCadastro* configuracao, const QString& nomeAtributo,
                 const QVariant& valor, const TClasse* classe);
void setLabel(QWidget* formulario, TConfiguracaoCadastro* configuracao, const QString& nomeAtributo,
              const QVariant& valor, const TClasse* classe);
// The property's value ("EditValue" when none is named); null without the control.
QVariant getValor(QWidget* formulario, const QString& nomeAtributo, const QString& propriedade, const TClasse* classe);

}  // namespace OperacoesCadastro
