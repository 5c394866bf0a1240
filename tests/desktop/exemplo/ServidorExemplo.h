#pragma once

#include <QStringList>

#include "comum/DialogosTeste.h"
#include "EntidadesDao.h"

// A database of the test run's server with the example's tables and 1,500 orders,
// the generic windows installed, the dialogs answered by the test and every failure
// that reached the application's handler kept.
class ServidorExemplo : public ServidorDao {
protected:
    static constexpr int PEDIDOS = 1500;

    void SetUp() override;
    void TearDown() override;

    // Rows of a query on a connection of its own (what another user of the database sees).
    int contar(const QString& sql) const;

    TDialogosInstalados dialogos;
    QStringList erros;
};
