#pragma once

#include <QStringList>

#include "comum/DialogosTeste.h"
#include "EntidadesDao.h"

class QWidget;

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
    // The visible top-level window of that class, waited for (for modal windows).
    template <class J>
    J* aguardarJanela(int limiteMs = 5000)
    {
        return static_cast<J*>(aguardarJanela(J::staticMetaObject, limiteMs));
    }
    QWidget* aguardarJanela(const QMetaObject& classe, int limiteMs);

    TDialogosInstalados dialogos;
    QStringList erros;
};
