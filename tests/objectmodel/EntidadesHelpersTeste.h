#pragma once

#include <atomic>

#include <QString>
#include <QVariant>

#include "EntidadesTeste.h"
#include "UAnotacao.h"
#include "UConjunto.h"
#include "URtti.h"

// Entities of the object-helper and collection tests: an order with two levels
// of inheritance, an object member, a list member, an enumeration with titles,
// a set, overloaded methods, class methods and a setter that counts its calls; its items; a product
// for the search text; a member whose conditional class cannot hold it.

enum class TCorTeste { ctAzulClaro, ctVerdeEscuro };
KESTRO_ENUMERACAO(TCorTeste)
KESTRO_CONJUNTO(TCorTeste)

class TItemPedidoTeste : public TObject {
    KESTRO_CLASSE(TItemPedidoTeste)
public:
    TItemPedidoTeste() = default;
    TItemPedidoTeste(qint64 id, const QString& descricao, bool principal = false)
        : fId(id), fDescricao(descricao), fPrincipal(principal)
    {}
    ~TItemPedidoTeste() override { ++destruidos; }
    qint64 fId = 0;
    QString fDescricao;
    bool fPrincipal = false;
    static inline std::atomic<int> destruidos{0};
};

class TPedidoBaseTeste : public TObject {
    KESTRO_CLASSE(TPedidoBaseTeste)
public:
    qint32 getNumero() const { return fNumero; }
    void setNumero(qint32 n) { fNumero = n; }
    QString calcular(qint32 v) const { return QStringLiteral("inteiro:%1").arg(v); }
    QString calcular(const QString& v) const { return QStringLiteral("texto:") + v; }
    qint32 somar(qint32 a, qint32 b) const { return a + b; }
    double dobrar(double v) const { return v * 2; }
    // class methods: called with no object
    static QString getTabela() { return QStringLiteral("PEDIDO"); }
    static qint32 multiplicar(qint32 a, qint32 b) { return a * b; }

    qint64 fId = 0;
    qint32 fNumero = 0;
    QString fObservacao;
    TDate fData;
    Currency fValor;
    bool fAtivo = false;
    QVariant fExtra;
    TSituacaoTeste fSituacao = TSituacaoTeste::stAtiva;
    TConjunto<TCorTeste> fCores;
};

class TPedidoTeste : public TPedidoBaseTeste {
    KESTRO_CLASSE(TPedidoTeste)
public:
    TPedidoTeste() = default;
    // The named constructor keeps its argument; the origin is no attribute.
    explicit TPedidoTeste(qint64 id) : fOrigem(QStringLiteral("Create")) { fId = id; }
    explicit TPedidoTeste(TEmpresaTeste* cliente) : fCliente(cliente) {}
    const QString& getDescricao() const { return fDescricao; }
    void setDescricao(const QString& d)
    {
        ++chamadasSetDescricao;
        fDescricao = d;
    }
    TEmpresaTeste* getCliente() const { return fCliente; }
    void setCliente(TEmpresaTeste* c) { fCliente = c; }

    QString fDescricao;
    TEmpresaTeste* fCliente = nullptr;
    TList<TItemPedidoTeste*>* fItens = nullptr;
    QString fOrigem;
    int chamadasSetDescricao = 0;
};

class TPedidoUrgenteTeste : public TPedidoTeste {
    KESTRO_CLASSE(TPedidoUrgenteTeste)
public:
    TDateTime fPrazo;
};

class TProdutoTeste : public TObject {
    KESTRO_CLASSE(TProdutoTeste)
public:
    qint64 fId = 0;
    QString fNome;
    bool fAtivo = false;
    QString fMarca;
    TEmpresaTeste* fFornecedor = nullptr;
};

// Its member holds a company but names a person as the conditional class.
class TContratoTeste : public TObject {
    KESTRO_CLASSE(TContratoTeste)
public:
    qint64 fId = 0;
    TEmpresaTeste* fContratante = nullptr;
};
