/*
 * Checks how BancoDados finds, builds, saves and copies database configurations, and how it
 * manages connections. The first fixture works on BancoDados.ini and the program's INI in a
 * temporary folder, without a server. Configurations stay loaded until finalizar(), so tests call
 * it when the next lookup has to read the file or the arguments again. The second fixture saves a
 * server database as the chosen configuration and uses it to check registered connections,
 * retained transactions, context variables and read-only queries.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BancoTeste.h"
#include "UAplicacao.h"
#include "UArquivoIni.h"
#include "UBancoDados.h"
#include "UConsulta.h"
#include "UEmbaralhamento.h"
#include "UExcecoes.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "comum/Ambiente.h"

namespace {

using TConfiguracao = BancoDados::TConfiguracao;

class BancoDadosTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid temporary folder the paths below would fall elsewhere, so SetUp stops
        // here.
        ASSERT_TRUE(pasta.isValid());
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
        Aplicacao::definirArgumentos({QStringLiteral("KestroConnect")});
        BancoDados::finalizar();
        // This is the password that the default configuration reports in the tests below.
        Instalacao::gravar(Instalacao::BANCO_SENHA, QStringLiteral("segredo"));
    }
    // State loaded from the temporary folder is dropped before the arguments and the folder are
    // restored, so that nothing of this test is left for the next one.
    void TearDown() override
    {
        BancoDados::finalizar();
        Aplicacao::restaurarArgumentos();
        PastaPrograma::restaurar();
    }
    QString arquivo(const QString& nome) const { return pasta.filePath(nome); }
    // Replaces the whole file. The QFile closes it on return, so the bytes are written before
    // BancoDados reads them. A failed ASSERT leaves only this helper, not the calling test.
    void escrever(const QString& nome, const QByteArray& conteudo)
    {
        QFile f(arquivo(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }
    // A file that cannot be opened reads as empty, so a check that some text is absent also passes
    // when the file does not exist.
    QByteArray ler(const QString& nome) const
    {
        QFile f(arquivo(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The pattern needs at least one character between BancoDados and .ini, so the copies are
    // listed but BancoDados.ini itself is not.
    QStringList copias() const
    {
        return QDir(pasta.path()).entryList({QStringLiteral("BancoDados?*.ini")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir pasta;
};

TEST_F(BancoDadosTeste, SemArquivoAConfiguracaoPadrao)
{
    TConfiguracao* c = BancoDados::getConfiguracao();
    ASSERT_NE(c, nullptr);
    const QString caminho = pasta.path() + QStringLiteral("/Banco/CONTABIL.FDB");
    EXPECT_TRUE(c->isPadrao());
    EXPECT_EQ(c->getTipo(), QStringLiteral("InterBase"));
    EXPECT_EQ(c->getServidor(), QStringLiteral("localhost/26350"));
    EXPECT_EQ(c->getServidorFormatado(), QStringLiteral("localhost/26350"));
    // For this type the port stays inside the server text and getPorta() is 0; the MySQL cases
    // further down split the two.
    EXPECT_EQ(c->getPorta(), 0);
    EXPECT_EQ(c->getCaminho(), caminho);
    EXPECT_TRUE(c->isCaminhoPadrao());
    EXPECT_EQ(c->getDiretorio(), pasta.path() + QStringLiteral("/Banco/"));
    EXPECT_EQ(c->getUsuario(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(c->getSenha(), QStringLiteral("segredo"));
    EXPECT_EQ(c->getVersao(), QStringLiteral("3.0.11_64-bit"));
    const auto opcoes = c->getOpcoes();
    ASSERT_EQ(opcoes.size(), 5);
    EXPECT_EQ(opcoes[0], qMakePair(QStringLiteral("InterBase.CharLength"), QStringLiteral("1")));
    EXPECT_EQ(opcoes[1], qMakePair(QStringLiteral("InterBase.Charset"), QStringLiteral("WIN1252")));
    EXPECT_EQ(opcoes[2], qMakePair(QStringLiteral("InterBase.SQLDialect"), QStringLiteral("3")));
    EXPECT_EQ(opcoes[3].first, QStringLiteral("InterBase.ClientLibrary"));
    EXPECT_EQ(opcoes[4], qMakePair(QStringLiteral("InterBase.ForceUnloadClientLibrary"), QStringLiteral("True")));
    // the information texts, byte for byte
    EXPECT_EQ(c->getInformacaoReduzida(), QStringLiteral("localhost/26350:") + caminho);
    // The lines are separated by a lone carriage return, without a line feed.
    EXPECT_EQ(c->getInformacao(), QStringLiteral("Servidor/Porta: localhost/26350\rBanco de Dados: ") + caminho);
    // the same default configuration for the same database, another for another
    EXPECT_EQ(BancoDados::getConfiguracao(QStringLiteral("Nenhuma")), c);
    EXPECT_NE(BancoDados::getConfiguracao({}, QStringLiteral("OUTRO")), c);
    EXPECT_TRUE(BancoDados::listarNomesConfiguracoes().isEmpty());
    // Looking up a configuration must not create the file.
    EXPECT_FALSE(QFile::exists(arquivo(QStringLiteral("BancoDados.ini"))));
}

TEST_F(BancoDadosTeste, InformacaoDeConfiguracaoNomeada)
{
    escrever(QStringLiteral("BancoDados.ini"),
             "[Matriz]\nServidor=1\nNomeServidor=srv.local/3051\nArquivo=/dados/Matriz.FDB\n");
    // The lookup ignores letter case, while getNome() returns the name as the section spells it.
    TConfiguracao* c = BancoDados::getConfiguracao(QStringLiteral("MATRIZ"));
    EXPECT_EQ(c->getNome(), QStringLiteral("Matriz"));
    EXPECT_EQ(c->getInformacaoReduzida(), QStringLiteral("Matriz - srv.local/3051:/dados/Matriz.FDB"));
    // Compared as UTF-8 bytes, with the accented letters as two-byte sequences, so the result does
    // not depend on how this source is encoded.
    EXPECT_EQ(c->getInformacao().toUtf8(),
              QByteArray("Nome da Configura\xC3\xA7\xC3\xA3o: Matriz\rServidor/Porta: srv.local/3051\r"
                         "Banco de Dados: /dados/Matriz.FDB"));
}

TEST_F(BancoDadosTeste, EscolhaPeloParametroCfgOuPeloIniDoPrograma)
{
    escrever(QStringLiteral("BancoDados.ini"), "[Filial]\nArquivo=/dados/Filial.FDB\n[Segunda]\nArquivo=/dados/S.FDB\n");
    escrever(QStringLiteral("KestroConnect.ini"), "[BancoDados]\nNomeConfiguracao=Segunda\n");

    // Without a switch on the command line the name comes from the program's own INI, although
    // Filial is the first section of BancoDados.ini.
    EXPECT_EQ(BancoDados::getNomeConfiguracao(), QStringLiteral("Segunda"));
    EXPECT_EQ(BancoDados::getConfiguracao()->getCaminho(), QStringLiteral("/dados/S.FDB"));

    BancoDados::finalizar();
    // The switch is recognised in capitals too, and the name after it is trimmed: " Filial "
    // selects Filial. It takes precedence over Segunda in the INI.
    Aplicacao::definirArgumentos({QStringLiteral("KestroConnect"), QStringLiteral("-CFG"), QStringLiteral(" Filial ")});
    EXPECT_EQ(BancoDados::getNomeConfiguracaoParametro(), QStringLiteral("Filial"));
    EXPECT_EQ(BancoDados::getConfiguracao()->getCaminho(), QStringLiteral("/dados/Filial.FDB"));
    BancoDados::setNomeConfiguracao(QStringLiteral("Outra"));  // the switch rules: nothing written
    EXPECT_FALSE(ler(QStringLiteral("KestroConnect.ini")).contains("Outra"));

    // "-cfg" as the last argument: no name, the program's INI decides
    BancoDados::finalizar();
    Aplicacao::definirArgumentos({QStringLiteral("KestroConnect"), QStringLiteral("-cfg")});
    EXPECT_FALSE(BancoDados::hasNomeConfiguracaoParametro());
    EXPECT_EQ(BancoDados::getNomeConfiguracao(), QStringLiteral("Segunda"));
    // Here no name comes from the command line, so the setting takes effect: with it cleared, the
    // name falls back to KestroConnect, the program's name.
    BancoDados::setNomeConfiguracao({});
    EXPECT_EQ(BancoDados::getNomeConfiguracao(), QStringLiteral("KestroConnect"));
}

// One section body, without its header, and the values the getters must give for it.
struct TCasoServidor {
    const char* secao;
    const char* servidor;
    const char* formatado;
    int porta;
    const char* extensao;
    const char* usuario;
};

class RegraServidor : public BancoDadosTeste, public ::testing::WithParamInterface<TCasoServidor> {};

TEST_P(RegraServidor, ServidorPortaECaminho)
{
    const TCasoServidor& caso = GetParam();
    // The header is added here, so each case lists just the keys it is about; keys it leaves out
    // test the defaults.
    escrever(QStringLiteral("BancoDados.ini"), QByteArray("[C]\n") + caso.secao);
    TConfiguracao* c = BancoDados::getConfiguracao(QStringLiteral("C"));
    EXPECT_EQ(c->getServidor(), QString::fromUtf8(caso.servidor));
    EXPECT_EQ(c->getServidorFormatado(), QString::fromUtf8(caso.formatado));
    EXPECT_EQ(c->getPorta(), caso.porta);
    EXPECT_EQ(c->getExtensao(), QString::fromUtf8(caso.extensao));
    EXPECT_EQ(c->getUsuario(), QString::fromUtf8(caso.usuario));
    // An InterBase type gets a full file path and the five driver options. The other type has just
    // the database name and no options.
    if (c->isTipoInterBase()) {
        EXPECT_EQ(c->getCaminho(), pasta.path() + QStringLiteral("/Banco/CONTABIL.FDB"));
        EXPECT_EQ(c->getOpcoes().size(), 5);
    } else {
        EXPECT_EQ(c->getCaminho(), QStringLiteral("CONTABIL"));
        EXPECT_TRUE(c->getOpcoes().isEmpty());
    }
}

// Servidor=0 ignores NomeServidor, and Esquema then picks the port: 0 gives 3050 and 1 gives
// 26350. With Servidor=1 a port in the name is kept and a missing one is added, so srv becomes
// srv/3050 under Esquema=0; a blank name falls back to localhost. MySQL splits the port off:
// db.local/3306 gives db.local and 3306, no port gives 25211, and xx, not being a number, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Casos, RegraServidor,
    ::testing::Values(
        TCasoServidor{"Servidor=0\nNomeServidor=srv/1234\nEsquema=0\n", "localhost/3050", "localhost/3050", 0, ".FDB",
                      "SYSDBA"},
        TCasoServidor{"Servidor=0\nNomeServidor=srv/1234\nEsquema=1\n", "localhost/26350", "localhost/26350", 0, ".FDB",
                      "SYSDBA"},
        TCasoServidor{"Servidor=1\nNomeServidor=srv\nEsquema=0\n", "srv/3050", "srv/3050", 0, ".FDB", "SYSDBA"},
        TCasoServidor{"Servidor=1\nNomeServidor=srv/4000\n", "srv/4000", "srv/4000", 0, ".FDB", "SYSDBA"},
        TCasoServidor{"Servidor=1\nNomeServidor= \nEsquema=7\n", "localhost/26350", "localhost/26350", 0, ".FDB",
                      "SYSDBA"},
        TCasoServidor{"Servidor=2\nNomeServidor=srv/4000\n", "localhost/3050", "localhost/3050", 0, ".FDB", "SYSDBA"},
        TCasoServidor{"Tipo=MySQL\nServidor=1\nNomeServidor=db.local/3306\n", "db.local/3306", "db.local", 3306, "",
                      "root"},
        TCasoServidor{"Tipo=MySQL\nServidor=1\nNomeServidor=db.local\n", "db.local/25211", "db.local", 25211, "", "root"},
        TCasoServidor{"Tipo=MySQL\nServidor=1\nNomeServidor=db.local/xx\n", "db.local/xx", "db.local", 0, "", "root"}));

TEST_F(BancoDadosTeste, SecoesRepetidasSaemDoArquivoNaOrdemListadaComCopiaDatada)
{
    // Zeta and ZETA count as one name because section names ignore letter case. The two sections
    // have different paths, so the test can tell which one was kept.
    const QByteArray original = "[Zeta]\nArquivo=/z/Z.FDB\n[alfa]\nArquivo=/a/A.FDB\n[ZETA]\nArquivo=/outro/Z.FDB\n";
    escrever(QStringLiteral("BancoDados.ini"), original);
    // The copy's name carries the time of the rewrite, which happens during the lookup. Taking the
    // time on both sides gives a range to check it against.
    const QDateTime antes = QDateTime::currentDateTime();
    TConfiguracao* zeta = BancoDados::getConfiguracao(QStringLiteral("zeta"));
    const QDateTime depois = QDateTime::currentDateTime();

    EXPECT_EQ(zeta->getCaminho(), QStringLiteral("/z/Z.FDB"));  // the first section wins
    // The order is that of the file; an alphabetical one would put alfa first.
    EXPECT_EQ(BancoDados::listarNomesConfiguracoes(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("alfa")}));
    const TArquivoIni novo(arquivo(QStringLiteral("BancoDados.ini")));
    EXPECT_EQ(novo.listarSecoesNaOrdem(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("alfa")}));
    EXPECT_FALSE(novo.temChave(QStringLiteral("Zeta"), QStringLiteral("Servidor")) &&
                 novo.lerTexto(QStringLiteral("Zeta"), QStringLiteral("Arquivo")) != QStringLiteral("/z/Z.FDB"));
    // The section had no NomeServidor: the rewrite stores the value in force for a key that was
    // left out.
    EXPECT_EQ(novo.lerTexto(QStringLiteral("alfa"), QStringLiteral("NomeServidor")), QStringLiteral("localhost/3050"));

    // the old file kept as BancoDados<local time read as UTC, in seconds>.ini
    const QStringList lista = copias();
    ASSERT_EQ(lista.size(), 1);
    // Strips the 10 characters of BancoDados and the 4 of .ini: a name of 24 characters leaves 24
    // - 14 = 10 digits.
    const qint64 segundos = lista.first().mid(10, lista.first().size() - 14).toLongLong();
    // Takes the local date and time as if they were UTC, without converting: noon on the wall
    // clock counts as noon UTC in any time zone. The copy's name is built the same way, so a real
    // conversion would miss the range wherever local time differs from UTC.
    const auto comoUtc = [](const QDateTime& d) { return QDateTime(d.date(), d.time(), Qt::UTC).toSecsSinceEpoch(); };
    EXPECT_GE(segundos, comoUtc(antes));
    EXPECT_LE(segundos, comoUtc(depois));
    // The copy holds the file as it was before the rewrite, repeated section included.
    EXPECT_EQ(ler(lista.first()), original);
}

TEST_F(BancoDadosTeste, DuasReescritasNoMesmoSegundoGuardamAsDuasCopias)
{
    escrever(QStringLiteral("BancoDados.ini"), "[Um]\nArquivo=/um/U.FDB\n");
    BancoDados::listarNomesConfiguracoes();
    // copies of this second and the next already there: none is overwritten
    const QDateTime agora = QDateTime::currentDateTime();
    const qint64 segundos = QDateTime(agora.date(), agora.time(), Qt::UTC).toSecsSinceEpoch();
    // Occupies the names that the two saves would take within this second or the next, so that
    // they have to find free ones.
    for (qint64 s : {segundos, segundos + 1}) {
        escrever(QStringLiteral("BancoDados%1.ini").arg(s), "anterior " + QByteArray::number(s));
    }
    BancoDados::salvarConfiguracoes();
    BancoDados::salvarConfiguracoes();
    for (qint64 s : {segundos, segundos + 1}) {
        EXPECT_EQ(ler(QStringLiteral("BancoDados%1.ini").arg(s)), "anterior " + QByteArray::number(s));
    }
    // The two files planted above plus one copy for each save.
    EXPECT_EQ(copias().size(), 4);
    EXPECT_EQ(BancoDados::getConfiguracao(QStringLiteral("Um"))->getCaminho(), QStringLiteral("/um/U.FDB"));
}

TEST_F(BancoDadosTeste, SenhaEmbaralhadaIdaEVolta)
{
    // "ð" is scrambled into a blank with the default key: the stored form begins and ends with one
    const QStringList senhas{QStringLiteral("ç'= x"), QStringLiteral("ðç' = xð"), QStringLiteral("\"aspas\"")};
    // Each password is saved under the same section name, so it replaces the one before it.
    for (const QString& senha : senhas) {
        auto c = BancoDados::newConfiguracao(true, QStringLiteral("srv/3050"), QStringLiteral("/d/X.FDB"),
                                             QStringLiteral("SYSDBA"), senha, QStringLiteral("InterBase"), {});
        BancoDados::salvarConfiguracao(c.get(), QStringLiteral("Cfg"));
        const QByteArray conteudo = ler(QStringLiteral("BancoDados.ini"));
        EXPECT_FALSE(conteudo.contains(senha.toUtf8())) << conteudo.constData();
        // The mask covers the read, write and execute bits of group and others. Zero means that
        // the file holding the passwords is open to its owner alone.
        EXPECT_EQ(QFile::permissions(arquivo(QStringLiteral("BancoDados.ini"))) & 0x0077, 0);
        // Drops the loaded configurations, so the password below comes from the file. This also
        // shows that quotes and blanks at either end survive the INI format.
        BancoDados::finalizar();
        EXPECT_EQ(BancoDados::getConfiguracao(QStringLiteral("Cfg"))->getSenha(), senha);
    }
    // The scrambling is its own inverse: applying it twice with the same key, here 51473, returns
    // the original text.
    EXPECT_EQ(BancoDados::encriptarSenha(BancoDados::encriptarSenha(QStringLiteral("ação"), 51473), 51473),
              QStringLiteral("ação"));
    // The choice of passwords above relies on the default key being in force.
    EXPECT_EQ(Embaralhamento::chave(), Embaralhamento::CHAVE_PADRAO);
}

TEST_F(BancoDadosTeste, SalvarCopiarExcluir)
{
    // Only the server is given; whatever is left empty takes its default when the configuration is
    // saved.
    auto c = BancoDados::newConfiguracao(true, QStringLiteral("srv"), {}, {}, {}, {}, {});
    BancoDados::salvarConfiguracao(c.get(), QStringLiteral("Nova"));
    const TArquivoIni ini(arquivo(QStringLiteral("BancoDados.ini")));
    // the defaults written out, in order
    EXPECT_EQ(ini.listarChaves(QStringLiteral("Nova")),
              (QStringList{"Tipo", "Versao", "Servidor", "NomeServidor", "Arquivo", "Usuario", "Senha", "Esquema"}));
    // srv had no port and gets 26350, which goes with the Esquema of 1 checked next.
    EXPECT_EQ(ini.lerTexto(QStringLiteral("Nova"), QStringLiteral("NomeServidor")), QStringLiteral("srv/26350"));
    EXPECT_EQ(ini.lerTexto(QStringLiteral("Nova"), QStringLiteral("Esquema")), QStringLiteral("1"));

    // Makes Nova the current configuration; the copy and delete calls below work on it without
    // naming it.
    Aplicacao::definirArgumentos({QStringLiteral("KestroConnect"), QStringLiteral("-cfg"), QStringLiteral("Nova")});
    BancoDados::copiarConfiguracaoPara(QStringLiteral("Copia"));
    EXPECT_EQ(BancoDados::getConfiguracao(QStringLiteral("Copia"))->getServidor(), QStringLiteral("srv/26350"));
    // An empty name deletes the current configuration, Nova, and leaves the copy made from it.
    BancoDados::excluirConfiguracao({});
    EXPECT_EQ(BancoDados::listarNomesConfiguracoes(), QStringList{QStringLiteral("Copia")});
    // Copies in the other direction, from Copia to the current name. Nova was just deleted, so
    // this creates it again, after Copia in the file.
    BancoDados::copiarConfiguracaoDe(QStringLiteral("Copia"));
    EXPECT_EQ(BancoDados::listarNomesConfiguracoes(), (QStringList{QStringLiteral("Copia"), QStringLiteral("Nova")}));
}

TEST_F(BancoDadosTeste, ConfiguracoesModeladasEBancosLocais)
{
    auto modelo = BancoDados::newConfiguracao(true, QStringLiteral("srv/4000"), QStringLiteral("/dados/x/CONTABIL.FDB"),
                                              QStringLiteral("USR"), QStringLiteral("pw"), {}, {});
    // Built from the model, only the file name changes: /dados/x/CONTABIL.FDB becomes
    // /dados/x/OUTRO.FDB, while folder, server, user, password and type carry over.
    auto outra = BancoDados::newConfiguracao(QStringLiteral("OUTRO"), modelo.get());
    EXPECT_EQ(outra->getCaminho(), QStringLiteral("/dados/x/OUTRO.FDB"));
    EXPECT_EQ(outra->getServidor(), QStringLiteral("srv/4000"));
    EXPECT_EQ(outra->getUsuario(), QStringLiteral("USR"));
    EXPECT_EQ(outra->getSenha(), QStringLiteral("pw"));
    EXPECT_EQ(outra->getTipo(), QStringLiteral("InterBase"));

    auto padrao = BancoDados::newConfiguracaoPadrao(QStringLiteral("FOLHA"));
    EXPECT_EQ(padrao->getCaminho(), pasta.path() + QStringLiteral("/Banco/FOLHA.FDB"));

    TConfiguracao* versao = BancoDados::getConfiguracao({}, QStringLiteral("VERSAO"));
    EXPECT_EQ(versao->getCaminho(), pasta.path() + QStringLiteral("/Banco/VERSAO.FDB"));
    EXPECT_EQ(versao->getServidor(), QStringLiteral("localhost/26350"));
    EXPECT_EQ(versao->getSenha(), QStringLiteral("segredo"));
    // This name does not follow its model as OUTRO did: the path is in the program's own Banco
    // folder and the server is the local one.
    auto folha = BancoDados::newConfiguracao(QStringLiteral("FORMULAS_FOLHA"), modelo.get());
    EXPECT_EQ(folha->getCaminho(), pasta.path() + QStringLiteral("/Banco/FORMULAS_FOLHA.FDB"));
    EXPECT_EQ(folha->getServidor(), QStringLiteral("localhost/26350"));  // the remote template's host is not used
}

TEST_F(BancoDadosTeste, BlobsComoTexto)
{
    // The length is given because the first byte is zero; without it the literal would end there
    // and the array would be empty.
    const QByteArray bytes("\x00\x01\x02\xFF", 4);
    // The first three bytes, 00 01 02, encode as AAEC. The remaining FF gives /w, padded with two
    // equal signs.
    EXPECT_EQ(BancoDados::encodeBlob(bytes), QStringLiteral("data:application/octet-stream;base64,AAEC/w=="));
    // Line breaks inside the encoded text are skipped when decoding.
    EXPECT_EQ(BancoDados::decodeBlob(QStringLiteral("data:application/octet-stream;base64,AA\r\nEC/w==")), bytes);
    EXPECT_TRUE(BancoDados::varIsBlob(BancoDados::encodeBlob(bytes)));
    // The prefix must match in letter case. A value that is not text, as in the next check, is not
    // a blob either.
    EXPECT_FALSE(BancoDados::varIsBlob(QStringLiteral("DATA:application/octet-stream;base64,AA")));
    EXPECT_FALSE(BancoDados::varIsBlob(42));
}

TEST_F(BancoDadosTeste, ConexaoNulaRecusada)
{
    // Written out instead of using EXPECT_THROW because the message is compared as well.
    try {
        BancoDados::registrarConexao(nullptr);
        FAIL();
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Parâmetro nulo em Banco de Dados"));
    }
    EXPECT_THROW(BancoDados::configurarConexao(nullptr, BancoDados::getConfiguracao()), EExcecao);
}

// Against the loopback server of the test run.
class BancoDadosServidor : public BancoDadosTeste {
protected:
    void SetUp() override
    {
        BancoDadosTeste::SetUp();
        EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
        banco = std::make_unique<TBancoTemporario>(TBancoTemporario::TLocal::Servidor);
        auto c = BancoDados::newConfiguracao(true, banco->getServidor(), banco->getCaminho(), QStringLiteral("SYSDBA"),
                                             banco->getSenha(), QStringLiteral("InterBase"), {});
        // Saved under a name and then chosen with -cfg, so that calls without a configuration,
        // such as newConexao() and openQuerySql, reach the test database.
        BancoDados::salvarConfiguracao(c.get(), QStringLiteral("Teste"));
        Aplicacao::definirArgumentos({QStringLiteral("KestroConnect"), QStringLiteral("-cfg"), QStringLiteral("Teste")});
        // A connection just for creating the table. It is local, so it is gone when SetUp returns,
        // and the query declared after it is destroyed before it.
        auto ddl = banco->novaConexao();
        ddl->conectar();
        TFbConsulta q(ddl.get());
        q.setSql(QStringLiteral("create table T (ID integer generated by default as identity primary key, "
                                "NOME varchar(20), TEXTO blob sub_type text, DADOS blob sub_type binary)"));
        q.executar();
    }
    void TearDown() override
    {
        BancoDados::finalizar();  // registered connections detach before the database goes
        banco.reset();
        BancoDadosTeste::TearDown();
    }
    // Returns the first column of the first row. The value is taken out before the query is
    // destroyed, and a null column comes back as an invalid QVariant.
    static QVariant valor(TFbConexao* conexao, const QString& sql)
    {
        TFbConsulta q(conexao);
        q.setSql(sql);
        q.abrir();
        return q.getValor(0);
    }

    std::unique_ptr<TBancoTemporario> banco;
};

TEST_F(BancoDadosServidor, ConexaoDoRegistroEmWin1252)
{
    TFbConexao* conexao = BancoDados::newConexao();
    EXPECT_TRUE(BancoDados::isConexaoRegistrada(conexao));
    conexao->conectar();
    // Asks the server which character set this attachment uses, so the check does not rest on the
    // client's own settings.
    EXPECT_EQ(valor(conexao, QStringLiteral("select c.RDB$CHARACTER_SET_NAME from MON$ATTACHMENTS a join "
                                            "RDB$CHARACTER_SETS c on c.RDB$CHARACTER_SET_ID = a.MON$CHARACTER_SET_ID "
                                            "where a.MON$ATTACHMENT_ID = current_connection"))
                  .toString(),
              QStringLiteral("WIN1252"));
    EXPECT_EQ(valor(conexao, QStringLiteral("select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS where MON$ATTACHMENT_ID = "
                                            "current_connection"))
                  .toString(),
              QStringLiteral("TCPv4"));

    TFbConsulta ins(conexao);
    // The parameter V appears twice and is set once; both columns receive the value.
    ins.setSql(QStringLiteral("insert into T (NOME, TEXTO) values (:V, :V) returning ID"));
    ins.setParametro(QStringLiteral("V"), QStringLiteral("ação"));
    ins.executar();
    // A column named in returning comes back as an output parameter with RET_ before its name. It
    // is the table's first row, so the identity value is 1.
    EXPECT_EQ(ins.getParametroSaida(QStringLiteral("RET_ID")).toInt(), 1);
    TFbConsulta q(conexao);
    q.setSql(QStringLiteral("select NOME, TEXTO, octet_length(NOME) as A, octet_length(TEXTO) as B from T"));
    q.abrir();
    EXPECT_EQ(q.getTexto(QStringLiteral("NOME")), QStringLiteral("ação"));
    EXPECT_EQ(q.getTexto(QStringLiteral("TEXTO")), QStringLiteral("ação"));
    // The word has four letters and takes four bytes in WIN1252; in UTF-8 the two accented letters
    // would bring it to six. Reading the text back alone would not show how it was stored.
    EXPECT_EQ(q.getInteiro(QStringLiteral("A")), 4);
    EXPECT_EQ(q.getInteiro(QStringLiteral("B")), 4);

    const QString versao = BancoDados::getConfiguracao()->getVersaoFirebirdServidor();
    EXPECT_TRUE(versao.startsWith(QStringLiteral("3."))) << versao.toStdString();
    EXPECT_EQ(BancoDados::getConfiguracao()->getOdsFirebirdServidor(), QStringLiteral("12.0"));
}

TEST_F(BancoDadosServidor, CommitERollbackComRetencaoVistosDeOutraConexao)
{
    TFbConexao* escrita = BancoDados::newConexao();
    TFbConexao* leitura = BancoDados::newConexao();
    escrita->conectar();
    leitura->conectar();
    // Only the writer leaves automatic mode. The reader keeps it, so each of its counts runs in a
    // new transaction and sees the latest commit.
    escrita->setAutoCommit(false);
    TFbConsulta ins(escrita);
    ins.setSql(QStringLiteral("insert into T (NOME) values (:N)"));
    ins.setParametro(QStringLiteral("N"), QStringLiteral("um"));
    ins.executar();
    const QString contagem = QStringLiteral("select count(*) from T");
    EXPECT_EQ(valor(leitura, contagem).toInt(), 0);
    escrita->commitRetaining();
    EXPECT_EQ(valor(leitura, contagem).toInt(), 1);
    ins.setParametro(QStringLiteral("N"), QStringLiteral("dois"));
    ins.executar();
    // Undoes dois only: um was already committed by commitRetaining. The transaction stays open
    // for further work.
    escrita->rollbackRetaining();
    EXPECT_TRUE(escrita->isTransacaoAberta());
    EXPECT_EQ(valor(leitura, contagem).toInt(), 1);
    // The writer itself also counts 1, so the second row is really gone and not just invisible to
    // the reader.
    EXPECT_EQ(valor(escrita, contagem).toInt(), 1);
}

TEST_F(BancoDadosServidor, VariaveisDeContextoSobrevivemAReconexao)
{
    int chamadasProprias = 0;
    auto conexao = std::make_unique<TFbConexao>();
    // The connection brings its own handler before it is registered. Registration needs the same
    // event to set the variables and must still call this handler: the count is 2 after two
    // connections.
    conexao->setAposConectar([&](TFbConexao&) { ++chamadasProprias; });
    BancoDados::configurarConexao(conexao.get(), QString());
    BancoDados::registrarConexao(conexao.get());
    // Set while the connection is still closed; the value reaches the session when it connects.
    BancoDados::setVariavelContexto(QStringLiteral("EMPRESA"), 7);
    conexao->conectar();
    const QString sql = QStringLiteral("select rdb$get_context('USER_SESSION', 'EMPRESA') from RDB$DATABASE");
    EXPECT_EQ(valor(conexao.get(), sql).toString(), QStringLiteral("7"));

    BancoDados::setVariavelContexto(QStringLiteral("EMPRESA"), QStringLiteral("ação"));  // applied at once
    EXPECT_EQ(valor(conexao.get(), sql).toString(), QStringLiteral("ação"));
    conexao->desconectar();
    // A reconnection starts a new session, without the variables of the old one, so they have to
    // be set again each time.
    conexao->conectar();
    EXPECT_EQ(valor(conexao.get(), sql).toString(), QStringLiteral("ação"));
    EXPECT_EQ(BancoDados::getVariavelContexto(QStringLiteral("EMPRESA")).toString(), QStringLiteral("ação"));
    // Variable names are case-sensitive, and an unknown one gives an invalid value instead of an
    // error.
    EXPECT_FALSE(BancoDados::getVariavelContexto(QStringLiteral("empresa")).isValid());
    EXPECT_EQ(chamadasProprias, 2);

    // deregistered: its own handler back, no variables any more
    BancoDados::desregistrarConexao(conexao.get());
    conexao->desconectar();
    conexao->conectar();
    EXPECT_EQ(chamadasProprias, 3);
    // The new session was not given the variable, so rdb$get_context returns null.
    EXPECT_FALSE(valor(conexao.get(), sql).isValid());
}

TEST_F(BancoDadosServidor, OpenQuerySqlComBlobsEmBase64)
{
    const QByteArray bytes("\x00\x01\x02\xFF", 4);
    TFbConexao* conexao = BancoDados::newConexao();
    conexao->conectar();
    TFbConsulta ins(conexao);
    ins.setSql(QStringLiteral("insert into T (NOME, DADOS) values ('b', :D)"));
    ins.setParametroBytes(QStringLiteral("D"), bytes);
    ins.executar();

    // The blob text passed as B must be decoded before it is bound: N then counts 4 bytes and not
    // the length of the text. S and T show that the session and transaction variables are set
    // before the statement runs.
    const BancoDados::TQueryResult r = BancoDados::openQuerySql(
        QStringLiteral("select DADOS, NOME, octet_length(cast(:B as varchar(10) character set octets)) as N, "
                       "rdb$get_context('USER_SESSION', 'S') as S, rdb$get_context('USER_TRANSACTION', 'T') as TR "
                       "from T where NOME = :NOME"),
        {{QStringLiteral("B"), BancoDados::encodeBlob(bytes)}, {QStringLiteral("NOME"), QStringLiteral("b")}},
        {{QStringLiteral("S"), QStringLiteral("sessão")}}, {{QStringLiteral("T"), 5}});
    EXPECT_EQ(r.columnNames, (QStringList{"DADOS", "NOME", "N", "S", "TR"}));
    ASSERT_EQ(r.rows.size(), 1);
    // A binary column comes back in the same text form that encodeBlob produces, so it can be
    // passed as a parameter again.
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("data:application/octet-stream;base64,AAEC/w=="));
    EXPECT_EQ(r.rows[0][1].toString(), QStringLiteral("b"));
    EXPECT_EQ(r.rows[0][2].toInt(), 4);
    EXPECT_EQ(r.rows[0][3].toString(), QStringLiteral("sessão"));
    EXPECT_EQ(r.rows[0][4].toString(), QStringLiteral("5"));

    // read only: a write through it fails and the failure reaches the caller
    EXPECT_THROW(BancoDados::openQuerySql(QStringLiteral("insert into T (NOME) values ('x') returning ID")), EBancoDados);
}

}  // namespace
