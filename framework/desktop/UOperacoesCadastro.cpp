/*
 * Each operation turns an attribute name and a class into one control of the window, reads the
 * control's present state, writes the new one and passes both to the configuration's hook. The
 * lookup goes through getComponente, so an absent class, attribute or control ends the operation
 * before anything is changed. The configuration may be null: the control then changes and no hook
 * runs.
 */
#include "UOperacoesCadastro.h"

#include <memory>

#include <QWidget>

#include "UAnalisadorObjeto.h"
#include "UConfiguracaoVisualizacao.h"
#include "UHelpersRegistro.h"
#include "UUtilDesktop.h"
#include "mcEdicao.h"

namespace OperacoesCadastro {

namespace {

// A null class gives a null attribute here, which is what lets getComponente accept a null
// `classe`. The setters call this again only after a control was found, so the class is not null
// by then.
const TAtributo* atributoDe(const QString& nomeAtributo, const TClasse* classe)
{
    return classe ? TAnalisador::getInstancia(classe)->getAtributo(nomeAtributo) : nullptr;
}

}  // namespace

QWidget* getComponente(QWidget* formulario, const QString& nomeAtributo, const TClasse* classe)
{
    const TAtributo* atributo = atributoDe(nomeAtributo, classe);
    if (!atributo) {
        return nullptr;
    }
    // Both parts of the name come from the metadata: an entity named "Pedido" with the attribute
    // "Numero" gives "PedidoNumero", compared without regard to case. A match that is not a widget
    // becomes null in the cast.
    return qobject_cast<QWidget*>(
        Visualizacoes::getComponente(formulario, TAnalisador::getInstancia(classe)->getNome() + atributo->getNome()));
}

void setVisible(QWidget* formulario, TConfiguracaoCadastro* configuracao, const QString& nomeAtributo,
                const QVariant& valor, const TClasse* classe)
{
    if (QWidget* controle = getComponente(formulario, nomeAtributo, classe)) {
        // Read before the write, because the hook receives the old state beside the new one.
        const bool anterior = controle->isVisible();
        controle->setVisible(valor.toBool());
        if (configuracao) {
            configuracao->onVisibleChanged(atributoDe(nomeAtributo, classe), anterior, valor.toBool(), nullptr);
        }
    }
}

void setEnabled(QWidget* formulario, TConfiguracaoCadastro* configuracao, const QString& nomeAtributo,
                const QVariant& valor, const TClasse* classe)
{
    if (QWidget* controle = getComponente(formulario, nomeAtributo, classe)) {
        const bool anterior = controle->isEnabled();
        controle->setEnabled(valor.toBool());
        // The search button is a control of its own, found by the name kept in the field's
        // binding; without a binding or a button name only the field changes.
        const std::shared_ptr<TDados> dados = THelpers::getDados(controle);
        if (dados && !dados->nomeBotaoPesquisa.isEmpty()) {
            if (auto* botao = qobject_cast<QWidget*>(Visualizacoes::getComponente(formulario, dados->nomeBotaoPesquisa))) {
                botao->setEnabled(valor.toBool());
            }
        }
        if (configuracao) {
            configuracao->onEnabledChanged(atributoDe(nomeAtributo, classe), anterior, valor.toBool(), nullptr);
        }
    }
}

void setReadOnly(QWidget* formulario, TConfiguracaoCadastro* configuracao, const QString& nomeAtributo,
                 const QVariant& valor, const TClasse* classe)
{
    // The lookup's result goes straight in, null included; when no edit comes back, nothing is set
    // and no hook runs.
    if (TEdicaoMc* edicao = Mc::edicao(getComponente(formulario, nomeAtributo, classe))) {
        const bool anterior = edicao->isReadOnly();
        edicao->setReadOnly(valor.toBool());
        if (configuracao) {
            configuracao->onReadOnlyChanged(atributoDe(nomeAtributo, classe), anterior, valor.toBool(), nullptr);
        }
    }
}

void setLabel(QWidget* formulario, TConfiguracaoCadastro* configuracao, const QString& nomeAtributo,
              const QVariant& valor, const TClasse* classe)
{
    if (TEdicaoMc* edicao = Mc::edicao(getComponente(formulario, nomeAtributo, classe))) {
        const QString anterior = edicao->caption();
        edicao->setCaption(valor.toString());
        if (configuracao) {
            configuracao->onLabelChanged(atributoDe(nomeAtributo, classe), anterior, valor.toString(), nullptr);
        }
    }
}

QVariant getValor(QWidget* formulario, const QString& nomeAtributo, const QString& propriedade, const TClasse* classe)
{
    QWidget* controle = getComponente(formulario, nomeAtributo, classe);
    if (!controle) {
        return QVariant();
    }
    const QString nome = propriedade.isEmpty() ? QStringLiteral("EditValue") : propriedade;
    // The temporary array lives until the call ends, so the pointer stays valid. A property the
    // control does not have gives an invalid QVariant, just as a missing control does.
    return controle->property(nome.toLatin1().constData());
}

}  // namespace OperacoesCadastro
