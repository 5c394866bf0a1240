#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BancoTeste.h"
#include "UBancoDados.h"
#include "URtti.h"

#include "UFbConexao.h"

// Entities of the data-access tests on the server: a single key filled by a trigger
// (ITEM_DAO, with a blob), two keys (PAR_DAO), a class whose ancestor has its own
// table and a foreign key to it (PESSOA_DAO, CLIENTE_DAO), keys numbered by the
// framework with a generator (SEQUENCIA_DAO) and without one (CONTADOR_DAO).
class TItemDao : public TObject {
    KESTRO_CLASSE(TItemDao)
public:
    qint32 fId = 0;
    QString fNome;
    qint32 fGrupo = 0;
    QString fNota;
};

class TParDao : public TObject {
    KESTRO_CLASSE(TParDao)
public:
    qint32 fA = 0;
    qint32 fB = 0;
    QString fTexto;
};

class TPessoaDao : public TObject {
    KESTRO_CLASSE(TPessoaDao)
public:
    qint32 fId = 0;
    QString fNome;
};

class TClienteDao : public TPessoaDao {
    KESTRO_CLASSE(TClienteDao)
public:
    double fLimite = 0;
};

class TSequenciaDao : public TObject {
    KESTRO_CLASSE(TSequenciaDao)
public:
    qint32 fId = 0;
    QString fNome;
};

class TContadorDao : public TObject {
    KESTRO_CLASSE(TContadorDao)
public:
    qint32 fId = 0;
    QString fNome;
};

// A database of its own on the test run's server with the tables above, the default
// configuration pointing at it, and the program folder of the tests.
class ServidorDao : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new connection to the test database, connected, owned by the caller.
    std::unique_ptr<TFbConexao> novaConexao() const;
    static void executar(TFbConexao* c, const QString& sql);
    static QVariant valor(TFbConexao* c, const QString& sql);
    // Fills ITEM_DAO with rows 1..quantidade (NOME "item N", GRUPO N mod 3).
    void preencherItens(int quantidade);

    QTemporaryDir pasta;
    std::unique_ptr<TBancoTemporario> banco;
    BancoDados::TConfiguracao* configuracao = nullptr;
    std::unique_ptr<TFbConexao> conexao;  // the test's own view of the database
};
