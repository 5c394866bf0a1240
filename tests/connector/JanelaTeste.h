#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "comum/Espera.h"

class ServicoSimulado;

// What the main window's tests share: a program folder of their own and the
// stand-in service scripted for a bound account.
namespace JanelaTeste {

// A fresh program folder ("Kestro Connect" in a temporary folder) as the current
// PastaPrograma, with the session's autostart folder inside the temporary
// folder too; restores both when destroyed.
class TPasta {
public:
    explicit TPasta(const QString& nomeExecutavel = QStringLiteral("KestroConnect_ab12cd"));
    ~TPasta();
    QString caminho() const { return fPasta; }
    QString arquivo(const QString& nome) const;
    QString raiz() const { return fRaiz.path(); }

private:
    QTemporaryDir fRaiz;
    QString fPasta;
    QByteArray fConfigAnterior;
};

// The company of the account (fixture documents are issued by it) and the office.
inline constexpr const char* INSCRICAO_EMPRESA = "11222333000181";
inline constexpr const char* INSCRICAO_ESCRITORIO = "99888777000166";
inline constexpr const char* ID_EMPRESA = "77";

// The answer of operation 1 for a bound account.
QString respostaVinculo(const QString& hash);
// Scripts the stand-in for a bound account that may send: operations 1, 3, 4,
// 10, 11 and 12, and puts the database file and a version list naming
// `versao` (so nothing is installed) on its download server.
void roteirizarConta(ServicoSimulado& servico, const QString& hash, const QString& versao);
// The account row of a database file: its HASH, or empty when there is none.
QString hashDaConta(const QString& arquivoBanco);
// Rows of a table of a database file whose column DESCRICAO starts with `prefixo`
// (empty: every row); -1 when the file cannot be read.
int contarLinhas(const QString& arquivoBanco, const QString& tabela, const QString& prefixo = {});

// The tests' one wait for a condition (tests/comum/Espera.h).
using Espera::aguardarAte;

}  // namespace JanelaTeste
