/*
 * Creates and removes throwaway Firebird databases, either on the server named by environment
 * variables or as a file opened by the in-process engine. TBancoTemporario creates its database
 * when built and drops it when destroyed, and novaConexao() hands out unopened connections to it,
 * which the caller must connect. Removal is best effort, so a database still in use does not turn
 * into a second failure.
 */
#include "BancoTeste.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "comum/Espera.h"

namespace BancoTeste {

bool servidorDisponivel()
{
    return !qEnvironmentVariableIsEmpty("KESTRO_FB_SERVIDOR") && !qEnvironmentVariableIsEmpty("KESTRO_FB_SENHA") &&
           !qEnvironmentVariableIsEmpty("KESTRO_FB_PASTA");
}

QString servidor()
{
    return qEnvironmentVariable("KESTRO_FB_SERVIDOR");
}

QString senha()
{
    return qEnvironmentVariable("KESTRO_FB_SENHA");
}

QString novoCaminhoServidor(const QString& prefixo)
{
    // The random part keeps tests that run at the same time from meeting in one file.
    return qEnvironmentVariable("KESTRO_FB_PASTA") + QLatin1Char('/') + prefixo + QLatin1Char('_') +
           QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
}

QString criarBancoServidor(const QString& arquivo)
{
    // A folder of its own lets the file keep the exact name asked for. It is made from this
    // process, so the path must mean the same place here and to the server.
    const QString pasta = qEnvironmentVariable("KESTRO_FB_PASTA") + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(pasta);
    const QString caminho = pasta + QLatin1Char('/') + arquivo;
    TFbConexao c;
    c.setServidor(servidor());
    c.setBanco(caminho);
    c.setUsuario(QStringLiteral("SYSDBA"));
    c.setSenha(senha());
    c.criarBanco();
    c.desconectar();
    return caminho;
}

void removerBancoServidor(const QString& caminho)
{
    TFbConexao c;
    c.setServidor(servidor());
    c.setBanco(caminho);
    c.setUsuario(QStringLiteral("SYSDBA"));
    c.setSenha(senha());
    try {
        c.conectar();
        c.removerBanco();
    } catch (const std::exception&) {
        // a failed test may leave it attached
    }
    // rmdir() removes only an empty folder, so a database that could not be dropped keeps its
    // folder.
    QDir().rmdir(QFileInfo(caminho).path());
}

}  // namespace BancoTeste

namespace {

// The in-process engine keeps its lock files apart from those of a server of the machine
// (whose folder another user may own); read when the engine first starts.
void separarTravasDoMotor()
{
    // The static runs this once per process, and a FIREBIRD_LOCK already set is respected. The
    // user id in the path keeps users of one machine apart.
    static const bool feito = [] {
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
            const QString pasta = QDir::tempPath() + QStringLiteral("/kestro-firebird-%1").arg(::getuid());
            QDir().mkpath(pasta);
            qputenv("FIREBIRD_LOCK", pasta.toUtf8());
        }
        return true;
    }();
    Q_UNUSED(feito);
}

}  // namespace

TBancoTemporario::TBancoTemporario(TLocal local)
{
    // Must come before the first connection, since the engine reads the variable when it starts.
    separarTravasDoMotor();
    if (local == TLocal::Servidor) {
        fServidor = BancoTeste::servidor();
        fSenha = BancoTeste::senha();
        fCaminho = BancoTeste::novoCaminhoServidor(QStringLiteral("teste"));
    } else {
        fCaminho = fPasta.filePath(QStringLiteral("teste.fdb"));
    }
    auto conexao = novaConexao();
    conexao->criarBanco();
    conexao->desconectar();
}

TBancoTemporario::~TBancoTemporario()
{
    // An exception leaving a destructor would end the whole test program.
    try {
        auto conexao = novaConexao();
        conexao->conectar();
        conexao->removerBanco();
    } catch (...) {
        // a test that failed half-way may leave it attached; the folder goes anyway
    }
}

std::unique_ptr<TFbConexao> TBancoTemporario::novaConexao() const
{
    auto conexao = std::make_unique<TFbConexao>();
    conexao->setServidor(fServidor);
    conexao->setBanco(fCaminho);
    conexao->setUsuario(QStringLiteral("SYSDBA"));
    conexao->setSenha(fSenha);
    return conexao;
}

bool TBancoTemporario::aguardarInstrucaoEmEspera(const QString& trecho, const std::function<bool()>& desistir) const
{
    int vistas = 0;
    Espera::aguardarAte([&] {
        // Giving up only ends the wait: the result still depends on vistas, so it is false unless
        // two sightings were already made.
        if (desistir && desistir()) {
            return true;
        }
        // each look is a snapshot of its own
        auto monitor = novaConexao();
        monitor->conectar();
        TFbConsulta m(monitor.get());
        m.setSql(QStringLiteral("select count(*) as N from MON$STATEMENTS where MON$STATE = 1 and "
                                "MON$ATTACHMENT_ID <> current_connection and MON$SQL_TEXT containing :TRECHO"));
        m.setParametro(QStringLiteral("TRECHO"), trecho);
        m.abrir();
        // Two looks in a row must find the statement running, which tells one that is held up from
        // one just passing. A miss starts again: found, missed, found gives 1, 0, 1, and one more
        // sighting is needed.
        vistas = m.getInteiro(QStringLiteral("N")) > 0 ? vistas + 1 : 0;
        return vistas >= 2;
    });
    return vistas >= 2;
}
