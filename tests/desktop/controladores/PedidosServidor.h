#pragma once

#include <QString>

#include "EntidadesDao.h"
#include "URtti.h"

// An order with two kinds of detail (items and instalments), each detail linked to its
// order by ID_PEDIDO with a foreign key, for the controllers' tests on the server.
class TPedidoSrv : public TObject {
    KESTRO_CLASSE(TPedidoSrv)
public:
    qint32 fId = 0;
    qint32 fSituacao = 0;
    QString fCliente;  // required
};
class TItemPedidoSrv : public TObject {
    KESTRO_CLASSE(TItemPedidoSrv)
public:
    qint32 fId = 0;
    qint32 fPedido = 0;
    QString fDescricao;
};
class TParcelaPedidoSrv : public TObject {
    KESTRO_CLASSE(TParcelaPedidoSrv)
public:
    qint32 fId = 0;
    qint32 fPedido = 0;
    double fValor = 0;
};

// The test database of ServidorDao with the empty tables PEDIDO_SRV, ITEM_PEDIDO_SRV
// (constraint FK_ITEM_PEDIDO_SRV) and PARCELA_PEDIDO_SRV (FK_PARCELA_PEDIDO_SRV).
class PedidosServidor : public ServidorDao {
protected:
    void SetUp() override;
    // Rows of a table that meet the condition, read after committing the test's own connection.
    int contar(const char* tabela, const QString& condicao = QStringLiteral("1 = 1"));
};

// A customer whose city is a reference to another entity, with captions for the windows.
class TCidadeSrv : public TObject {
    KESTRO_CLASSE(TCidadeSrv)
public:
    TCidadeSrv() { ++vivas; }
    TCidadeSrv(const TCidadeSrv& outra) : TObject(outra), fId(outra.fId), fNome(outra.fNome) { ++vivas; }
    TCidadeSrv& operator=(const TCidadeSrv&) = default;
    ~TCidadeSrv() override { --vivas; }

    qint32 fId = 0;
    QString fNome;
    // The cities alive now: the tests see who frees the ones made for listed rows.
    static inline int vivas = 0;
};
class TClienteSrv : public TObject {
    KESTRO_CLASSE(TClienteSrv)
public:
    qint32 fId = 0;
    TCidadeSrv* fCidade = nullptr;
};

// The test database of ServidorDao with CIDADE_SRV holding 1 'Santos' and 2 'Campinas' and an
// empty CLIENTE_SRV; the sessions' cached lists are released after each test.
class CidadesServidor : public ServidorDao {
protected:
    void SetUp() override;
    void TearDown() override;
};
