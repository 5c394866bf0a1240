/*
 * Sets up the example's test environment on top of the base fixture: schema and rows first, then
 * the classes found by name and the desktop unit, and last a handler that keeps the messages of
 * failures in erros.
 */
#include "ServidorExemplo.h"

#include <QApplication>
#include <QWidget>

#include "EntidadesExemplo.h"
#include "ServicoPedidoExemplo.h"
#include "UExcecoes.h"
#include "UHelpers.h"
#include "URegistroDesktop.h"
#include "USessao.h"

void ServidorExemplo::SetUp()
{
    ServidorDao::SetUp();
    // A fatal failure or a skip in the base only returns from its own SetUp, so without this check
    // the schema would be created on a connection that may not exist.
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    Exemplo::criarEsquema(conexao.get());
    Exemplo::preencher(conexao.get(), PEDIDOS);
    Exemplo::registrarClasses();
    // what the desktop unit does at a program's start: icons and the fallback windows
    inicializarUnidadeDesktop();
    TObjectHelper::setTratadorErro([this](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const EAbort&) {
            // the silent abort: the user was told already
        } catch (const EMensagem& m) {
            erros << m.mensagem();
        } catch (const std::exception& x) {
            erros << QString::fromUtf8(x.what());
        }
    });
}

void ServidorExemplo::TearDown()
{
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        janela->hide();
    }
    // The handler captured this fixture, so it must go before the fixture does.
    TObjectHelper::setTratadorErro(nullptr);
    finalizarUnidadeDesktop();
    TSessao::liberarInstancias();
    ServidorDao::TearDown();
}

int ServidorExemplo::contar(const QString& sql) const
{
    auto outra = novaConexao();
    return valor(outra.get(), sql).toInt();
}
