#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "UAnotacao.h"
#include "URtti.h"
#include "UFbConsulta.h"
#include "USql.h"

// Entities of the statement tests: a single-key class with a transient field, a
// two-key class, a class whose ancestor has its own table, a class with a left join,
// joins and a member read from a joined table, a class read from a selectable
// procedure, and a class with a left join to a table of two keys.

class TProdutoSql : public TObject {
    KESTRO_CLASSE(TProdutoSql)
public:
    qint64 fId = 0;
    QString fDescricao;
    double fPreco = 0;
    bool fAtivo = false;
    QString fObservacao;
};

class TItemPedidoSql : public TObject {
    KESTRO_CLASSE(TItemPedidoSql)
public:
    qint64 fIdPedido = 0;
    qint32 fSequencia = 0;
    qint32 fQuantidade = 0;
};

// ITEM_PEDIDO with its keys declared in the other order than the table's key.
class TItemPedidoInvertidoSql : public TObject {
    KESTRO_CLASSE(TItemPedidoInvertidoSql)
public:
    qint32 fSequencia = 0;
    qint64 fIdPedido = 0;
};

class TPessoaSql : public TObject {
    KESTRO_CLASSE(TPessoaSql)
public:
    qint64 fId = 0;
    QString fNome;
};

class TClienteSql : public TPessoaSql {
    KESTRO_CLASSE(TClienteSql)
public:
    double fLimite = 0;
};

class TPedidoSql : public TObject {
    KESTRO_CLASSE(TPedidoSql)
public:
    qint64 fId = 0;
    qint64 fIdCliente = 0;
    qint64 fIdEmpresa = 0;
    QString fNomeEmpresa;
};

class TSaldoSql : public TObject {
    KESTRO_CLASSE(TSaldoSql)
public:
    qint64 fIdProduto = 0;
    double fSaldo = 0;
};

class TPedidoInvalidoSql : public TObject {
    KESTRO_CLASSE(TPedidoInvalidoSql)
public:
    qint64 fId = 0;
};

// A TSql whose catalogue is held in memory, on a connection that is never opened.
class TSqlTeste : public TSql {
public:
    void coluna(const QString& tabela, const QString& coluna, const QString& tipo, int tamanho = 0, int escala = 0);
    void chave(const QString& tabela, const QStringList& colunas) { fChaves[tabela] = colunas; }
    void ligacao(const QString& tabela, const QString& tabelaLigacao, const QString& campo, const QString& campoLigado);
    bool conectarCatalogo() override { return true; }
    int leiturasCampos = 0;

protected:
    std::vector<TInfoCampo> lerInfoCampos(const QString& tabela) override;
    QStringList lerCamposPK(const QString& tabela) override;
    std::vector<TCampoLigacao> lerCamposChaveEstrangeira(const QString& tabela, const QString& tabelaLigacao,
                                                         const QString& nomeChaveEstrangeira) override;

private:
    QHash<QString, std::vector<TInfoCampo>> fColunas;
    QHash<QString, QStringList> fChaves;
    QList<std::pair<QPair<QString, QString>, TCampoLigacao>> fLigacoes;
};

// The tables of the entities above: PRODUTO, ITEM_PEDIDO, PESSOA, CLIENTE, PEDIDO,
// EMPRESA, VENDEDOR, PAGAMENTO (which refers to PEDIDO) and LOG (no key).
void preencherCatalogo(TSqlTeste& sql);

// Hands out the catalogue of one TSql for every configuration ("PRINCIPAL" by default).
class TFornecedorSqlTeste : public IFornecedorCatalogo {
public:
    explicit TFornecedorSqlTeste(TSql* sql) : fSql(sql) {}
    QString getNomeConfiguracaoPadrao() override { return QStringLiteral("PRINCIPAL"); }
    std::shared_ptr<ICatalogo> getCatalogo(const QString&) override { return fSql->getCatalogo(); }

private:
    TSql* fSql;
};

// Entities whose tables the automatic update makes: a table name of 30 characters with
// a single key not named ID, and a class that extends a table that already exists.
class TTabelaGeradaSql : public TObject {
    KESTRO_CLASSE(TTabelaGeradaSql)
public:
    qint32 fCodigo = 0;
    QString fNome;
    double fValor = 0;
    bool fAtivo = false;
    quint16 fQuantidade = 0;
    QString fNota;
    QString fMemoria;
};

// Another table name of 30 characters that begins as the one above: its key and generator
// need names of their own.
class TTabelaGerada2Sql : public TObject {
    KESTRO_CLASSE(TTabelaGerada2Sql)
public:
    qint32 fCodigo = 0;
    QString fNome;
};

class TExtensaoSql : public TObject {
    KESTRO_CLASSE(TExtensaoSql)
public:
    qint32 fId = 0;
    QString fDescricao;
};

// The table NOTA of the server tests, without any key annotation: its keys come from the database.
class TNotaSql : public TObject {
    KESTRO_CLASSE(TNotaSql)
public:
    qint32 fId = 0;
    qint32 fIdEmpresa = 0;
};

// Automatic tables of two keys, and of a member whose type has no column type.
class TLancamentoSql : public TObject {
    KESTRO_CLASSE(TLancamentoSql)
public:
    qint32 fConta = 0;
    qint32 fNumero = 0;
    double fValor = 0;
};

class TVarianteSql : public TObject {
    KESTRO_CLASSE(TVarianteSql)
public:
    qint32 fId = 0;
    QVariant fQualquer;
};

// The table CLIENTE of the server tests with a generated key value and a blob member.
class TClienteMaxSql : public TObject {
    KESTRO_CLASSE(TClienteMaxSql)
public:
    qint32 fId = 0;
    QString fNome;
    QString fFicha;
};
