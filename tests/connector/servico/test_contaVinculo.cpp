#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AplicacaoTeste.h"
#include "ImpressaoQt.h"
#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "UAutoInicio.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "servico/UContaVinculo.h"
#include "UDialogos.h"
#include "envio/UEstadoEnvio.h"
#include "servico/UFuncoesConnect.h"
#include "UPastaPrograma.h"
#include "servico/UWebBrowserKestro.h"
#include "comum/Ambiente.h"

namespace {

KESTRO_APLICACAO_TESTE();

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
// test that called it. The file stays empty, since the cases below differ only in file names.
void criar(const QString& caminho)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A hash in the program's own name wins over the neighbouring files: KestroConnect_XY.exe gives XY
// even with KestroConnect_.exe beside it, while plain KestroConnect takes CD34 from a neighbour
// named KestroConnect_CD34.
TEST(HashDoNomeDoPrograma, NomesAoLadoDoPrograma)
{
    struct Caso {
        QStringList arquivos;   // beside the program
        const char* programa;
        // An empty string means that no hash can be derived, which is a normal result and not an
        // error.
        const char* hash;
    };
    // The hash is the part after the underscore, without a closing .exe in upper or lower case.
    // The prefix is matched without regard to case, and a file with another prefix, such as
    // OutroPrograma_ZZ, contributes nothing.
    const QList<Caso> casos{
        {{}, "KestroConnect_AB12.exe", "AB12"},
        {{}, "KESTROCONNECT_AB12.EXE", "AB12"},
        {{QStringLiteral("kestroconnect_AB12.exe")}, "kestroconnect_AB12.exe", "AB12"},
        {{}, "KestroConnect.exe", ""},
        {{}, "KestroConnect_AB12", "AB12"},
        {{QStringLiteral("KestroConnect_CD34")}, "KestroConnect", "CD34"},
        // two marker files: the last in name order without regard to case wins, on every run
        {{QStringLiteral("kestroconnect_EF56"), QStringLiteral("KestroConnect_CD34")}, "KestroConnect", "EF56"},
        {{QStringLiteral("KestroConnect_CD34"), QStringLiteral("KestroConnect_.exe")}, "KestroConnect", "CD34"},
        {{QStringLiteral("KestroConnect_.exe")}, "KestroConnect_XY.exe", "XY"},
        {{QStringLiteral("OutroPrograma_ZZ")}, "KestroConnect", ""},
    };
    for (const Caso& c : casos) {
        // A new folder for each row keeps the marker files of one row from deciding the result of
        // the next.
        QTemporaryDir pasta;
        for (const QString& a : c.arquivos) {
            criar(pasta.filePath(a));
        }
        // The rows share this line number, so the message adds the program and its neighbours to
        // tell which row failed.
        EXPECT_EQ(ContaVinculo::getHash(pasta.path(), QString::fromLatin1(c.programa)), QString::fromLatin1(c.hash))
            << c.programa << " " << c.arquivos.join(QLatin1Char(',')).toStdString();
    }
}

// The one flag chooses mask and label together, so the two cannot disagree about CPF or CNPJ.
// Office and establishment differ in the end of the label.
TEST(MascarasDeInscricao, PessoaFisicaOuJuridica)
{
    EXPECT_EQ(ContaVinculo::mascaraEstabelecimento(true).mascara, QStringLiteral("!999.999.999-99;1;_"));
    EXPECT_EQ(ContaVinculo::mascaraEstabelecimento(true).rotulo, QStringLiteral("CPF do Estabelecimento"));
    EXPECT_EQ(ContaVinculo::mascaraEstabelecimento(false).mascara, QStringLiteral("!aa.aaa.aaa/aaaa-aa;1;_"));
    EXPECT_EQ(ContaVinculo::mascaraEstabelecimento(false).rotulo, QStringLiteral("CNPJ do Estabelecimento"));
    EXPECT_EQ(ContaVinculo::mascaraEscritorio(true).rotulo, QStringLiteral("CPF do Escritório"));
    EXPECT_EQ(ContaVinculo::mascaraEscritorio(false).rotulo, QStringLiteral("CNPJ do Escritório"));
}

// The filter must be a real calendar date: 2024-02-30 throws because that February has 29 days,
// and an empty text throws as well instead of giving a null date. Month and day may come without a
// leading zero.
TEST(FiltroDoServico, DataOuErro)
{
    EXPECT_EQ(ContaVinculo::converterFiltro(QStringLiteral("2024-03-05")), QDate(2024, 3, 5));
    EXPECT_EQ(ContaVinculo::converterFiltro(QStringLiteral("2024-3-5")), QDate(2024, 3, 5));
    EXPECT_THROW(ContaVinculo::converterFiltro(QStringLiteral("2024-02-30")), EErro);
    EXPECT_THROW(ContaVinculo::converterFiltro(QString()), EErro);
}

// Answers the dialogs in order (then Yes) and keeps what was asked.
class DialogosTeste : public Dialogos::IServicoDialogos {
public:
    // The tests do not empty this list, so its size counts the dialogs since SetUp and last() is
    // the newest one.
    QList<Dialogos::TPedido> pedidos;
    QList<Dialogos::TResposta> respostas;
    // One dialog uses up one queued answer, so after a queued Nao the following dialog gets Sim
    // again. The steps that refuse first and accept afterwards rely on this.
    Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override
    {
        pedidos.append(pedido);
        return respostas.isEmpty() ? Dialogos::TResposta::Sim : respostas.takeFirst();
    }
};

// Reports a working connection every time, so that a check made through this interface does not
// stop the calls before the service, and records the waiting notices instead of showing them.
class JanelaVinculo : public IJanelaEnvio {
public:
    QStringList aguardando;
    // Compared with the size of aguardando to show that each notice opened was closed again, after
    // an unknown pair or a refusal as well as after success.
    int fechadas = 0;
    bool verificarConexaoInternet() override { return true; }
    void criaAguardandoConnect(const QString& texto) override { aguardando.append(texto); }
    void destroiAguardandoConnect() override { ++fechadas; }
};

// Each field has the form /name/value/-name/. The names carry HTML entities that must come out
// decoded, and the inscriptions are bare digits, 11 for the client and 14 for the issuer, so one
// answer covers both the individual and the company format.
const QString RESPOSTA_CONTA = QStringLiteral(
    "/cliente/Escrit&oacute;rio Cont&aacute;bil &amp; Cia/-cliente//emissor/Padaria S&atilde;o Jo&atilde;o/-emissor/"
    "/inscricaoEmissor/11222333000181/-inscricaoEmissor//inscricaoCliente/12345678909/-inscricaoCliente/"
    "/id/10/-id//versao/1.0.0.1/-versao//md5/X/-md5//sqlite/4/-sqlite//filtro/2024-03-01/-filtro/");

// Each test gets its own folder, database, dialogs and window state, while the service comes from
// the base suite and has to be reset here.
class VinculoTest : public SuiteComServico {
protected:    void SetUp() override
    {
        EXIGIR_PEER(sIniciado, "stand-in service: " + sServico->erro().toStdString());
        // Read before the next line overwrites it, so that TearDown can put it back.
        fXdgAnterior = qgetenv("XDG_CONFIG_HOME");
        // On XDG desktops the autostart entries live below this directory. A successful
        // verification switches autostart on, and with the temporary path that does not touch the
        // real session of whoever runs the tests.
        qputenv("XDG_CONFIG_HOME", fPasta.filePath(QStringLiteral("config")).toUtf8());
        PastaPrograma::definir(fPasta.path(), QStringLiteral("KestroConnect"));
        sServico->configurarInstalacao();
        // Answers and log must start empty: the tests count requests exactly, and an answer
        // scripted by an earlier test would change the outcome of the next.
        sServico->limparRespostas();
        sServico->limparRegistro();
        QString erro;
        const QString arquivo = fPasta.filePath(QStringLiteral("KestroConnect.db"));
        // The database file has to exist with its test content before it is opened, and the
        // connection below is built on the opened fBanco.
        ASSERT_TRUE(ServicoSimulado::criarBancoTeste(arquivo, &erro)) << erro.toStdString();
        fBanco.abrir(arquivo);
        fConexao = std::make_unique<TBancoLocalConnect>(fBanco);
        fDialogos = std::make_shared<DialogosTeste>();
        // The fixture keeps its own shared pointer, so the tests can queue answers and read the
        // requests while the double is installed.
        Dialogos::instalar(fDialogos);
        fEstado.setVersaoSistema(QStringLiteral("1.0.0.1"));
    }
    void TearDown() override
    {
        Dialogos::instalar(nullptr);
        // The connection was built on fBanco, so it goes first and the database is closed after
        // it.
        fConexao.reset();
        fBanco.fechar();
        PastaPrograma::restaurar();
        qputenv("XDG_CONFIG_HOME", fXdgAnterior);
    }

    // Joins title and text so that one comparison covers both. The list is built anew on each
    // call, so last() includes a dialog shown just before.
    QStringList textos() const
    {
        QStringList t;
        for (const auto& p : fDialogos->pedidos) {
            t.append(p.titulo + QStringLiteral(" | ") + p.texto);
        }
        return t;
    }

    QTemporaryDir fPasta;
    QByteArray fXdgAnterior;
    TBancoLocal fBanco;
    std::unique_ptr<TBancoLocalConnect> fConexao;
    std::shared_ptr<DialogosTeste> fDialogos;
    TWebBrowserKestro fNavegador;
    TEstadoJanela fEstado;
    JanelaVinculo fJanela;
};

TEST_F(VinculoTest, VinculoConhecidoAtivaOEnvio)
{
    sServico->responder(QStringLiteral("1"), RESPOSTA_CONTA);
    fEstado.setHash(QStringLiteral("AB12"));
    // One call does the whole activation: it asks function 1 with the hash from the state, builds
    // the labels, fills the state and switches autostart on.
    const ContaVinculo::TVinculo v = ContaVinculo::verificarAutenticacao(&fNavegador, fEstado, fJanela);
    ASSERT_TRUE(v.vinculado);
    const auto pedidos = sServico->requisicoesFuncao(QStringLiteral("1"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.first().consulta.value(QStringLiteral("hash")), QStringLiteral("AB12"));
    EXPECT_EQ(pedidos.first().consulta.value(QStringLiteral("versao")), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(pedidos.first().consulta.value(QStringLiteral("terminal")), getTerminalName());
    // Digits are formatted for display and entities decoded: 12345678909 becomes 123.456.789-09,
    // and 11222333000181 becomes 11.222.333/0001-81 in the next label.
    EXPECT_EQ(v.lblNomeCliente, QStringLiteral("Escritório: 123.456.789-09 - Escritório Contábil & Cia"));
    EXPECT_EQ(v.lblNomeEmissor, QStringLiteral("Empresa: 11.222.333/0001-81 - Padaria São João"));
    EXPECT_TRUE(v.clientePessoaFisica);
    EXPECT_FALSE(v.emissorPessoaFisica);
    EXPECT_TRUE(fEstado.sistemaOnline);
    EXPECT_TRUE(fEstado.podePausar);
    EXPECT_EQ(fEstado.getIdOnline(), QStringLiteral("10"));
    EXPECT_EQ(fEstado.getVersaoSqliteOnline(), 4);
    EXPECT_EQ(fEstado.getFiltroData(), QDate(2024, 3, 1));
    EXPECT_EQ(fEstado.getInscricaoEmpresa(), QStringLiteral("11222333000181"));
    EXPECT_TRUE(AutoInicio::isAutoIniciando(Dialogos::tituloAplicacao(), PastaPrograma::caminhoExecutavel()));
}

TEST_F(VinculoTest, HashVazioOuDesconhecidoDeixaSemVinculo)
{
    // The state has no hash yet, and without one the result is unbound before any request is made.
    EXPECT_FALSE(ContaVinculo::verificarAutenticacao(&fNavegador, fEstado, fJanela).vinculado);
    EXPECT_TRUE(sServico->requisicoes().isEmpty());

    fEstado.setHash(QStringLiteral("ZZ99"));
    // Fields that are present but empty mean that the service does not know the hash. That is an
    // ordinary unbound result, without an exception.
    sServico->responder(QStringLiteral("1"), QStringLiteral("/cliente//-cliente//id//-id//sqlite/0/-sqlite/"));
    EXPECT_FALSE(ContaVinculo::verificarAutenticacao(&fNavegador, fEstado, fJanela).vinculado);
    EXPECT_FALSE(fEstado.sistemaOnline);

    // This answer breaks off inside the sqlite field and has no id. Unlike an unknown hash it
    // raises EErro, and the state must still not go online.
    sServico->responder(QStringLiteral("1"), QStringLiteral("/cliente/X/-cliente//sqlite/4"));
    EXPECT_THROW(ContaVinculo::verificarAutenticacao(&fNavegador, fEstado, fJanela), EErro);
    EXPECT_FALSE(fEstado.sistemaOnline);
}

// Follows one validation through its possible ends in order: a missing field, an unknown pair, a
// refusal and a confirmation. The state may take the hash only at the last one.
TEST_F(VinculoTest, ValidarConfereCamposPerguntaEGuardaOHash)
{
    using Dialogos::TResposta;
    // an empty office inscription never reaches the service
    EXPECT_FALSE(ContaVinculo::gravarAutenticacao(&fNavegador, fEstado, fJanela, QStringLiteral("__.___.___/____-__"),
                                                  QStringLiteral("11222333000181"), QStringLiteral("CNPJ do Estabelecimento"))
                     .confirmado);
    // The call above passed a mask with only blanks, which counts as unfilled just like the empty
    // string passed here. Each ends with its own warning and no request.
    EXPECT_FALSE(ContaVinculo::gravarAutenticacao(&fNavegador, fEstado, fJanela, QStringLiteral("12.345.678/0001-90"),
                                                  QString(), QStringLiteral("CNPJ do Estabelecimento"))
                     .confirmado);
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
    ASSERT_EQ(fDialogos->pedidos.size(), 2);
    EXPECT_EQ(textos().at(0), QStringLiteral("Preenchimento vazio! | O CNPJ do escritório deve ser preenchido!"));
    EXPECT_EQ(textos().at(1),
              QStringLiteral("Preenchimento vazio! | A inscrição (CNPJ/CPF) do estabelecimento deve ser preenchida!"));
    EXPECT_EQ(fDialogos->pedidos.at(0).tipo, Dialogos::TTipoMensagem::Aviso);

    // An answer with an empty hash is the not-found case: the user is told, and no confirmation is
    // asked for.
    sServico->responder(QStringLiteral("2"), QStringLiteral("/cliente//-cliente//emissor//-emissor//hash//-hash/"));
    EXPECT_FALSE(ContaVinculo::gravarAutenticacao(&fNavegador, fEstado, fJanela, QStringLiteral("12.345.678/0001-90"),
                                                  QStringLiteral("11.222.333/0001-81"), QStringLiteral("CNPJ do Estabelecimento"))
                     .confirmado);
    EXPECT_TRUE(textos().last().startsWith(QStringLiteral("Dados não encontrados! | Dados não encontrados com estas")));
    const auto op2 = sServico->requisicoesFuncao(QStringLiteral("2"));
    ASSERT_EQ(op2.size(), 1);
    // The inscriptions are reduced to digits before hashing, so 12.345.678/0001-90 is sent as the
    // MD5 of 12345678000190. Hashing the masked text would give a value that does not match.
    EXPECT_EQ(op2.first().consulta.value(QStringLiteral("hashCliente")), stringToMD5(QStringLiteral("12345678000190")));
    EXPECT_EQ(op2.first().consulta.value(QStringLiteral("hashEmissor")), stringToMD5(QStringLiteral("11222333000181")));
    EXPECT_EQ(fJanela.aguardando.first(), QStringLiteral("Buscando dados online..."));

    sServico->responder(QStringLiteral("2"),
                        QStringLiteral("/cliente/Escritorio Modelo/-cliente//emissor/Padaria/-emissor//hash/NOVOHASH/-hash/"));
    // Refuses only the next question. The later call finds the queue empty and is therefore
    // confirmed.
    fDialogos->respostas = {TResposta::Nao};
    EXPECT_FALSE(ContaVinculo::gravarAutenticacao(&fNavegador, fEstado, fJanela, QStringLiteral("12.345.678/0001-90"),
                                                  QStringLiteral("11.222.333/0001-81"), QStringLiteral("CNPJ do Estabelecimento"))
                     .confirmado);
    EXPECT_TRUE(fEstado.getHash().isEmpty());
    const Dialogos::TPedido pergunta = fDialogos->pedidos.last();
    EXPECT_TRUE(pergunta.confirmacao);
    EXPECT_EQ(pergunta.titulo, QStringLiteral("Validação de dados!"));
    // The question shows the names in upper case, while the state later keeps them as the service
    // sent them. The label passed by the caller is reused in front of the inscription.
    EXPECT_EQ(pergunta.texto, QStringLiteral("Cadastro encontrado! Confira os dados antes de confirmar.\r\n\r\n"
                                             "Escritório: ESCRITORIO MODELO\r\nEmpresa: PADARIA\r\n"
                                             "CNPJ do Estabelecimento: 11.222.333/0001-81\r\n\r\n"
                                             "Clique em SIM para confirmar os dados, clique em NÃO caso estejam incorretos."));

    const ContaVinculo::TValidacao sim = ContaVinculo::gravarAutenticacao(
        &fNavegador, fEstado, fJanela, QStringLiteral("12.345.678/0001-90"), QStringLiteral("11.222.333/0001-81"),
        QStringLiteral("CNPJ do Estabelecimento"));
    EXPECT_TRUE(sim.confirmado);
    EXPECT_EQ(fEstado.getHash(), QStringLiteral("NOVOHASH"));
    EXPECT_EQ(fEstado.getNomeCliente(), QStringLiteral("Escritorio Modelo"));
    EXPECT_EQ(fJanela.aguardando.size(), fJanela.fechadas);
}

TEST_F(VinculoTest, PrimeiroVinculoGuardaAContaEDepoisUsaAGuardada)
{
    sServico->responder(QStringLiteral("1"), RESPOSTA_CONTA);
    // nothing to store without a hash
    bool executado = true;
    // The state has no hash here. executado starts as true so that the false below proves that the
    // call wrote it.
    ContaVinculo::buscarInserirHashBancoDados(&fNavegador, *fConexao, fEstado, fJanela, QStringLiteral("12345678909"),
                                              QStringLiteral("11222333000181"), QStringLiteral("Padaria"), &executado);
    EXPECT_FALSE(executado);
    EXPECT_FALSE(fConexao->conta().existe);

    fEstado.setHash(QStringLiteral("NOVOHASH"));
    fEstado.setNomeCliente(QStringLiteral("Escritorio"));
    // The inscriptions come in with their masks and are stored as bare digits, so 123.456.789-09
    // is kept as 12345678909.
    const ContaVinculo::TVinculo v = ContaVinculo::buscarInserirHashBancoDados(
        &fNavegador, *fConexao, fEstado, fJanela, QStringLiteral("123.456.789-09"), QStringLiteral("11.222.333/0001-81"),
        QStringLiteral("Padaria"), &executado);
    EXPECT_TRUE(executado);
    EXPECT_TRUE(v.vinculado);
    const TContaLocal conta = fConexao->conta();
    ASSERT_TRUE(conta.existe);
    EXPECT_EQ(conta.inscricao, QStringLiteral("11222333000181"));
    EXPECT_EQ(conta.inscricaoCliente, QStringLiteral("12345678909"));
    EXPECT_EQ(conta.nome, QStringLiteral("Padaria"));
    EXPECT_EQ(conta.nomeCliente, QStringLiteral("Escritorio"));
    EXPECT_EQ(conta.hash, QStringLiteral("NOVOHASH"));
    EXPECT_EQ(conta.terminal, getTerminalName());

    // a stored binding is never replaced: the stored hash takes over
    fEstado.setHash(QStringLiteral("OUTRO"));
    // executado is optional and left out here. The inscriptions differ from the stored ones on
    // purpose, to show that they are not written.
    ContaVinculo::buscarInserirHashBancoDados(&fNavegador, *fConexao, fEstado, fJanela, QStringLiteral("99999999999"),
                                              QStringLiteral("88888888888"), QStringLiteral("X"));
    EXPECT_EQ(fEstado.getHash(), QStringLiteral("NOVOHASH"));
    // The account itself counts as one company, so a second entry would mean that the call had
    // stored a new binding.
    EXPECT_EQ(fConexao->empresas().size(), 1);
    EXPECT_EQ(sServico->requisicoesFuncao(QStringLiteral("1")).last().consulta.value(QStringLiteral("hash")),
              QStringLiteral("NOVOHASH"));
}

// One continuous scenario: each step works on the companies, dialogs and scripted answers left by
// the steps before it, so their order matters.
TEST_F(VinculoTest, EmpresasAdicionais)
{
    using Dialogos::TResposta;
    TContaLocal conta;
    conta.inscricao = QStringLiteral("11222333000181");
    conta.inscricaoCliente = QStringLiteral("12345678000190");
    conta.hash = QStringLiteral("HCONTA");
    fConexao->inserirConta(conta);
    // This id is later expected for the account's own entry in the company list, so no function 1
    // answer is scripted for it.
    fEstado.setIdOnline(QStringLiteral("10"));
    const QString cliente = QStringLiteral("12.345.678/0001-90");
    const QString emissor = QStringLiteral("11.222.333/0001-81");

    // the office itself, a blank answer: nothing at all
    EXPECT_FALSE(ContaVinculo::adicionarEmpresaExtraXml(&fNavegador, *fConexao, fEstado, QStringLiteral("12345678000190"),
                                                        cliente, emissor));
    EXPECT_FALSE(ContaVinculo::adicionarEmpresaExtraXml(&fNavegador, *fConexao, fEstado, QString(), cliente, emissor));
    EXPECT_TRUE(fDialogos->pedidos.isEmpty());
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
    // already registered
    EXPECT_FALSE(ContaVinculo::adicionarEmpresaExtraXml(&fNavegador, *fConexao, fEstado, QStringLiteral("11222333000181"),
                                                        cliente, emissor));
    EXPECT_EQ(textos().last(), QStringLiteral("Empresa adicional! | Empresa já cadastrada!"));
    // unknown to the office
    sServico->responder(QStringLiteral("2"), QStringLiteral("/cliente/E/-cliente//emissor//-emissor//hash//-hash/"));
    EXPECT_FALSE(ContaVinculo::adicionarEmpresaExtraXml(&fNavegador, *fConexao, fEstado, QStringLiteral("55443322000111"),
                                                        cliente, emissor));
    EXPECT_EQ(fDialogos->pedidos.last().titulo, QStringLiteral("Empresa não adicionada!"));
    EXPECT_EQ(fDialogos->pedidos.last().tipo, Dialogos::TTipoMensagem::Informacao);

    // Adding a company needs both answers: function 2 supplies its hash from the inscriptions, and
    // function 1 supplies its id.
    sServico->responder(QStringLiteral("2"), QStringLiteral("/cliente/E/-cliente//emissor/Filial/-emissor//hash/HFILIAL/-hash/"));
    sServico->responder(QStringLiteral("1"), QStringLiteral("/id/20/-id/"));
    QStringList lista;
    EXPECT_TRUE(ContaVinculo::adicionarEmpresaExtraXml(&fNavegador, *fConexao, fEstado, QStringLiteral("55.443.322/0001-11"),
                                                       cliente, emissor, &lista));
    EXPECT_EQ(textos().last(), QStringLiteral("Empresa adicionada! | A inscrição foi validada e adicionada na lista com êxito!"));
    EXPECT_EQ(lista, QStringList{QStringLiteral("55.443.322/0001-11")});
    EXPECT_TRUE(fConexao->isEmpresaCadastrada(QStringLiteral("55443322000111")));

    // an individual, and a company whose id cannot be asked now
    fConexao->inserirEmpresaAdicional(QStringLiteral("12345678909"), QStringLiteral("HCPF"));
    fConexao->inserirEmpresaAdicional(QStringLiteral("99888777000166"), QStringLiteral("HFALHA"));
    ServicoSimulado::Resposta queda;
    queda.modo = ServicoSimulado::Resposta::Modo::FecharConexao;
    ServicoSimulado::Resposta id20;
    id20.corpo = QStringLiteral("/id/20/-id/");
    ServicoSimulado::Resposta id30;
    id30.corpo = QStringLiteral("/id/30/-id/");
    // The answers are used in order, one for each additional company: the branch gets 20, the
    // individual 30, and the third company meets a dropped connection.
    sServico->responder(QStringLiteral("1"), QList<ServicoSimulado::Resposta>{id20, id30, queda});
    lista = ContaVinculo::atualizarListaEmpresaExtraXml(&fNavegador, *fConexao, fEstado, emissor);
    // The company without an id is left out, and the failure does not stop the others. The account
    // is not in this list, but it comes first in the state, hence three entries there against two
    // here.
    EXPECT_EQ(lista, (QStringList{QStringLiteral("55.443.322/0001-11"), QStringLiteral("123.456.789-09")}));
    const TListaEmpresas empresas = fEstado.getEmpresas();
    ASSERT_EQ(empresas.size(), 3);
    EXPECT_EQ(empresas.at(0).inscricao, QStringLiteral("11222333000181"));
    EXPECT_EQ(empresas.at(0).id, QStringLiteral("10"));
    EXPECT_EQ(empresas.at(1).id, QStringLiteral("20"));
    EXPECT_EQ(empresas.at(2).inscricao, QStringLiteral("12345678909"));
    EXPECT_EQ(empresas.at(2).id, QStringLiteral("30"));

    // removal: nothing selected, No, then Yes
    EXPECT_FALSE(ContaVinculo::removerEmpresaExtraXml(*fConexao, QString()));
    // Only the first removal is refused. The second finds no queued answer, gets Sim and deletes
    // the company.
    fDialogos->respostas = {TResposta::Nao};
    EXPECT_FALSE(ContaVinculo::removerEmpresaExtraXml(*fConexao, QStringLiteral("55.443.322/0001-11")));
    EXPECT_EQ(fDialogos->pedidos.last().titulo, QStringLiteral("Empresa adicional - exclusão"));
    EXPECT_TRUE(ContaVinculo::removerEmpresaExtraXml(*fConexao, QStringLiteral("55.443.322/0001-11")));
    EXPECT_FALSE(fConexao->isEmpresaCadastrada(QStringLiteral("55443322000111")));
}

}  // namespace
