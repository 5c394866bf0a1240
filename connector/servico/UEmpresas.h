#pragma once

#include <QList>
#include <QString>

// A company registered on this computer: the account's own company (the
// establishment) or an additional one whose documents are sent as well.
struct TEmpresa {
    QString inscricao;  // CNPJ or CPF as stored in DADOS, digits only
    QString id;         // the company's id at the service
    QString hash;       // left empty when the list is built
};

using TListaEmpresas = QList<TEmpresa>;
