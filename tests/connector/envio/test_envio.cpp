#include <gtest/gtest.h>

#include <limits>

#include <functional>
#include <optional>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "AplicacaoTeste.h"
#include "ImpressaoQt.h"
#include "S3Simulado.h"
#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "UArquivos.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "envio/UCicloEnvio.h"
#include "UDataSet.h"
#include "ULog.h"
#include "servico/UFuncoesConnect.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "servico/UWebBrowserKestro.h"
#include "UZip.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"
#include "comum/LeituraNegada.h"

namespace {

KESTRO_APLICACAO_TESTE();

const QString EMPRESA = QStringLiteral("11222333000181");

// Lets the cycle's hand-overs run on this (main) thread until a condition holds.
using Espera::aguardarAte;
const QString ADICIONAL = QStringLiteral("55443322000111");
const QString LIMITE = QStringLiteral("Limite de armazenamento atingido, por favor entre em contato com o seu escritório.");

// What the main window would show, kept for the checks.
class JanelaTeste : public IJanelaEnvio {
public:
    bool online = true;
    bool exibirErros = false;
    bool cancelarProximo = false;
    int desmarcados = 0;
    int conexoesTestadas = 0;
    QStringList processos;
    QList<QDate> filtros;
    QStringList trafegos;
    QList<int> titulos;
    int finalizacoes = 0;
    int gerenciamentos = 0;
    int habilitacoes = 0;
    QList<bool> pausasLista;

    bool verificarConexaoInternet() override
    {
        ++conexoesTestadas;
        if (aoTestarConexao) {
            aoTestarConexao();
        }
        return online;
    }
    // Runs inside the connection test (on the main thread).
    std::function<void()> aoTestarConexao;
    bool isExibirErrosLeitura() const override { return exibirErros; }
    bool isCancelarProximoEnvio() const override { return cancelarProximo; }
    void desmarcarCancelarProximoEnvio() override
    {
        cancelarProximo = false;
        ++desmarcados;
    }
    void mostrarFiltroData(const QDate& data) override { filtros.append(data); }
    void mostrarProcesso(const QString& texto) override { processos.append(texto); }
    void mostrarTrafego(const QString& mb, const QString& tempo) override { trafegos.append(mb + QLatin1Char('|') + tempo); }
    void finalizarProgresso() override { ++finalizacoes; }
    void setTituloEmProcesso(int quantidade) override
    {
        if (falharTitulo) {
            falharTitulo = false;
            throw EErro(QStringLiteral("janela indisponível"));
        }
        titulos.append(quantidade);
    }
    bool falharTitulo = false;   // the next hand-over of the tab's caption fails
    void gerenciarRegistrosEnvio(int) override { ++gerenciamentos; }
    void habilitaCampos() override { ++habilitacoes; }
    void pausarListaDiretorios(bool pausar) override { pausasLista.append(pausar); }
};

class CicloEnvioTest : public SuiteComServico {
protected:
    void SetUp() override
    {
        EXIGIR_PEER(sIniciado, "stand-in service: " + sServico->erro().toStdString());
        QString erro;
        fS3 = std::make_unique<TS3Simulado>();
        const bool s3 = fS3->iniciar(&erro);
        EXIGIR_PEER(s3, "s3rver: " + erro.toStdString());

        fXdgAnterior = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", fPasta.filePath(QStringLiteral("config")).toUtf8());
        // the account hash comes from the program's name
        PastaPrograma::definir(fPasta.path(), QStringLiteral("KestroConnect_HASHCONTA"));
        sServico->configurarInstalacao();
        sServico->limparRespostas();
        sServico->limparRegistro();
        TWebBrowserKestro::setLimiteNavegacaoMs(0);

        const QString arquivoBanco = fPasta.filePath(QStringLiteral("KestroConnect.db"));
        ASSERT_TRUE(ServicoSimulado::criarBancoTeste(arquivoBanco, &erro)) << erro.toStdString();
        fBanco.abrir(arquivoBanco);
        fConexao = std::make_unique<TBancoLocalConnect>(fBanco);
        fNotas = fPasta.filePath(QStringLiteral("Notas"));
        QDir().mkpath(fNotas);
        fConexao->inserirDiretorio(fNotas + QLatin1Char('/'));

        fEstado.sistemaOnline = true;
        fEstado.setIdOnline(QStringLiteral("10"));
        fEstado.setInscricaoEmpresa(EMPRESA);
        fEstado.setEmpresas({{EMPRESA, QStringLiteral("10"), {}}, {ADICIONAL, QStringLiteral("20"), {}}});

        responderPermissao(QStringLiteral("2024-03-01"), QStringLiteral("0"));
        responderArmazenamento(0, 1000);
        sServico->responder(QStringLiteral("4"), QStringLiteral("0"));
        sServico->responder(QStringLiteral("11"), QString());
        novoCiclo();
    }

    void TearDown() override
    {
        fCiclo.reset();
        fConexao.reset();
        fBanco.fechar();
        PastaPrograma::restaurar();
        qputenv("XDG_CONFIG_HOME", fXdgAnterior);
    }

    void novoCiclo()
    {
        fCiclo = std::make_unique<TCicloEnvio>(fEstado, fJanela, *fConexao, &fNavegador, fS3->getConexao());
        fCiclo->setIntervaloTelaMs(0);
    }

    void responderPermissao(const QString& filtro, const QString& status, const QString& advertencia = QStringLiteral("0"))
    {
        sServico->responder(QStringLiteral("3"), QStringLiteral("/md5/X/-md5//filtro/%1/-filtro//advertencia/%2/-advertencia/"
                                                                "/status/%3/-status/")
                                                     .arg(filtro, advertencia, status));
    }

    void responderArmazenamento(qint64 atual, qint64 limite)
    {
        sServico->responder(QStringLiteral("12"), QStringLiteral("/valorAtual/%1/-valorAtual//valorLimite/%2/-valorLimite/")
                                                      .arg(atual)
                                                      .arg(limite));
    }

    static QByteArray fixture(const QString& nome)
    {
        return Arquivos::lerBytes(Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/xml/") + nome));
    }

    // An NF-e of the registered company with its own number (and so key and digest).
    static QByteArray nfe(int numero)
    {
        QByteArray xml = fixture(QStringLiteral("nfe55_emitente.xml"));
        xml.replace("000000123", QByteArray::number(numero).rightJustified(9, '0'));
        xml.replace("<nNF>000123</nNF>", "<nNF>" + QByteArray::number(numero) + "</nNF>");
        return xml;
    }

    QString gravar(const QString& relativo, const QByteArray& conteudo)
    {
        const QString caminho = fNotas + QLatin1Char('/') + relativo;
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    }

    void rodarCiclo()
    {
        const std::shared_ptr<TTarefa> tarefa = fCiclo->carregarNotas();
        ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
        tarefa->lancarErro();
        EXPECT_FALSE(fEstado.processando);
    }

    QList<ServicoSimulado::Requisicao> funcao(const char* n) const
    {
        return sServico->requisicoesFuncao(QString::fromLatin1(n));
    }

    QStringList logs()
    {
        TDataSet log;
        fConexao->listarLog(log);
        QStringList textos;
        for (log.primeiro(); !log.eof(); log.proximo()) {
            textos.append(log.valor(QStringLiteral("DESCRICAO")).toString());
        }
        return textos;
    }

    // NOTA rows: (ARQUIVO_NOME, ARQUIVO_HASH, DESCRICAO, CHAVE)
    QList<QStringList> registros()
    {
        TDataSet d;
        fBanco.consultar(QStringLiteral("select ARQUIVO_NOME, ARQUIVO_HASH, DESCRICAO, CHAVE from NOTA order by ID"), d);
        QList<QStringList> linhas;
        for (d.primeiro(); !d.eof(); d.proximo()) {
            linhas.append({d.valor(QStringLiteral("ARQUIVO_NOME")).toString(), d.valor(QStringLiteral("ARQUIVO_HASH")).toString(),
                           d.valor(QStringLiteral("DESCRICAO")).toString(), d.valor(QStringLiteral("CHAVE")).toString()});
        }
        return linhas;
    }

    QVariant pendente(int linha, const char* campo) const
    {
        const TDataSet& d = fCiclo->getNotas();
        return d.valor(linha, d.indiceCampo(QString::fromLatin1(campo)));
    }

    QString statusNaGrade(int linha) const
    {
        TModeloNotasPendentes* m = fCiclo->getModeloPendentes();
        return m->data(m->index(linha, 3)).toString();
    }

    TClienteS3 clienteS3() const { return TClienteS3(fS3->getConexao()); }


    QTemporaryDir fPasta;
    QByteArray fXdgAnterior;
    std::unique_ptr<TS3Simulado> fS3;
    TBancoLocal fBanco;
    std::unique_ptr<TBancoLocalConnect> fConexao;
    TWebBrowserKestro fNavegador;
    TEstadoJanela fEstado;
    JanelaTeste fJanela;
    std::unique_ptr<TCicloEnvio> fCiclo;
    QString fNotas;
};

TEST_F(CicloEnvioTest, NotaNovaAnunciadaEnviadaERegistradaUmaSoVez)
{
    const QByteArray xml = fixture(QStringLiteral("nfe55_emitente.xml"));
    gravar(QStringLiteral("2024/nfe55_emitente.xml"), xml);
    rodarCiclo();

    const auto anuncios = funcao("4");
    ASSERT_EQ(anuncios.size(), 1);
    const QString zip = PastaPrograma::arquivo(QStringLiteral("Zip/nfe55_emitente.zip"));
    const QString md5Xml = Arquivos::md5Bytes(xml);
    using Par = std::pair<QString, QString>;
    const QList<Par> esperado{{QStringLiteral("funcao"), QStringLiteral("4")},
                              {QStringLiteral("id"), QStringLiteral("10")},
                              {QStringLiteral("hash"), stringToMD5(QStringLiteral("10"))},
                              {QStringLiteral("modelo"), QStringLiteral("55")},
                              {QStringLiteral("numero"), QStringLiteral("123")},
                              {QStringLiteral("dataEmissao"), QStringLiteral("2024-03-05")},
                              {QStringLiteral("tamanho"), QString::number(QFileInfo(zip).size())},
                              {QStringLiteral("chave"), QStringLiteral("35240311222333000181550010000001231123456788")},
                              {QStringLiteral("situacao"), QStringLiteral("0")},
                              {QStringLiteral("arquivoHash"), md5Xml},
                              {QStringLiteral("arquivoNome"), QStringLiteral("nfe55_emitente.zip")},
                              {QStringLiteral("terminal"), getTerminalName()},
                              {QStringLiteral("tipo"), QStringLiteral("0")},
                              {QStringLiteral("tamanhoXml"), QString::number(xml.size())}};
    EXPECT_EQ(anuncios.first().itens, esperado);
    EXPECT_EQ(anuncios.first().path, QStringLiteral("/kestro-connect/emissorAPI.php"));
    ASSERT_EQ(funcao("3").size(), 1);
    EXPECT_EQ(funcao("3").first().consulta.value(QStringLiteral("hash")), QStringLiteral("HASHCONTA"));

    // the private object in the company's bucket unzips to the very XML
    const std::optional<QByteArray> objeto = clienteS3().lerObjeto(EMPRESA, QStringLiteral("nfe55_emitente.zip"));
    ASSERT_TRUE(objeto.has_value());
    const TZip zipGuardado(*objeto);
    ASSERT_EQ(zipGuardado.listar().size(), 1);
    EXPECT_EQ(zipGuardado.listar().first().nome, QStringLiteral("nfe55_emitente.xml"));
    EXPECT_EQ(zipGuardado.ler(0), xml);
    const auto envios = fS3->getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + EMPRESA + QStringLiteral("/"));
    ASSERT_EQ(envios.size(), 1);
    const QJsonObject cab = envios.first().value(QStringLiteral("cabecalhos")).toObject();
    EXPECT_EQ(cab.value(QStringLiteral("x-amz-acl")).toString(), QStringLiteral("private"));
    EXPECT_EQ(cab.value(QStringLiteral("x-amz-meta-content-type")).toString(), QStringLiteral("text/xml"));
    EXPECT_TRUE(envios.first().value(QStringLiteral("assinatura")).toObject().value(QStringLiteral("valida")).toBool());
    EXPECT_TRUE(fCiclo->getPastasVerificadas().contains(EMPRESA));

    const auto linhas = registros();
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas.first(), (QStringList{zip, md5Xml, QStringLiteral("Enviado"),
                                           QStringLiteral("35240311222333000181550010000001231123456788")}));
    EXPECT_EQ(pendente(0, "STATUS").toInt(), 0);
    EXPECT_EQ(statusNaGrade(0), QStringLiteral("Enviado"));
    EXPECT_EQ(fJanela.filtros, (QList<QDate>{QDate(2024, 3, 1)}));
    // the folder was configured with a trailing separator: one separator before the name
    EXPECT_EQ(fCiclo->getArquivos(), QStringList{fNotas + QStringLiteral("/2024/nfe55_emitente.xml")});
    EXPECT_TRUE(fJanela.processos.contains(QStringLiteral("Verificando arquivo 1 de 1.")));
    EXPECT_TRUE(fJanela.processos.contains(QStringLiteral("Enviando nota 1 de 1...")));
    EXPECT_EQ(funcao("12").size(), 1);
    ASSERT_EQ(funcao("11").size(), 1);
    EXPECT_EQ(funcao("11").first().consulta.value(QStringLiteral("valorAtualizacao")), QString::number(xml.size()));

    // the next cycle sends nothing, also after the file was renamed
    rodarCiclo();
    ASSERT_TRUE(QFile::rename(fNotas + QStringLiteral("/2024/nfe55_emitente.xml"), fNotas + QStringLiteral("/outro nome.XML")));
    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 1);
    EXPECT_EQ(registros().size(), 1);
    EXPECT_EQ(fCiclo->getNotas().quantidadeRegistros(), 0);
    EXPECT_EQ(fCiclo->getModeloPendentes()->rowCount(), 0);
}

TEST_F(CicloEnvioTest, XmlEmUtf16ComMarcaDeOrdemEnviadoComoEsta)
{
    const QByteArray xml = fixture(QStringLiteral("nfe55_utf16.xml"));
    ASSERT_TRUE(xml.startsWith("\xFF\xFE"));
    gravar(QStringLiteral("utf16.xml"), xml);
    rodarCiclo();
    const auto anuncios = funcao("4");
    ASSERT_EQ(anuncios.size(), 1);
    EXPECT_EQ(anuncios.first().consulta.value(QStringLiteral("chave")),
              QStringLiteral("35240311222333000181550010000005551123456783"));
    EXPECT_EQ(anuncios.first().consulta.value(QStringLiteral("numero")), QStringLiteral("555"));
    EXPECT_EQ(anuncios.first().consulta.value(QStringLiteral("dataEmissao")), QStringLiteral("2024-03-09"));
    // the object holds the file's own bytes, not a re-encoded text
    const std::optional<QByteArray> objeto = clienteS3().lerObjeto(EMPRESA, QStringLiteral("utf16.zip"));
    ASSERT_TRUE(objeto.has_value());
    EXPECT_EQ(TZip(*objeto).ler(0), xml);
    EXPECT_EQ(registros().size(), 1);
}

TEST_F(CicloEnvioTest, CasosDeAceiteDaVarredura)
{
    responderPermissao(QStringLiteral("2024-03-06"), QStringLiteral("0"));
    gravar(QStringLiteral("antes_do_filtro.xml"), fixture(QStringLiteral("nfe55_emitente.xml")));     // 05/03
    gravar(QStringLiteral("sem_papel.xml"), fixture(QStringLiteral("nfe55_sem_papel.xml")));
    gravar(QStringLiteral("a/cte.xml"), fixture(QStringLiteral("cte57_remetente.xml")));              // 06/03
    gravar(QStringLiteral("b/evento.xml"), fixture(QStringLiteral("procEventoNFe_cancelamento.xml"))); // 2023
    gravar(QStringLiteral("c/nfce.xml.bak"), fixture(QStringLiteral("nfce65.xml")));                  // 07/03
    gravar(QStringLiteral("leia-me.txt"), fixture(QStringLiteral("nfce65.xml")));
    rodarCiclo();

    const TDataSet& notas = fCiclo->getNotas();
    ASSERT_EQ(notas.quantidadeRegistros(), 3);
    EXPECT_EQ(pendente(0, "CHAVE").toString(), QStringLiteral("35240399888777000166570010000045671876543210"));
    EXPECT_EQ(pendente(0, "TIPO").toString(), QStringLiteral("Remetente"));
    EXPECT_EQ(pendente(0, "NUMERO").toString(), QStringLiteral("4567"));
    EXPECT_EQ(pendente(0, "ID").toInt(), 1);
    // the event: today's date, no model nor number, its kind as the type
    EXPECT_EQ(pendente(1, "TIPO").toString(), QStringLiteral("Evento NF-e"));
    EXPECT_EQ(pendente(1, "SITUACAO").toString(), QStringLiteral("1"));
    EXPECT_EQ(pendente(1, "DATA_EMISSAO").toString(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(pendente(1, "MODELO").toString(), QString());
    EXPECT_EQ(pendente(1, "NUMERO").toString(), QString());
    EXPECT_EQ(pendente(1, "INSCRICAO").toString(), EMPRESA);
    EXPECT_EQ(pendente(1, "ID").toInt(), 2);
    EXPECT_EQ(pendente(2, "MODELO").toString(), QStringLiteral("65"));
    EXPECT_TRUE(pendente(2, "ARQUIVO").toString().endsWith(QLatin1String("/Zip/nfce.xml.zip")));

    const auto anuncios = funcao("4");
    ASSERT_EQ(anuncios.size(), 3);
    // the event variant: no model, number nor date keys; role code 4
    const auto& evento = anuncios.at(1).consulta;
    EXPECT_FALSE(evento.contains(QStringLiteral("modelo")));
    EXPECT_FALSE(evento.contains(QStringLiteral("dataEmissao")));
    EXPECT_EQ(evento.value(QStringLiteral("tipo")), QStringLiteral("4"));
    EXPECT_EQ(evento.value(QStringLiteral("situacao")), QStringLiteral("1"));
    EXPECT_EQ(anuncios.at(0).consulta.value(QStringLiteral("tipo")), QStringLiteral("2"));
    EXPECT_EQ(fJanela.titulos.first(), 3);
}

TEST_F(CicloEnvioTest, CancelarProximoEnvioVarreMasNaoEnvia)
{
    gravar(QStringLiteral("nota.xml"), fixture(QStringLiteral("nfe55_emitente.xml")));
    fJanela.cancelarProximo = true;
    rodarCiclo();
    EXPECT_EQ(fCiclo->getModeloPendentes()->rowCount(), 1);
    EXPECT_EQ(statusNaGrade(0), QStringLiteral("Há enviar"));
    EXPECT_FALSE(fJanela.cancelarProximo);
    EXPECT_EQ(fJanela.desmarcados, 1);
    EXPECT_TRUE(funcao("12").isEmpty());
    EXPECT_TRUE(funcao("4").isEmpty());
    EXPECT_TRUE(registros().isEmpty());
}

// Enough files for the zip helpers to take turns with the scan's own thread: every
// row comes back in the order the files were read, with its own zip holding its
// own bytes and its size.
TEST_F(CicloEnvioTest, MuitosArquivosVoltamNaOrdemDaLeituraCadaUmComSeuZip)
{
    constexpr int QUANTIDADE = 150;
    QList<QByteArray> conteudos;
    for (int i = 0; i < QUANTIDADE; ++i) {
        conteudos.append(nfe(5000 + i));
        gravar(QStringLiteral("lote/n%1.xml").arg(i, 3, 10, QLatin1Char('0')), conteudos.last());
    }
    fJanela.cancelarProximo = true;
    rodarCiclo();

    ASSERT_EQ(fCiclo->getNotas().quantidadeRegistros(), QUANTIDADE);
    ASSERT_EQ(fCiclo->getModeloPendentes()->rowCount(), QUANTIDADE);
    for (int i = 0; i < QUANTIDADE; ++i) {
        const QString zip = pendente(i, "ARQUIVO").toString();
        ASSERT_TRUE(zip.endsWith(QStringLiteral("/Zip/n%1.zip").arg(i, 3, 10, QLatin1Char('0')))) << i << zip.toStdString();
        EXPECT_EQ(pendente(i, "ID").toInt(), i + 1);
        EXPECT_EQ(pendente(i, "HASH").toString(), Arquivos::md5Bytes(conteudos.at(i))) << i;
        const QByteArray bytes = Arquivos::lerBytes(zip);
        EXPECT_EQ(pendente(i, "TAMANHO").toString(), QString::number(bytes.size())) << i;
        const TZip arquivo(bytes);
        ASSERT_EQ(arquivo.listar().size(), 1);
        EXPECT_EQ(arquivo.listar().first().nome, QStringLiteral("n%1.xml").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(arquivo.ler(0), conteudos.at(i)) << i;
    }
}

TEST_F(CicloEnvioTest, RecusaGuardaOFiltroEParaSemVarrer)
{
    responderPermissao(QStringLiteral("2024-02-02"), QStringLiteral("1"));
    gravar(QStringLiteral("nota.xml"), fixture(QStringLiteral("nfe55_emitente.xml")));
    rodarCiclo();
    EXPECT_EQ(fEstado.getFiltroData(), QDate(2024, 2, 2));
    EXPECT_TRUE(logs().contains(QStringLiteral("Erro carregamento: Acesso bloqueado do servidor.")));
    EXPECT_TRUE(fCiclo->getArquivos().isEmpty());
    EXPECT_TRUE(funcao("4").isEmpty());
    EXPECT_TRUE(funcao("12").isEmpty());
}

TEST_F(CicloEnvioTest, CicloNaoComecaSemConexaoOuComOutroRodando)
{
    gravar(QStringLiteral("nota.xml"), fixture(QStringLiteral("nfe55_emitente.xml")));
    fJanela.online = false;
    rodarCiclo();
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
    fJanela.online = true;
    fEstado.processando = true;
    const std::shared_ptr<TTarefa> tarefa = fCiclo->carregarNotas();
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    EXPECT_TRUE(fEstado.processando);   // the running cycle's flag is left alone
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
    fEstado.processando = false;
}

TEST_F(CicloEnvioTest, SegundoCicloPedidoDuranteOPrimeiroNaoComeca)
{
    for (int i = 0; i < 10; ++i) {
        gravar(QStringLiteral("%1.xml").arg(i), nfe(9300 + i));
    }
    const std::shared_ptr<TTarefa> primeiro = fCiclo->carregarNotas();
    const std::shared_ptr<TTarefa> segundo = fCiclo->carregarNotas();
    EXPECT_NE(primeiro, segundo);
    ASSERT_TRUE(primeiro->aguardar(Espera::LIMITE_MS));
    ASSERT_TRUE(segundo->aguardar(Espera::LIMITE_MS));
    EXPECT_EQ(funcao("3").size(), 1);
    EXPECT_EQ(funcao("4").size(), 10);
    EXPECT_EQ(fJanela.conexoesTestadas, 1);
    EXPECT_FALSE(fEstado.processando);
}

TEST_F(CicloEnvioTest, SegundoCicloPedidoDuranteOTesteDeConexaoDoPrimeiroNaoComeca)
{
    gravar(QStringLiteral("nota.xml"), fixture(QStringLiteral("nfe55_emitente.xml")));
    // the connection test waits in an event loop of its own (as the page client
    // does), where the first step of a second cycle runs
    std::shared_ptr<TTarefa> segundo;
    fJanela.aoTestarConexao = [&] {
        if (segundo) {
            return;
        }
        segundo = fCiclo->carregarNotas();
        aguardarAte([&] { return segundo->isConcluida(); });
    };
    const std::shared_ptr<TTarefa> primeiro = fCiclo->carregarNotas();
    ASSERT_TRUE(primeiro->aguardar(Espera::LIMITE_MS));
    ASSERT_TRUE(segundo);
    ASSERT_TRUE(segundo->aguardar(Espera::LIMITE_MS));
    EXPECT_EQ(fJanela.conexoesTestadas, 1);
    EXPECT_EQ(funcao("3").size(), 1);
    EXPECT_EQ(funcao("4").size(), 1);
    EXPECT_FALSE(fEstado.processando);
}

TEST_F(CicloEnvioTest, PedidoDeReenvioEnviaDeNovoNoMesmoCiclo)
{
    const QByteArray xml = fixture(QStringLiteral("nfe55_emitente.xml"));
    gravar(QStringLiteral("nota.xml"), xml);
    rodarCiclo();
    ASSERT_EQ(registros().size(), 1);

    responderPermissao(QStringLiteral("2024-03-01"), QStringLiteral("0"), QStringLiteral("1"));
    sServico->responder(QStringLiteral("7"),
                        QStringLiteral("/total/1/-total//chave1/35240311222333000181550010000001231123456788/-chave1/"));
    rodarCiclo();
    ASSERT_EQ(funcao("7").size(), 1);
    EXPECT_EQ(funcao("7").first().consulta.value(QStringLiteral("id")), QStringLiteral("10"));
    EXPECT_EQ(funcao("4").size(), 2);
    EXPECT_TRUE(logs().contains(QStringLiteral("ADVERTENCIA: Houve um total de 1 notas que foi solicitado pelo servidor o reenvio.")));
    EXPECT_EQ(registros().size(), 1);
    // the same document again: its usual object name is kept
    EXPECT_EQ(funcao("4").last().consulta.value(QStringLiteral("arquivoNome")), QStringLiteral("nota.zip"));

    // a failing resend request is logged and the cycle goes on
    sServico->responder(QStringLiteral("7"), QStringLiteral("/total/x/-total/"));
    rodarCiclo();
    bool registrado = false;
    for (const QString& l : logs()) {
        registrado = registrado || l.startsWith(QLatin1String("Erro ao aplicar advertencia: "));
    }
    EXPECT_TRUE(registrado);
    EXPECT_EQ(funcao("4").size(), 2);
}

TEST_F(CicloEnvioTest, LimiteDeArmazenamentoNaFronteira)
{
    const QByteArray a = nfe(1001);
    const QByteArray b = nfe(1002);
    gravar(QStringLiteral("1.xml"), a);
    gravar(QStringLiteral("2.xml"), b);
    // after the first row the storage is exactly at the limit (10 MB): not past it
    responderArmazenamento(10000000 - a.size(), 10);
    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 1);
    EXPECT_EQ(pendente(0, "STATUS").toInt(), 0);
    EXPECT_EQ(pendente(1, "STATUS").toInt(), 1);
    EXPECT_TRUE(logs().contains(QStringLiteral("Erro geral: ") + LIMITE));
    ASSERT_EQ(funcao("11").size(), 1);
    EXPECT_EQ(funcao("11").first().consulta.value(QStringLiteral("valorAtualizacao")), QStringLiteral("10000000"));
}

// Figures the service may answer past what 64 bits hold once multiplied or
// added: a limit too large to count in bytes is no limit, a use that would run
// past 64 bits is past any limit.
TEST_F(CicloEnvioTest, ArmazenamentoNosExtremosDe64Bits)
{
    constexpr qint64 MAXIMO = std::numeric_limits<qint64>::max();
    const struct {
        qint64 atual;
        qint64 limite;
        bool enviado;
    } casos[] = {
        {0, MAXIMO, true},
        {0, MAXIMO / 1000000 + 1, true},
        {MAXIMO - 10, MAXIMO, false},
    };
    int numero = 3001;
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.atual) + " / " + std::to_string(caso.limite));
        sServico->limparRegistro();
        gravar(QStringLiteral("%1.xml").arg(numero), nfe(numero));
        ++numero;
        responderArmazenamento(caso.atual, caso.limite);
        rodarCiclo();
        EXPECT_EQ(funcao("4").size(), caso.enviado ? 1 : 0);
        EXPECT_EQ(logs().contains(QStringLiteral("Erro geral: ") + LIMITE), !caso.enviado);
    }
}

TEST_F(CicloEnvioTest, ContaAlemDe2GBContinuaEnviando)
{
    gravar(QStringLiteral("1.xml"), nfe(2001));
    responderArmazenamento(3000000000LL, 5000);
    rodarCiclo();
    ASSERT_EQ(funcao("4").size(), 1);
    EXPECT_EQ(registros().size(), 1);
    EXPECT_EQ(funcao("11").first().consulta.value(QStringLiteral("valorAtualizacao")),
              QString::number(3000000000LL + nfe(2001).size()));
}

TEST_F(CicloEnvioTest, RelatorioDeArmazenamentoACadaCincoENoFim)
{
    for (int i = 1; i <= 12; ++i) {
        gravar(QStringLiteral("n%1.xml").arg(i, 2, 10, QLatin1Char('0')), nfe(3000 + i));
    }
    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 12);
    const auto relatorios = funcao("11");
    ASSERT_EQ(relatorios.size(), 3);
    const qint64 tamanho = nfe(3001).size();
    EXPECT_EQ(relatorios.at(0).consulta.value(QStringLiteral("valorAtualizacao")), QString::number(5 * tamanho));
    EXPECT_EQ(relatorios.at(1).consulta.value(QStringLiteral("valorAtualizacao")), QString::number(10 * tamanho));
    EXPECT_EQ(relatorios.at(2).consulta.value(QStringLiteral("valorAtualizacao")), QString::number(12 * tamanho));
    EXPECT_EQ(relatorios.at(0).consulta.value(QStringLiteral("id")), QStringLiteral("10"));
    EXPECT_EQ(fJanela.trafegos.size(), 2);
    // megabytes, then the run's elapsed minutes and seconds (a loaded machine may take more than a second)
    static const QRegularExpression formatoTrafego(QStringLiteral(R"(^\d+(,\d+)? MB\|\d{2}:\d{2}$)"));
    EXPECT_TRUE(formatoTrafego.match(fJanela.trafegos.first()).hasMatch()) << fJanela.trafegos.first().toStdString();
    EXPECT_EQ(fJanela.titulos.last(), 0);
    EXPECT_EQ(fJanela.gerenciamentos, 1);
    EXPECT_EQ(fJanela.finalizacoes, 1);
}

TEST_F(CicloEnvioTest, SemPendentesOuDesativadoNaoConsultaArmazenamento)
{
    rodarCiclo();
    EXPECT_TRUE(funcao("12").isEmpty());
    EXPECT_TRUE(funcao("11").isEmpty());
    gravar(QStringLiteral("1.xml"), nfe(4001));
    fEstado.sistemaOnline = false;
    rodarCiclo();
    EXPECT_EQ(fCiclo->getNotas().quantidadeRegistros(), 1);
    EXPECT_TRUE(funcao("12").isEmpty());
    EXPECT_TRUE(funcao("11").isEmpty());
    EXPECT_TRUE(registros().isEmpty());
}

TEST_F(CicloEnvioTest, RespostasDoAnuncio)
{
    gravar(QStringLiteral("duplicada.xml"), nfe(5001));
    gravar(QStringLiteral("negativa.xml"), nfe(5002));
    gravar(QStringLiteral("texto.xml"), nfe(5003));
    ServicoSimulado::Resposta duplicada;
    duplicada.corpo = QStringLiteral("3");
    ServicoSimulado::Resposta negativa;
    negativa.corpo = QStringLiteral("-1");
    ServicoSimulado::Resposta texto;
    texto.corpo = QStringLiteral("erro interno");
    sServico->responder(QStringLiteral("4"), QList<ServicoSimulado::Resposta>{duplicada, negativa, texto});
    rodarCiclo();

    // a duplicate is recorded and nothing is uploaded
    const auto linhas = registros();
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas.first().at(2), QStringLiteral("Não enviado - duplicidade"));
    EXPECT_EQ(pendente(0, "STATUS").toInt(), 3);
    EXPECT_TRUE(fS3->getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + EMPRESA + QStringLiteral("/")).isEmpty());
    // a negative or unreadable answer is a failed row, logged, not recorded
    EXPECT_EQ(pendente(1, "STATUS").toInt(), 3);
    EXPECT_EQ(pendente(2, "STATUS").toInt(), 3);
    int erros = 0;
    for (const QString& l : logs()) {
        erros += l.startsWith(QLatin1String("Erro: ")) ? 1 : 0;
    }
    EXPECT_EQ(erros, 2);

    sServico->responder(QStringLiteral("4"), QStringLiteral("0"));
    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 5);   // only the two failed ones came back
    EXPECT_EQ(registros().size(), 3);
}

TEST_F(CicloEnvioTest, AnuncioSemRespostaDepoisDuplicadoAindaEnvia)
{
    // The service took the announcement but its answer never arrived: the connection
    // dropped, or no answer at all (meanwhile the program could be killed or the
    // power cut, so the digest is on the disk before the announcement goes out).
    using Modo = ServicoSimulado::Resposta::Modo;
    constexpr int LIMITE_SEM_RESPOSTA_MS = 15000;
    const QString interrompidos = PastaPrograma::arquivo(TCicloEnvio::ARQUIVO_ANUNCIADOS_SEM_ENVIO());
    int numero = 5100;
    for (const Modo modo : {Modo::FecharConexao, Modo::Travar}) {
        SCOPED_TRACE(static_cast<int>(modo));
        sServico->limparRegistro();
        const QByteArray xml = nfe(++numero);
        const QString nome = QStringLiteral("perdida%1").arg(numero);
        gravar(nome + QStringLiteral(".xml"), xml);
        ServicoSimulado::Resposta semResposta;
        semResposta.modo = modo;
        sServico->responder(QStringLiteral("4"), semResposta);
        // the limit ends the announcement that never gets an answer; every other request of
        // the cycle gets its answer from the stand-in far sooner, however busy the machine
        TWebBrowserKestro::setLimiteNavegacaoMs(LIMITE_SEM_RESPOSTA_MS);
        const std::shared_ptr<TTarefa> tarefa = fCiclo->carregarNotas();
        ASSERT_TRUE(aguardarAte([&] { return !funcao("4").isEmpty(); }));
        EXPECT_EQ(Arquivos::lerBytes(interrompidos).trimmed(), Arquivos::md5Bytes(xml).toLatin1());
        EXPECT_EQ(QFile::permissions(interrompidos) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
        ASSERT_TRUE(tarefa->aguardar(LIMITE_SEM_RESPOSTA_MS + Espera::LIMITE_MS));
        TWebBrowserKestro::setLimiteNavegacaoMs(0);
        EXPECT_EQ(funcao("4").size(), 1);
        EXPECT_EQ(pendente(0, "STATUS").toInt(), 3);
        const auto antes = registros().size();

        // started again, the service calls it a duplicate (it remembers the
        // announcement): never stored, so it is uploaded and recorded
        fCiclo.reset();
        novoCiclo();
        sServico->responder(QStringLiteral("4"), QStringLiteral("0"));
        rodarCiclo();
        ASSERT_EQ(funcao("4").size(), 2);
        const std::optional<QByteArray> objeto = clienteS3().lerObjeto(EMPRESA, nome + QStringLiteral(".zip"));
        ASSERT_TRUE(objeto.has_value());
        EXPECT_EQ(TZip(*objeto).ler(0), xml);
        ASSERT_EQ(registros().size(), antes + 1);
        EXPECT_EQ(registros().last().at(2), QStringLiteral("Enviado"));
        EXPECT_FALSE(QFile::exists(interrompidos));
    }
}

// The program was killed after a document's record and before the list of
// interrupted sends was written back: the next cycle drops its digest, though it
// finds nothing to send, and keeps that of a document never recorded.
TEST_F(CicloEnvioTest, ListaDeInterrompidosPerdeOsJaRegistradosNoCicloSeguinte)
{
    const QByteArray xml = nfe(5200);
    gravar(QStringLiteral("registrada.xml"), xml);
    rodarCiclo();
    ASSERT_EQ(registros().size(), 1);
    const QString interrompidos = PastaPrograma::arquivo(TCicloEnvio::ARQUIVO_ANUNCIADOS_SEM_ENVIO());
    ASSERT_FALSE(QFile::exists(interrompidos));

    const QByteArray registrado = Arquivos::md5Bytes(xml).toLatin1();
    const QByteArray pendente = Arquivos::md5Bytes(nfe(5201)).toLatin1();
    QFile lista(interrompidos);
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly));
    lista.write(registrado + "\n" + pendente + "\n");
    lista.close();
    fCiclo.reset();
    novoCiclo();
    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 1) << "nothing announced again";
    EXPECT_EQ(Arquivos::lerBytes(interrompidos).trimmed(), pendente);
}

// The list of interrupted sends is there but cannot be read. Taken for an empty one,
// the first cycle that sent anything would write it back without what it held, and a
// document it names (announced before, never stored) would be answered as a duplicate
// and recorded without its upload: lost. Until the list is read, nothing is announced
// and the list is left as it is; read, it counts whole.
TEST_F(CicloEnvioTest, ListaDeInterrompidosIlegivelNaoAnunciaNadaEDepoisDeLidaVale)
{
    const QString interrompidos = PastaPrograma::arquivo(TCicloEnvio::ARQUIVO_ANUNCIADOS_SEM_ENVIO());
    // the service remembers every announcement: each one is answered as a duplicate
    sServico->responder(QStringLiteral("4"), QStringLiteral("1"));
    struct Caso {
        const char* nome;
        bool pasta;   // a folder at the list's path for a whole cycle; else the file cannot be opened as the program starts
        int numero;
    };
    for (const Caso& caso : {Caso{"arquivo ilegível ao iniciar", false, 5300}, Caso{"pasta no caminho", true, 5310}}) {
        SCOPED_TRACE(caso.nome);
        sServico->limparRegistro();
        const QByteArray anunciada = nfe(caso.numero), nova = nfe(caso.numero + 1);
        const QString nomeAnunciada = QStringLiteral("anunciada%1").arg(caso.numero);
        gravar(nomeAnunciada + QStringLiteral(".xml"), anunciada);
        gravar(QStringLiteral("nova%1.xml").arg(caso.numero), nova);
        const QByteArray lista = Arquivos::md5Bytes(anunciada).toLatin1() + "\n";
        const auto gravarLista = [&] {
            QFile f(interrompidos);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(lista);
        };
        const auto registrosAntes = registros().size();
        fCiclo.reset();
        if (caso.pasta) {
            ASSERT_TRUE(QDir().mkpath(interrompidos + QStringLiteral("/dentro")));
            novoCiclo();
            rodarCiclo();
            EXPECT_TRUE(funcao("4").isEmpty()) << "announced without the list";
            EXPECT_TRUE(funcao("12").isEmpty());
            EXPECT_EQ(registros().size(), registrosAntes);
            EXPECT_TRUE(QFileInfo(interrompidos + QStringLiteral("/dentro")).isDir());
            ASSERT_EQ(fCiclo->getNotas().quantidadeRegistros(), 2);
            EXPECT_EQ(pendente(0, "STATUS").toInt(), 1);
            EXPECT_EQ(pendente(1, "STATUS").toInt(), 1);
            const QString porque = QStringLiteral(
                "Erro geral: A lista de envios interrompidos não pôde ser lida; nenhuma nota será enviada enquanto ela "
                "não puder ser lida. Não foi possível ler o arquivo \"") + interrompidos + QStringLiteral("\": ");
            EXPECT_EQ(logs().filter(porque).size(), 1) << logs().join(u'\n').toStdString();
            // what the window's status panel tells meanwhile
            EXPECT_TRUE(fCiclo->getAvisoEnviosInterrompidos().startsWith(porque.mid(QStringLiteral("Erro geral: ").size())))
                << fCiclo->getAvisoEnviosInterrompidos().toStdString();
            // set right by hand: the file again
            QDir(interrompidos).removeRecursively();
            gravarLista();
        } else {
            gravarLista();
            TLeituraNegada negada(interrompidos);
            ASSERT_TRUE(negada.isPronto());
            QFile prova(interrompidos);
            ASSERT_FALSE(prova.open(QIODevice::ReadOnly)) << "the list can still be read";
            novoCiclo();
            EXPECT_TRUE(fCiclo->getAvisoEnviosInterrompidos().contains(interrompidos));
        }

        rodarCiclo();
        EXPECT_EQ(fCiclo->getAvisoEnviosInterrompidos(), QString());
        ASSERT_EQ(funcao("4").size(), 2);
        // the one announced before is uploaded all the same; the new one is a duplicate
        const std::optional<QByteArray> objeto = clienteS3().lerObjeto(EMPRESA, nomeAnunciada + QStringLiteral(".zip"));
        ASSERT_TRUE(objeto.has_value());
        EXPECT_EQ(TZip(*objeto).ler(0), anunciada);
        QMap<QString, QString> descricoes;
        for (const QStringList& r : registros().mid(registrosAntes)) {
            descricoes.insert(r.at(1), r.at(2));
        }
        EXPECT_EQ(descricoes, (QMap<QString, QString>{{Arquivos::md5Bytes(anunciada), QStringLiteral("Enviado")},
                                                      {Arquivos::md5Bytes(nova), QStringLiteral("Não enviado - duplicidade")}}));
        EXPECT_FALSE(QFileInfo::exists(interrompidos));
    }
}

TEST_F(CicloEnvioTest, EmpresaAdicionalNoSeuBucketComSeuId)
{
    gravar(QStringLiteral("adicional.xml"), fixture(QStringLiteral("cfe_canc.xml")));
    // an event whose key names the additional company as issuer is that company's,
    // though the account's company is examined last
    fEstado.setEmpresas({{ADICIONAL, QStringLiteral("20"), {}}, {EMPRESA, QStringLiteral("10"), {}}});
    gravar(QStringLiteral("evento.xml"), fixture(QStringLiteral("eventoCTe_cce.xml")));
    rodarCiclo();
    ASSERT_EQ(funcao("4").size(), 2);
    for (const auto& anuncio : funcao("4")) {
        EXPECT_EQ(anuncio.consulta.value(QStringLiteral("id")), QStringLiteral("20"));
        EXPECT_EQ(anuncio.consulta.value(QStringLiteral("hash")), stringToMD5(QStringLiteral("20")));
    }
    EXPECT_EQ(funcao("4").at(1).consulta.value(QStringLiteral("tipo")), QStringLiteral("4"));
    EXPECT_TRUE(clienteS3().lerObjeto(ADICIONAL, QStringLiteral("adicional.zip")).has_value());
    EXPECT_TRUE(clienteS3().lerObjeto(ADICIONAL, QStringLiteral("evento.zip")).has_value());
    EXPECT_FALSE(clienteS3().lerObjeto(EMPRESA, QStringLiteral("adicional.zip")).has_value());
    EXPECT_FALSE(clienteS3().lerObjeto(EMPRESA, QStringLiteral("evento.zip")).has_value());
}

TEST_F(CicloEnvioTest, ArmazenamentoParadoNoMeioDoEnvio)
{
    for (int i = 1; i <= 4; ++i) {
        gravar(QStringLiteral("p%1.xml").arg(i), nfe(6000 + i));
    }
    // the storage goes down while the second zip is being uploaded, after the
    // service was told about it
    fS3->pararNaRequisicao(QStringLiteral("PUT"), QStringLiteral("/") + EMPRESA + QStringLiteral("/p2.zip"));
    rodarCiclo();
    EXPECT_EQ(pendente(0, "STATUS").toInt(), 0);
    for (int linha = 1; linha < 4; ++linha) {
        EXPECT_EQ(pendente(linha, "STATUS").toInt(), 3) << linha;
        EXPECT_EQ(statusNaGrade(linha), QStringLiteral("Falha"));
    }
    EXPECT_EQ(registros().size(), 1);
    int erros = 0;
    for (const QString& l : logs()) {
        erros += l.startsWith(QLatin1String("Erro: ")) ? 1 : 0;
    }
    EXPECT_EQ(erros, 3);
    // the rows after it fail on the storage before they are announced
    EXPECT_EQ(funcao("4").size(), 2);

    // the program is closed and started again; the storage is back on the same
    // address. The service now knows the second document and calls it a
    // duplicate: it was never stored, so it is uploaded all the same
    const QString interrompidos = PastaPrograma::arquivo(TCicloEnvio::ARQUIVO_ANUNCIADOS_SEM_ENVIO());
    EXPECT_EQ(Arquivos::lerBytes(interrompidos).trimmed(), Arquivos::md5Bytes(nfe(6002)).toLatin1());
    fCiclo.reset();
    novoCiclo();
    QString erro;
    ASSERT_TRUE(fS3->iniciar(&erro)) << erro.toStdString();
    ServicoSimulado::Resposta duplicada;
    duplicada.corpo = QStringLiteral("1");
    ServicoSimulado::Resposta enviar;
    enviar.corpo = QStringLiteral("0");
    sServico->responder(QStringLiteral("4"), QList<ServicoSimulado::Resposta>{duplicada, enviar});
    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 5);
    EXPECT_EQ(fCiclo->getNotas().quantidadeRegistros(), 3);
    const auto linhas = registros();
    ASSERT_EQ(linhas.size(), 4);
    for (const QStringList& r : linhas) {
        EXPECT_EQ(r.at(2), QStringLiteral("Enviado")) << r.at(0).toStdString();
    }
    for (int i = 1; i <= 4; ++i) {
        const std::optional<QByteArray> objeto = clienteS3().lerObjeto(EMPRESA, QStringLiteral("p%1.zip").arg(i));
        ASSERT_TRUE(objeto.has_value()) << i;
        EXPECT_EQ(TZip(*objeto).ler(0), nfe(6000 + i)) << i;
    }
    EXPECT_FALSE(QFile::exists(interrompidos));

    // a duplicate of a document this program never failed to store stays unsent
    gravar(QStringLiteral("p5.xml"), nfe(6005));
    sServico->responder(QStringLiteral("4"), duplicada);
    rodarCiclo();
    EXPECT_EQ(registros().last().at(2), QStringLiteral("Não enviado - duplicidade"));
    EXPECT_FALSE(clienteS3().lerObjeto(EMPRESA, QStringLiteral("p5.zip")).has_value());
}

TEST_F(CicloEnvioTest, BucketSoELembradoDepoisDeListadoOuCriado)
{
    gravar(QStringLiteral("1.xml"), nfe(7001));
    // the storage goes down as the bucket list is asked for
    fS3->pararNaRequisicao(QStringLiteral("GET"), QStringLiteral("/$"));
    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 1);
    EXPECT_TRUE(fCiclo->getPastasVerificadas().isEmpty());
    EXPECT_TRUE(registros().isEmpty());
    EXPECT_EQ(pendente(0, "STATUS").toInt(), 3);

    ASSERT_TRUE(fS3->iniciar());
    rodarCiclo();
    EXPECT_EQ(fCiclo->getPastasVerificadas(), QStringList{EMPRESA});
    EXPECT_TRUE(clienteS3().listarBuckets().contains(EMPRESA));
    EXPECT_TRUE(clienteS3().lerObjeto(EMPRESA, QStringLiteral("1.zip")).has_value());
    EXPECT_EQ(registros().size(), 1);
}

TEST_F(CicloEnvioTest, ArquivosRuinsNaoParamOCiclo)
{
    gravar(QStringLiteral("boa.xml"), nfe(8001));
    gravar(QStringLiteral("malformado.xml"), fixture(QStringLiteral("malformado.xml")));
    gravar(QStringLiteral("truncado.xml"), fixture(QStringLiteral("truncado.xml")));
    QByteArray binario;
    for (int i = 0; i < 4096; ++i) {
        binario.append(static_cast<char>((i * 7919) % 256));
    }
    gravar(QStringLiteral("binario.xml"), binario);
    ASSERT_TRUE(QFile::link(fNotas + QStringLiteral("/nao-existe"), fNotas + QStringLiteral("/quebrado.xml")));

    rodarCiclo();
    EXPECT_EQ(registros().size(), 1);
    for (const QString& l : logs()) {
        EXPECT_FALSE(l.startsWith(QLatin1String("Erro leitura de arquivo: "))) << l.toStdString();
    }

    fJanela.exibirErros = true;
    rodarCiclo();
    QStringList leitura;
    for (const QString& l : logs()) {
        if (l.startsWith(QLatin1String("Erro leitura de arquivo: "))) {
            leitura.append(l);
        }
    }
    // the malformed date; the truncated and the binary files carry no key and are
    // simply passed over, and a broken link is no file to the scan
    EXPECT_EQ(leitura.size(), 1) << leitura.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(registros().size(), 1);
}

TEST_F(CicloEnvioTest, ZipNuncaSobrescreveOutroDocumento)
{
    // two XML files of the same name in one cycle
    const QByteArray a = nfe(9001);
    const QByteArray b = nfe(9002);
    gravar(QStringLiteral("loja1/nota.xml"), a);
    gravar(QStringLiteral("loja2/nota.xml"), b);
    // the bucket already holds another document under the name of a third one
    const QByteArray c = nfe(9003);
    TClienteS3 s3 = clienteS3();
    s3.criarBucket(EMPRESA);
    const QString outroZip = fPasta.filePath(QStringLiteral("outro.zip"));
    Arquivos::compactar(outroZip, {{QStringLiteral("antiga.xml"), nfe(9999)}});
    const QByteArray antigo = Arquivos::lerBytes(outroZip);
    s3.enviarObjeto(EMPRESA, QStringLiteral("terceira.zip"), antigo);
    gravar(QStringLiteral("terceira.xml"), c);

    rodarCiclo();
    QStringList nomes;
    for (const auto& r : funcao("4")) {
        nomes.append(r.consulta.value(QStringLiteral("arquivoNome")));
    }
    const QString distintaB = QStringLiteral("nota_") + Arquivos::md5Bytes(b) + QStringLiteral(".zip");
    const QString distintaC = QStringLiteral("terceira_") + Arquivos::md5Bytes(c) + QStringLiteral(".zip");
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("nota.zip"), distintaB, distintaC}));
    EXPECT_EQ(TZip(*s3.lerObjeto(EMPRESA, QStringLiteral("nota.zip"))).ler(0), a);
    EXPECT_EQ(TZip(*s3.lerObjeto(EMPRESA, distintaB)).ler(0), b);
    EXPECT_EQ(TZip(*s3.lerObjeto(EMPRESA, distintaC)).ler(0), c);
    EXPECT_EQ(*s3.lerObjeto(EMPRESA, QStringLiteral("terceira.zip")), antigo);
    // what was recorded names the zip as it was stored
    QStringList gravados;
    for (const QStringList& r : registros()) {
        gravados.append(QFileInfo(r.at(0)).fileName());
    }
    EXPECT_EQ(gravados, (QStringList{QStringLiteral("nota.zip"), distintaB, distintaC}));
    EXPECT_TRUE(QFile::exists(PastaPrograma::arquivo(QStringLiteral("Zip/") + distintaC)));
    // the bucket was listed once, signed as sent; only the name it held was asked for
    const auto listagens = fS3->getRequisicoes(QStringLiteral("GET"), QStringLiteral("/") + EMPRESA + QStringLiteral("?"));
    ASSERT_EQ(listagens.size(), 1);
    EXPECT_TRUE(listagens.first().value(QStringLiteral("assinatura")).toObject().value(QStringLiteral("valida")).toBool());
    const auto consultas = fS3->getRequisicoes(QStringLiteral("HEAD"), QStringLiteral("/") + EMPRESA + QStringLiteral("/"));
    ASSERT_FALSE(consultas.isEmpty());
    for (const QJsonObject& consulta : consultas) {
        EXPECT_EQ(consulta.value(QStringLiteral("caminho")).toString(),
                  QStringLiteral("/") + EMPRESA + QStringLiteral("/terceira.zip"));
    }
}

TEST_F(CicloEnvioTest, ZipQueNaoPodeSerGravadoFicaParaOProximoCiclo)
{
    gravar(QStringLiteral("boa.xml"), nfe(9101));
    gravar(QStringLiteral("bloqueada.xml"), nfe(9102));
    // something that is no file stands where the zip goes
    const QString ocupado = PastaPrograma::arquivo(QStringLiteral("Zip/bloqueada.zip"));
    ASSERT_TRUE(QDir().mkpath(ocupado));
    fJanela.exibirErros = true;
    rodarCiclo();

    ASSERT_EQ(registros().size(), 1);
    EXPECT_EQ(QFileInfo(registros().first().at(0)).fileName(), QStringLiteral("boa.zip"));
    QStringList leitura;
    for (const QString& l : logs()) {
        if (l.startsWith(QLatin1String("Erro leitura de arquivo: Falha ao compactar o arquivo."))) {
            leitura.append(l);
        }
    }
    ASSERT_EQ(leitura.size(), 1) << logs().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(leitura.first().contains(QLatin1String("bloqueada.xml"))) << leitura.first().toStdString();

    ASSERT_TRUE(QDir(ocupado).removeRecursively());
    rodarCiclo();
    ASSERT_EQ(registros().size(), 2);
    EXPECT_EQ(TZip(*clienteS3().lerObjeto(EMPRESA, QStringLiteral("bloqueada.zip"))).ler(0), nfe(9102));
}

TEST_F(CicloEnvioTest, SemPastaConfiguradaVarreAPastaDoPrograma)
{
    fBanco.executar(QStringLiteral("delete from DIRETORIO"));
    gravar(QStringLiteral("nota.xml"), nfe(9201));
    rodarCiclo();
    EXPECT_EQ(fCiclo->getArquivos(), QStringList{fNotas + QStringLiteral("/nota.xml")});
    EXPECT_EQ(registros().size(), 1);
}

TEST_F(CicloEnvioTest, FecharDuranteOCicloParaSemPerderNada)
{
    for (int i = 0; i < 40; ++i) {
        gravar(QStringLiteral("lote/%1.xml").arg(i, 2, 10, QLatin1Char('0')), nfe(20000 + i));
    }
    fCiclo->setPausaMs(1);
    fCiclo->carregarNotas();
    // the window closing once the first documents were announced: the cycle is
    // cancelled and waited for
    ASSERT_TRUE(aguardarAte([&] { return funcao("4").size() >= 3; }));
    fCiclo.reset();
    EXPECT_FALSE(fEstado.processando);
    // whatever was recorded was uploaded; the rest is found by the next cycle
    TClienteS3 s3 = clienteS3();
    for (const QStringList& r : registros()) {
        EXPECT_TRUE(s3.lerObjeto(EMPRESA, QFileInfo(r.at(0)).fileName()).has_value()) << r.at(0).toStdString();
    }
    ASSERT_LT(registros().size(), 40);
    // The service remembers what it was told: a document announced and not recorded
    // is a duplicate to it now, and is uploaded all the same.
    novoCiclo();
    rodarCiclo();
    const auto linhas = registros();
    ASSERT_EQ(linhas.size(), 40);
    qsizetype envios = 0;
    for (const QStringList& r : linhas) {
        EXPECT_EQ(r.at(2), QStringLiteral("Enviado")) << r.at(0).toStdString();
        const QString objeto = QFileInfo(r.at(0)).fileName();
        const std::optional<QByteArray> guardado = s3.lerObjeto(EMPRESA, objeto);
        ASSERT_TRUE(guardado.has_value()) << objeto.toStdString();
        EXPECT_EQ(TZip(*guardado).ler(0), nfe(20000 + objeto.left(2).toInt())) << objeto.toStdString();
        envios += fS3->getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + EMPRESA + QLatin1Char('/') + objeto).size();
    }
    // each once, but for an upload the closing cut short, which goes again
    EXPECT_LE(envios, 41);
    EXPECT_FALSE(QFile::exists(PastaPrograma::arquivo(TCicloEnvio::ARQUIVO_ANUNCIADOS_SEM_ENVIO())));
}

TEST_F(CicloEnvioTest, LogQueNaoPodeSerGravadoTerminaOCicloUmaVezEOProximoRoda)
{
    gravar(QStringLiteral("a.xml"), nfe(5301));
    gravar(QStringLiteral("b.xml"), nfe(5302));
    ServicoSimulado::Resposta recusa;
    recusa.corpo = QStringLiteral("-1");
    sServico->responder(QStringLiteral("4"), QList<ServicoSimulado::Resposta>{recusa, recusa});
    // a damaged database: events can no longer be written
    fBanco.executar(QStringLiteral("CREATE TRIGGER LOG_QUEBRADO BEFORE INSERT ON LOG "
                                   "BEGIN SELECT RAISE(ABORT, 'banco danificado'); END"));
    const int logsAntes = logs().size();
    rodarCiclo();

    // the first failed row could not be logged: the cycle ends there, and ends whole
    EXPECT_EQ(funcao("4").size(), 1);
    EXPECT_FALSE(fEstado.processando);
    EXPECT_EQ(fJanela.pausasLista, (QList<bool>{true, false}));
    EXPECT_EQ(fJanela.habilitacoes, 2);
    EXPECT_EQ(fJanela.finalizacoes, 1);
    EXPECT_EQ(logs().size(), logsAntes);
    // reported once, in the program's own log
    ASSERT_TRUE(Arquivos::aguardarEscrita(Espera::LIMITE_MS));
    const QString logPrograma = Sistema::resolverNomeLog(Sistema::getNomeExecutavel(true) + QStringLiteral(".txt"));
    const QString texto = QString::fromLatin1(Arquivos::lerBytes(logPrograma));
    EXPECT_EQ(texto.count(QStringLiteral("banco danificado")), 1) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("Erro: O servidor recusou o arquivo \"a.zip\" (resposta -1).")), 1)
        << texto.toStdString();

    // writable again: the next cycle runs and sends both
    fBanco.executar(QStringLiteral("DROP TRIGGER LOG_QUEBRADO"));
    sServico->responder(QStringLiteral("4"), QStringLiteral("0"));
    rodarCiclo();
    EXPECT_EQ(registros().size(), 2);
    EXPECT_EQ(funcao("4").size(), 3);
    EXPECT_FALSE(fEstado.processando);
}

TEST_F(CicloEnvioTest, PassagemAJanelaQueFalhaTerminaOCicloERegistraUmaVez)
{
    gravar(QStringLiteral("a.xml"), nfe(5351));
    fJanela.falharTitulo = true;
    rodarCiclo();
    EXPECT_FALSE(fEstado.processando);
    EXPECT_EQ(fJanela.pausasLista, (QList<bool>{true, false}));
    EXPECT_EQ(fJanela.habilitacoes, 2);
    EXPECT_EQ(logs().filter(QStringLiteral("janela indisponível")), QStringList{QStringLiteral("Erro geral: janela indisponível")});
    EXPECT_TRUE(registros().isEmpty());
    // "Enviar agora" works again: the next cycle runs and sends
    rodarCiclo();
    EXPECT_EQ(registros().size(), 1);
}

TEST_F(CicloEnvioTest, FilaComNomeDeXmlNaoPrendeOCiclo)
{
    gravar(QStringLiteral("boa.xml"), nfe(5401));
    const QByteArray fila = QFile::encodeName(fNotas + QStringLiteral("/fila.xml"));
    ASSERT_EQ(::mkfifo(fila.constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fNotas + QStringLiteral("/fila.xml"), fNotas + QStringLiteral("/link-fila.xml")));
    rodarCiclo();
    EXPECT_EQ(fCiclo->getArquivos(), QStringList{fNotas + QStringLiteral("/boa.xml")});
    EXPECT_EQ(registros().size(), 1);
}

TEST_F(CicloEnvioTest, CopiaIdenticaNoMesmoCicloVaiUmaVez)
{
    const QByteArray a = nfe(9101);
    gravar(QStringLiteral("x/nota.xml"), a);
    gravar(QStringLiteral("y/copia.xml"), a);
    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 1);
    EXPECT_EQ(registros().size(), 1);
}

// A key pair that may list and create buckets and put objects but not read them:
// every read is refused (403), so whether a name is taken is unknown. Every
// document goes under its distinct name, which never overwrites another one, and
// is recorded; nothing fails and nothing goes twice.
TEST_F(CicloEnvioTest, ChaveSemLeituraEnviaTudoComNomeDistinto)
{
    fS3->parar();
    fS3->setSomenteEscrita(true);
    QString erro;
    ASSERT_TRUE(fS3->iniciar(&erro)) << erro.toStdString();
    // the bucket holds another document under the name of the first one
    const QString outroZip = fPasta.filePath(QStringLiteral("outro.zip"));
    Arquivos::compactar(outroZip, {{QStringLiteral("antiga.xml"), nfe(9999)}});
    const QByteArray antigo = Arquivos::lerBytes(outroZip);
    clienteS3().criarBucket(EMPRESA);
    clienteS3().enviarObjeto(EMPRESA, QStringLiteral("nota1.zip"), antigo);

    const QList<std::pair<QString, QByteArray>> arquivos{
        {QStringLiteral("nota1"), nfe(9201)},
        {QStringLiteral("nota2"), nfe(9202)},
        {QStringLiteral("cancelamento"), fixture(QStringLiteral("procEventoNFe_cancelamento.xml"))}};
    QStringList esperados;
    for (const auto& [base, xml] : arquivos) {
        gravar(base + QStringLiteral(".xml"), xml);
        esperados.append(base + QStringLiteral("_") + Arquivos::md5Bytes(xml) + QStringLiteral(".zip"));
    }
    rodarCiclo();

    QStringList anunciados;
    for (const auto& r : funcao("4")) {
        anunciados.append(r.consulta.value(QStringLiteral("arquivoNome")));
    }
    anunciados.sort();
    esperados.sort();
    EXPECT_EQ(anunciados, esperados);
    QStringList gravados;
    for (const QStringList& r : registros()) {
        EXPECT_EQ(r.at(2), QStringLiteral("Enviado"));
        gravados.append(QFileInfo(r.at(0)).fileName());
    }
    gravados.sort();
    EXPECT_EQ(gravados, esperados);
    for (int i = 0; i < fCiclo->getNotas().quantidadeRegistros(); ++i) {
        EXPECT_EQ(pendente(i, "STATUS").toInt(), 0);
    }
    for (const QString& texto : logs()) {
        EXPECT_FALSE(texto.startsWith(QLatin1String("Erro"))) << texto.toStdString();
    }
    EXPECT_FALSE(fS3->getRequisicoes(QStringLiteral("HEAD")).isEmpty());
    for (const QJsonObject& r : fS3->getRequisicoes(QStringLiteral("HEAD"))) {
        EXPECT_EQ(r.value(QStringLiteral("recusada")).toString(), QStringLiteral("AccessDenied"));
    }

    // read back with a key pair that may read: each document once, the old one untouched
    fS3->parar();
    fS3->setSomenteEscrita(false);
    ASSERT_TRUE(fS3->iniciar(&erro)) << erro.toStdString();
    for (qsizetype i = 0; i < arquivos.size(); ++i) {
        const QString nome = arquivos[i].first + QStringLiteral("_") + Arquivos::md5Bytes(arquivos[i].second)
                             + QStringLiteral(".zip");
        const std::optional<QByteArray> objeto = clienteS3().lerObjeto(EMPRESA, nome);
        ASSERT_TRUE(objeto.has_value()) << nome.toStdString();
        EXPECT_EQ(TZip(*objeto).ler(0), arquivos[i].second);
    }
    EXPECT_EQ(*clienteS3().lerObjeto(EMPRESA, QStringLiteral("nota1.zip")), antigo);

    rodarCiclo();
    EXPECT_EQ(funcao("4").size(), 3);
    EXPECT_EQ(registros().size(), 3);
}

// A company with an alphanumeric CNPJ (letters upper case in its documents and
// keys), registered as typed, in lower case and with punctuation: its document and
// its event are its own, announced with its id, and stored in the bucket named
// after its inscription in lower case (S3 refuses upper-case bucket names).
TEST_F(CicloEnvioTest, CnpjAlfanumericoDocumentoEEventoNoBucketEmMinusculas)
{
    const QByteArray alfanumerico = QByteArrayLiteral("12ABC34501DE35");
    const QString bucket = QStringLiteral("12abc34501de35");
    fEstado.setInscricaoEmpresa(QStringLiteral("12abc34501de35"));
    fEstado.setEmpresas({{QStringLiteral("12.abc.345/01de-35"), QStringLiteral("10"), {}},
                         {ADICIONAL, QStringLiteral("20"), {}}});
    QByteArray documento = fixture(QStringLiteral("nfe55_emitente.xml"));
    documento.replace(EMPRESA.toLatin1(), alfanumerico);
    QByteArray evento = fixture(QStringLiteral("procEventoNFe_cancelamento.xml"));
    evento.replace(EMPRESA.toLatin1(), alfanumerico);
    const QString chave = QStringLiteral("352403") + QString::fromLatin1(alfanumerico)
                          + QStringLiteral("550010000001231123456788");
    ASSERT_TRUE(documento.contains(chave.toLatin1()) && evento.contains(chave.toLatin1()));
    gravar(QStringLiteral("documento.xml"), documento);
    gravar(QStringLiteral("evento.xml"), evento);
    rodarCiclo();

    const auto anuncios = funcao("4");
    ASSERT_EQ(anuncios.size(), 2);
    QStringList tipos;
    for (const auto& anuncio : anuncios) {
        EXPECT_EQ(anuncio.consulta.value(QStringLiteral("id")), QStringLiteral("10"));
        EXPECT_EQ(anuncio.consulta.value(QStringLiteral("chave")), chave);
        tipos.append(anuncio.consulta.value(QStringLiteral("tipo")));
    }
    tipos.sort();
    EXPECT_EQ(tipos, (QStringList{QStringLiteral("0"), QStringLiteral("4")}));
    const QList<QJsonObject> criacao = fS3->getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + bucket);
    ASSERT_FALSE(criacao.isEmpty());
    EXPECT_EQ(criacao.first().value(QStringLiteral("caminho")).toString(), QStringLiteral("/") + bucket);
    EXPECT_EQ(TZip(*clienteS3().lerObjeto(bucket, QStringLiteral("documento.zip"))).ler(0), documento);
    EXPECT_EQ(TZip(*clienteS3().lerObjeto(bucket, QStringLiteral("evento.zip"))).ler(0), evento);
    EXPECT_TRUE(fCiclo->getPastasVerificadas().contains(bucket));
    const auto linhas = registros();
    ASSERT_EQ(linhas.size(), 2);
    for (const QStringList& r : linhas) {
        EXPECT_EQ(r.at(2), QStringLiteral("Enviado"));
        EXPECT_EQ(r.at(3), chave);
    }
}

}  // namespace
