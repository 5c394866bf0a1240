#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "AnexosServidor.h"
#include "EntidadesDao.h"
#include "URegistroConnector.h"
#include "UPastaPrograma.h"
#include "USistema.h"
#include "UUnidades.h"
#include "manifesto/UDocumento.h"
#include "manifesto/UParticipacao.h"
#include "UCtr.h"
#include "UDao.h"
#include "manifesto/UEmpresaPesquisa.h"
#include "manifesto/UMapaEmpresas.h"

// The company search model read from the test run's server, the company map and the search
// by inscription.

class EmpresasServidor : public ServidorDao {
protected:
    void SetUp() override
    {
        ServidorDao::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const char* ddl : {
                 "create table EMPRESA (ID integer not null primary key, CODIGO integer, APELIDO varchar(20), CNPJ "
                 "varchar(14), CPF varchar(11), RAZAO_SOCIAL varchar(60), NOME_FANTASIA varchar(60), UF char(2), "
                 "COMPUTADOR varchar(40), ULTIMA_BUSCA_MANIFESTO timestamp, CONSUMO_INDEVIDO smallint, "
                 "CONFIGURACAO_MANIFESTO_NFE smallint, ULTIMA_EMISSAO_NFCE timestamp, CONSUMO_INDEVIDO_NFCE smallint, "
                 "BUSCAR_NFCE smallint)",
                 "create table CONFIGURACAO_MANIFESTO_NFE (ID integer not null primary key, ID_EMPRESA integer, "
                 "MANIFESTO_AUTOMATICO smallint, TIPO_MANIFESTO_AUTOMATICO smallint, constraint FK_CONF_EMPRESA "
                 "foreign key (ID_EMPRESA) references EMPRESA (ID))",
                 "insert into EMPRESA (ID, CODIGO, CNPJ, RAZAO_SOCIAL, UF) values (1, 12, '11222333000181', 'Alfa / "
                 "Beta Ltda', 'SP')",
                 "insert into EMPRESA (ID, CODIGO, CNPJ, RAZAO_SOCIAL) values (2, 13, '12ABC34501DE35', 'Gama')",
                 "insert into EMPRESA (ID, CODIGO, CPF, RAZAO_SOCIAL) values (3, 14, '12345678909', 'Pessoa')",
                 "insert into CONFIGURACAO_MANIFESTO_NFE values (1, 1, 1, 2)",
             }) {
            executar(conexao.get(), QString::fromUtf8(ddl));
        }
    }
    void TearDown() override
    {
        MapaEmpresas::liberar();
        TCtrRegistro::liberarInstancias();
        ServidorDao::TearDown();
    }
};

TEST_F(EmpresasServidor, LidaPeloObjetoDeAcessoComAsColunasLigadas)
{
    TCtr<TEmpresaPesquisa>* ctr = TCtrRegistro::getInstancia<TEmpresaPesquisa>();
    EXPECT_EQ(dynamic_cast<TDao<TObject>*>(ctr->getDao()), nullptr);
    auto alfa = ctr->buscarPorID(1);
    ASSERT_TRUE(alfa);
    EXPECT_EQ(alfa->getRazaoSocial(), QStringLiteral("Alfa / Beta Ltda"));
    EXPECT_EQ(alfa->getUF(), QStringLiteral("SP"));
    EXPECT_TRUE(alfa->isManifestoAutomatico());  // from the joined table
    EXPECT_EQ(alfa->getTipoManifestoAutomatico(), TTipoManifesto::tmDesconhecimento);
    auto gama = ctr->buscarPorID(2);
    ASSERT_TRUE(gama);
    EXPECT_FALSE(gama->isManifestoAutomatico());  // no configuration row
}

TEST_F(EmpresasServidor, MapaEBuscaPorInscricao)
{
    const auto& mapa = MapaEmpresas::getMapaEmpresa();
    EXPECT_EQ(mapa.size(), 3u);  // the person by its CPF
    ASSERT_NE(MapaEmpresas::getEmpresa("11222333000181"), nullptr);
    EXPECT_EQ(MapaEmpresas::getEmpresa("11222333000181")->getCodigo(), 12);
    // an alphanumeric CNPJ is found whatever the case of its letters
    ASSERT_NE(MapaEmpresas::getEmpresa("12abc34501de35"), nullptr);
    EXPECT_EQ(MapaEmpresas::getEmpresa("12abc34501de35")->getId(), 2);
    EXPECT_EQ(MapaEmpresas::getEmpresa(""), nullptr);
    EXPECT_EQ(MapaEmpresas::getEmpresa("99999999000199"), nullptr);

    // rebuilt on request: a company added since is seen
    executar(conexao.get(), QStringLiteral("insert into EMPRESA (ID, CODIGO, CNPJ) values (4, 15, '44555666000177')"));
    EXPECT_EQ(MapaEmpresas::getEmpresa("44555666000177"), nullptr);
    MapaEmpresas::atualizarMapaEmpresa();
    EXPECT_NE(MapaEmpresas::getEmpresa("44555666000177"), nullptr);

    // the search by CNPJ and by CPF, on a lent connection or the registered controller
    auto porCpf = MapaEmpresas::buscarEmpresa("12345678909", conexao.get());
    ASSERT_TRUE(porCpf);
    EXPECT_EQ(porCpf->getInscricao(), QStringLiteral("12345678909"));
    auto porCnpj = MapaEmpresas::buscarEmpresa("12ABC34501de35");
    ASSERT_TRUE(porCnpj);
    EXPECT_EQ(porCnpj->getRazaoSocial(), QStringLiteral("Gama"));
    EXPECT_FALSE(MapaEmpresas::buscarEmpresa("x' or '1' = '1"));
    EXPECT_FALSE(MapaEmpresas::buscarEmpresa(""));
}

// The company map and the search by inscription read through the registered controller, which
// keeps its attachment for the whole run: after the server ended it (killed, or every attachment
// ended as a restart ends them) both read on a new one. When no new one can be made, the rebuild
// tells the sentence and the map built before stays.
TEST_F(EmpresasServidor, MapaEBuscaDepoisDeOAnexoSePerder)
{
    ASSERT_EQ(MapaEmpresas::getMapaEmpresa().size(), 3u);
    TFbConexao* mantida = TCtrRegistro::getInstancia<TEmpresaPesquisa>()->getConexao();

    executar(conexao.get(), QStringLiteral("insert into EMPRESA (ID, CODIGO, CNPJ) values (4, 15, '44555666000177')"));
    AnexosServidor::idAnexo(mantida);  // the kept attachment is among those ended
    EXPECT_GE(AnexosServidor::derrubarOutros(conexao.get()), 1);
    MapaEmpresas::atualizarMapaEmpresa();
    ASSERT_NE(MapaEmpresas::getEmpresa("44555666000177"), nullptr);
    EXPECT_EQ(MapaEmpresas::getEmpresa("44555666000177")->getCodigo(), 15);

    AnexosServidor::derrubar(conexao.get(), mantida);
    auto gama = MapaEmpresas::buscarEmpresa("12ABC34501de35");
    ASSERT_TRUE(gama);
    EXPECT_EQ(gama->getRazaoSocial(), QStringLiteral("Gama"));

    executar(conexao.get(), QStringLiteral("update EMPRESA set RAZAO_SOCIAL = 'Gama Nova' where ID = 2"));
    AnexosServidor::derrubar(conexao.get(), mantida);
    const QString servidor = mantida->getServidor();
    mantida->setServidor(QStringLiteral("127.0.0.1/1"));  // nobody listens there
    QString falha;
    try {
        MapaEmpresas::atualizarMapaEmpresa();
    } catch (const std::exception& e) {
        falha = mensagemDe(e);
    }
    EXPECT_EQ(falha, QStringLiteral("Falha ao criar a conexão com o banco de dados para a configuração \"%1\".")
                         .arg(configuracao->getNome()));
    ASSERT_NE(MapaEmpresas::getEmpresa("12ABC34501DE35"), nullptr);
    EXPECT_EQ(MapaEmpresas::getEmpresa("12ABC34501DE35")->getRazaoSocial(), QStringLiteral("Gama"));

    mantida->setServidor(servidor);
    MapaEmpresas::atualizarMapaEmpresa();
    EXPECT_EQ(MapaEmpresas::getEmpresa("12ABC34501DE35")->getRazaoSocial(), QStringLiteral("Gama Nova"));
}

TEST(EmpresaPesquisa, InscricaoMascarasEUltimaEmissao)
{
    TEmpresaPesquisa e;
    e.setCpf("12345678909");
    EXPECT_EQ(e.getInscricao(), QStringLiteral("12345678909"));
    e.setCnpj("11222333000181");
    EXPECT_EQ(e.getInscricao(), QStringLiteral("12345678909"));
    EXPECT_EQ(e.getCnpjComMascara(), QStringLiteral("11.222.333/0001-81"));
    TEmpresaPesquisa cpfNoCnpj;
    cpfNoCnpj.setCnpj("12345678909");
    EXPECT_EQ(cpfNoCnpj.getCpfComMascara(), QStringLiteral("123.456.789-09"));
    EXPECT_TRUE(TEmpresaPesquisa().getCpfComMascara().isEmpty());

    const QDateTime agora(QDate(2026, 3, 15), QTime(10, 30));
    TEmpresaPesquisa::setAgora(agora);
    const struct {
        QDateTime guardado;
        QDateTime esperado;
    } casos[] = {
        {QDateTime(), QDateTime(QDate(2026, 2, 1), QTime(0, 0))},  // zero: first day of last month
        {agora.addDays(-150), agora.addDays(-99)},                 // too old
        {agora.addDays(3), QDateTime(QDate(2026, 3, 15), QTime(0, 0))},  // in the future: today
        {agora.addDays(-10), agora.addDays(-10)},                  // within bounds: kept
        // whole days of 24 hours, not calendar days
        {agora.addDays(-100), agora.addDays(-99)},                       // exactly 100 days
        {agora.addDays(-100).addSecs(60), agora.addDays(-100).addSecs(60)},  // 99 days 23:59: kept
        {agora.addDays(100).addSecs(-60), QDateTime(QDate(2026, 3, 15), QTime(0, 0))},  // ahead, 99 days: today
    };
    for (const auto& caso : casos) {
        TEmpresaPesquisa empresa;
        empresa.setUltimaEmissaoNfce(caso.guardado.isValid() ? TDateTime(caso.guardado) : TDateTime());
        EXPECT_EQ(empresa.getUltimaEmissaoNfce().paraQDateTime(), caso.esperado) << caso.guardado.toString().toStdString();
    }
    TEmpresaPesquisa::setAgora(QDateTime());
}

TEST(EmpresaPesquisa, RegistradaPeloPrograma)
{
    registrarClassesConnector();
    EXPECT_EQ(Rtti::getClasse(QStringLiteral("UEmpresaPesquisa.TEmpresaPesquisa")), &TEmpresaPesquisa::classeEstatica());
}

namespace {

// A document of that model from 11222333000181 (company 12) to the recipient, issued in March 2024.
QString xmlDocumento(const char* modelo, const QString& emitente, const QString& destinatario, const char* tpNF,
                     const QString& extra = QString())
{
    const QString chave = QStringLiteral("3524031122233300018155001000000001100000001").left(20) + QString::fromUtf8(modelo)
                          + QStringLiteral("001000000001100000001900");
    const bool cte = QByteArray(modelo) == "57";
    const QString raiz = cte ? QStringLiteral("cteProc") : QStringLiteral("nfeProc");
    const QString prefixo = cte ? QStringLiteral("CTe") : QStringLiteral("NFe");
    return QStringLiteral("<%1><%2><inf%2 Id=\"%2%3\"><ide><tpNF>%4</tpNF><CFOP>5353</CFOP><dhEmi>2024-03-10T10:00:00-03:00"
                          "</dhEmi></ide><emit><CNPJ>%5</CNPJ></emit><dest><CNPJ>%6</CNPJ></dest>%7</inf%2></%2></%1>")
        .arg(raiz, prefixo, chave.left(44), QString::fromUtf8(tpNF), emitente, destinatario, extra);
}

}  // namespace

TEST_F(EmpresasServidor, PastasPelaParticipacao)
{
    const QString base = PastaPrograma::arquivo(QStringLiteral("Processados/"));
    const QString alfa = base + QStringLiteral("00000012 - Alfa - Beta Ltda/2024/03/");
    const QString gama = base + QStringLiteral("00000013 - Gama/2024/03/");
    const struct {
        const char* modelo;
        QString emitente, destinatario;
        const char* tpNF;
        TTipoParticipacao papel;
        QString esperado;
    } casos[] = {
        {"55", "11222333000181", "12ABC34501DE35", "0", tpEmitente, alfa + "NFe/Entrada Própria/"},
        {"55", "11222333000181", "12abc34501de35", "0", tpDestinatario, gama + "NFe/Saida Terceiros/"},
        {"55", "11222333000181", "12ABC34501DE35", "1", tpEmitente, alfa + "NFe/Saida/"},
        {"55", "11222333000181", "12ABC34501DE35", "1", tpDestinatario, gama + "NFe/Entrada/"},
        {"65", "11222333000181", "", "1", tpEmitente, alfa + "NFCe/Saida/"},
        {"55", "11222333000181", "99999999000199", "1", tpDestinatario, QString()},  // not registered
        {"57", "11222333000181", "12ABC34501DE35", "", tpDestinatario, gama + "CTe/Entrada/"},
        {"57", "11222333000181", "12ABC34501DE35", "", tpEmitente, alfa + "CTe/"},  // CFOP of no outgoing service
    };
    for (const auto& caso : casos) {
        TDocumento documento;
        documento.setXmlString(xmlDocumento(caso.modelo, caso.emitente, caso.destinatario, caso.tpNF));
        const auto empresa = Participacao::getEmpresa(documento, caso.papel);
        EXPECT_EQ(Participacao::getDiretorioPadrao(documento, empresa.get()), caso.esperado)
            << caso.modelo << " " << caso.tpNF << " " << int(caso.papel);
        // the search in the database finds the same company
        const auto buscada = Participacao::buscarEmpresa(documento, caso.papel, conexao.get());
        EXPECT_EQ(buscada ? buscada->getId() : 0, empresa ? empresa->getId() : 0);
    }
    TDocumento documento;
    documento.setXmlString(xmlDocumento("55", "11222333000181", "", "0"));
    EXPECT_THROW(Participacao::getEmpresa(documento, tpKestroConnect), EExcecao);
    EXPECT_THROW(Participacao::buscarEmpresa(documento, tpKestroConnect), EExcecao);
    EXPECT_FALSE(Participacao::buscarEmpresa(documento, tpDestinatario));  // no recipient
    EXPECT_FALSE(Participacao::buscarEmpresa(documento, tpIndefinido));
    EXPECT_EQ(Participacao::getDiretorioEmpresaProcessou(documento, MapaEmpresas::getEmpresa("11222333000181").get()),
              alfa + "NFe/");
}

namespace {

// A cancellation or correction letter of the document of that key (only what the rules read).
QString xmlEvento(const QString& chave, int tpEvento)
{
    return QStringLiteral("<procEventoNFe><chNFe>%1</chNFe><tpEvento>%2</tpEvento></procEventoNFe>").arg(chave).arg(tpEvento);
}

// A company of the office that is neither emitter nor recipient of the documents below.
TEmpresaPesquisa delta()
{
    TEmpresaPesquisa e;
    e.setCodigo(20);
    e.setCnpj(QStringLiteral("55666777000188"));
    e.setRazaoSocial(QStringLiteral("Delta Transportes Entrada"));
    return e;
}

QStringList relativas(const QStringList& pastas)
{
    const QString base = PastaPrograma::arquivo(QStringLiteral("Processados/"));
    QStringList r;
    for (const QString& p : pastas) {
        r << (p.startsWith(base) ? p.mid(base.size()) : QStringLiteral("FORA: ") + p);
    }
    return r;
}

}  // namespace

// A save without a path: the folders of each kind of file, by the parties' participation.
TEST_F(EmpresasServidor, PastasDeUmaGravacaoSemCaminho)
{
    const QString alfa = QStringLiteral("00000012 - Alfa - Beta Ltda/2024/03/");
    const QString gama = QStringLiteral("00000013 - Gama/2024/03/");
    const QString delta = QStringLiteral("00000020 - Delta Transportes Entrada/2024/03/");
    const QString outra = QStringLiteral("99999999000199");  // registered nowhere
    const QString deltaCnpj = QStringLiteral("55666777000188");
    const auto parte = [](const char* tag, const QString& cnpj) {
        return QStringLiteral("<%1><CNPJ>%2</CNPJ></%1>").arg(QString::fromUtf8(tag), cnpj);
    };
    const QString transportadora = QStringLiteral("<transp><transporta><CNPJ>%1</CNPJ></transporta></transp>").arg(deltaCnpj);
    enum TProcessou { nenhuma, deltaProcessou, deltaPeloConnector };
    const struct {
        const char* caso;
        const char* modelo;
        QString emitente, destinatario;
        const char* tpNF;
        QString extra;
        TProcessou processou;
        TTIpoXml tipo;
        QStringList esperado;
    } casos[] = {
        {"NF-e de entrada entre duas empresas", "55", "11222333000181", "12ABC34501DE35", "0", {}, nenhuma, txmlNormal,
         {alfa + "NFe/Entrada Própria/", gama + "NFe/Saida Terceiros/"}},
        {"seu cancelamento", "55", "11222333000181", "12ABC34501DE35", "0", {}, nenhuma, txmlCancelamento,
         {alfa + "NFe/Cancelamento/", gama + "NFe/Cancelamento/"}},
        {"sua carta de correção", "55", "11222333000181", "12ABC34501DE35", "1", {}, nenhuma, txmlCartaCorrecao,
         {alfa + "NFe/Carta Correção/", gama + "NFe/Carta Correção/"}},
        {"a mesma empresa nas duas partes: uma pasta", "55", "11222333000181", "11222333000181", "0", {}, nenhuma,
         txmlNormal, {alfa + "NFe/Entrada Própria/"}},
        {"transportadora", "55", "11222333000181", outra, "1", transportadora, deltaProcessou, txmlNormal,
         {alfa + "NFe/Saida/", delta + "NFe/Transportadora/"}},
        {"pasta da transportadora não muda no cancelamento", "55", "11222333000181", outra, "1", transportadora,
         deltaProcessou, txmlCancelamento, {alfa + "NFe/Cancelamento/", delta + "NFe/Transportadora/"}},
        {"autorizada: nenhuma parte registrada", "55", outra, "", "1", {}, deltaProcessou, txmlNormal,
         {delta + "NFe/Autorizado/"}},
        {"não autorizada quando uma parte é registrada", "55", "11222333000181", outra, "1", {}, deltaProcessou,
         txmlNormal, {alfa + "NFe/Saida/"}},
        {"CT-e: remetente", "57", outra, "", "", parte("rem", deltaCnpj), deltaProcessou, txmlNormal,
         {delta + "CTe/Remetente/"}},
        {"CT-e: expedidor", "57", outra, "", "", parte("exped", deltaCnpj), deltaProcessou, txmlNormal,
         {delta + "CTe/Expedidor/"}},
        {"CT-e: recebedor, com as partes registradas", "57", "11222333000181", "12ABC34501DE35", "",
         parte("receb", deltaCnpj), deltaProcessou, txmlNormal,
         {alfa + "CTe/", gama + "CTe/Entrada/", delta + "CTe/Recebedor/"}},
        {"CT-e cancelado: só a direção muda", "57", "11222333000181", "12ABC34501DE35", "", parte("receb", deltaCnpj),
         deltaProcessou, txmlCancelamento, {alfa + "CTe/", gama + "CTe/Cancelamento/", delta + "CTe/Recebedor/"}},
        {"CT-e: autorizado", "57", outra, "", "", {}, deltaProcessou, txmlNormal, {delta + "CTe/Autorizado/"}},
        {"pelo connector: só a pasta da empresa que processou", "55", deltaCnpj, "12ABC34501DE35", "1", {},
         deltaPeloConnector, txmlNormal, {delta + "NFe/Saida/"}},
        {"pelo connector, cancelamento: o nome da empresa fica", "55", deltaCnpj, "12ABC34501DE35", "1", {},
         deltaPeloConnector, txmlCancelamento, {delta + "NFe/Cancelamento/"}},
    };
    const auto processou = std::make_shared<TEmpresaPesquisa>(::delta());
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        TDocumento documento;
        documento.setXmlString(xmlDocumento(caso.modelo, caso.emitente, caso.destinatario, caso.tpNF, caso.extra));
        documento.setEmpresaProcessou(caso.processou == nenhuma ? nullptr : processou);
        documento.setKestroConnect(caso.processou == deltaPeloConnector);
        EXPECT_EQ(relativas(Participacao::listarPastas(documento, caso.tipo)), caso.esperado);
    }
}

// The SAT serial number comes from the document: it names one folder, never a way out.
TEST_F(EmpresasServidor, NumeroDeSerieDoSatSoComoNomeDePasta)
{
    const QString chave = QStringLiteral("35240311222333000181590001234560000011234567");
    const struct {
        QString serie;
        QStringList esperado;
    } casos[] = {
        {QStringLiteral("900123456"), {QStringLiteral("00000012 - Alfa - Beta Ltda/2024/03/900123456/")}},
        {QString(), {QStringLiteral("00000012 - Alfa - Beta Ltda/2024/03/numero série não informado/")}},
        {QStringLiteral("../../../fora"), {}},
        {QStringLiteral(".."), {}},
        {QStringLiteral("a\\b"), {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.serie.toStdString());
        const QString serie =
            caso.serie.isEmpty() ? QString() : QStringLiteral("<nserieSAT>%1</nserieSAT>").arg(caso.serie);
        TDocumento documento;
        documento.setXmlString(QStringLiteral("<CFe><infCFe Id=\"CFe%1\"><ide>%2<dEmi>20240310</dEmi></ide><emit><CNPJ>"
                                              "11222333000181</CNPJ></emit></infCFe></CFe>")
                                   .arg(chave, serie));
        ASSERT_TRUE(documento.isTipo(tdSat));
        EXPECT_EQ(relativas(Participacao::listarPastas(documento, txmlNormal)), caso.esperado);
    }
}

// Saving without a path writes each file once in every folder of the rules, hands each
// name to the callback and maps it; saving again writes nothing new.
TEST_F(EmpresasServidor, GravacaoSemCaminhoEmCadaPasta)
{
    const QString xml = xmlDocumento("55", "11222333000181", "12ABC34501DE35", "0");
    TDocumento documento;
    documento.setXmlString(xml);
    const QString chave = documento.getChave();
    documento.setXmlString(xmlEvento(chave, 110111));
    documento.setXmlString(xmlEvento(chave, 110110));
    QStringList salvos;
    documento.salvarTodosXml(QString(), [&](const QString& arquivo) { salvos << arquivo; });
    const QString base = PastaPrograma::arquivo(QStringLiteral("Processados/"));
    const QString alfa = base + QStringLiteral("00000012 - Alfa - Beta Ltda/2024/03/NFe/");
    const QString gama = base + QStringLiteral("00000013 - Gama/2024/03/NFe/");
    const QStringList esperados{alfa + "Entrada Própria/" + chave + ".xml", gama + "Saida Terceiros/" + chave + ".xml",
                                alfa + "Cancelamento/" + chave + "-canc.xml", gama + "Cancelamento/" + chave + "-canc.xml",
                                alfa + "Carta Correção/" + chave + "-cce.xml",
                                gama + "Carta Correção/" + chave + "-cce.xml"};
    EXPECT_EQ(salvos, esperados);
    for (const QString& arquivo : esperados) {
        EXPECT_TRUE(QFile::exists(arquivo)) << arquivo.toStdString();
    }
    QFile normal(esperados.first());
    ASSERT_TRUE(normal.open(QIODevice::ReadOnly));
    EXPECT_EQ(normal.readAll(), xml.toUtf8());
    // the first file of a name is the one the map knows
    EXPECT_EQ(Sistema::getNomeQualificado(chave + ".xml"), QFileInfo(esperados.first()).absoluteFilePath());

    salvos.clear();
    QFile::remove(esperados.at(1));
    documento.salvarXml(QString(), [&](const QString& arquivo) { salvos << arquivo; });
    EXPECT_EQ(salvos, esperados.mid(0, 2));
    EXPECT_TRUE(QFile::exists(esperados.at(1)));  // written again where it was missing
    Sistema::limparMapaArquivos();
}

// The company map goes at the program's end, with the persistence framework's state: a
// company registered since is seen by the map built afterwards.
TEST_F(EmpresasServidor, MapaLiberadoNoFimDoPrograma)
{
    Unidades::limpar();
    registrarUnidadeConnector();
    Unidades::inicializar();
    EXPECT_EQ(MapaEmpresas::getEmpresa("44555666000177"), nullptr);
    executar(conexao.get(), QStringLiteral("insert into EMPRESA (ID, CODIGO, CNPJ) values (4, 15, '44555666000177')"));
    EXPECT_EQ(MapaEmpresas::getEmpresa("44555666000177"), nullptr);  // kept
    Unidades::finalizar();
    Unidades::limpar();
    EXPECT_NE(MapaEmpresas::getEmpresa("44555666000177"), nullptr);
}

// A company handed out by the map, or held by a document as the company it is processed
// for, outlives a rebuild of the map: the later save still reads it.
TEST_F(EmpresasServidor, EmpresaEmUsoSobreviveAReconstrucaoDoMapa)
{
    auto alfa = MapaEmpresas::getEmpresa("11222333000181");
    ASSERT_TRUE(alfa);
    TDocumento documento;
    documento.setXmlString(xmlDocumento("55", QStringLiteral("99999999000199"), QString(), "1"));
    documento.setEmpresaProcessou(MapaEmpresas::getEmpresa("12ABC34501DE35"));
    ASSERT_TRUE(documento.getEmpresaProcessou());

    executar(conexao.get(), QStringLiteral("update EMPRESA set RAZAO_SOCIAL = 'Gama Nova' where ID = 2"));
    MapaEmpresas::atualizarMapaEmpresa();
    EXPECT_EQ(alfa->getCodigo(), 12);
    EXPECT_EQ(alfa->getRazaoSocial(), QStringLiteral("Alfa / Beta Ltda"));
    QStringList salvos;
    documento.salvarXml(QString(), [&](const QString& arquivo) { salvos << arquivo; });
    ASSERT_EQ(salvos.size(), 1);
    EXPECT_TRUE(salvos.first().contains(QStringLiteral("/00000013 - Gama/2024/03/NFe/Autorizado/"))) << salvos.first().toStdString();
    // the map answers the company as it is now
    EXPECT_EQ(MapaEmpresas::getEmpresa("12ABC34501DE35")->getRazaoSocial(), QStringLiteral("Gama Nova"));
    Sistema::limparMapaArquivos();
}

// A person registered by CPF alone is in the map like any company: the recipient of an
// NF-e to that CPF is found.
TEST_F(EmpresasServidor, EmpresaSoComCpfNoMapa)
{
    ASSERT_TRUE(MapaEmpresas::getEmpresa("12345678909"));
    EXPECT_EQ(MapaEmpresas::getEmpresa("12345678909")->getCodigo(), 14);
    TDocumento documento;
    documento.setXmlString(xmlDocumento("55", QStringLiteral("11222333000181"), QString(), "1")
                               .replace(QStringLiteral("<dest><CNPJ></CNPJ></dest>"),
                                        QStringLiteral("<dest><CPF>12345678909</CPF></dest>")));
    ASSERT_EQ(documento.getinscricaoDestinatario(), QStringLiteral("12345678909"));
    const auto pessoa = Participacao::getEmpresa(documento, tpDestinatario);
    ASSERT_TRUE(pessoa);
    EXPECT_EQ(Participacao::getDiretorioPadrao(documento, pessoa.get()),
              PastaPrograma::arquivo(QStringLiteral("Processados/00000014 - Pessoa/2024/03/NFe/Entrada/")));
}

namespace {

// Nested elements for a dotted path ("rem.CPF" gives <rem><CPF>valor</CPF></rem>).
QString aninhar(const QStringList& tags, const QString& valor)
{
    QString xml = valor;
    for (qsizetype i = tags.size() - 1; i >= 0; --i) {
        xml = QStringLiteral("<%1>%2</%1>").arg(tags[i], xml);
    }
    return xml;
}

// A CT-e issued in March 2024 by that emitter with that CFOP, one party at a dotted path
// (under ide when the path starts there).
QString xmlCte(const QString& emitente, const QString& cfop, const QString& caminhoParte = {},
               const QString& inscricaoParte = {})
{
    QStringList tags = caminhoParte.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    QString ide;
    QString partes;
    if (!tags.isEmpty() && tags.first() == QLatin1String("ide")) {
        ide = aninhar(tags.mid(1), inscricaoParte);
    } else if (!tags.isEmpty()) {
        partes = aninhar(tags, inscricaoParte);
    }
    return QStringLiteral("<cteProc><CTe><infCte Id=\"CTe35240399999999000199570010000000011000000019\"><ide><CFOP>%1"
                          "</CFOP><dhEmi>2024-03-10T10:00:00-03:00</dhEmi>%2</ide><emit><CNPJ>%3</CNPJ></emit>%4"
                          "</infCte></CTe></cteProc>")
        .arg(cfop, ide, emitente, partes);
}

}  // namespace

// The direction of a CT-e: "Saida" for the emitter of a CFOP of outgoing service only;
// "Entrada" for each of the parties the rule names, "Recebedor" being none of them.
TEST_F(EmpresasServidor, DirecaoDoCtePelaParticipacao)
{
    const QString alfa = QStringLiteral("00000012 - Alfa - Beta Ltda/2024/03/CTe/");
    const QString gama = QStringLiteral("00000013 - Gama/2024/03/CTe/");
    const QString pessoa = QStringLiteral("00000014 - Pessoa/2024/03/CTe/");
    const QString cnpjAlfa = QStringLiteral("11222333000181");
    const QString outra = QStringLiteral("99999999000199");
    const struct {
        QString emitente, cfop, caminho, inscricao;
        QString empresa;  // the company whose folder is asked for
        QString esperado;
    } casos[] = {
        {cnpjAlfa, "1206", {}, {}, cnpjAlfa, alfa + "Saida/"},
        {cnpjAlfa, "2206", {}, {}, cnpjAlfa, alfa + "Saida/"},
        {cnpjAlfa, "3206", {}, {}, cnpjAlfa, alfa + "Saida/"},
        {cnpjAlfa, "5353", {}, {}, cnpjAlfa, alfa},  // no outgoing service: no direction
        {cnpjAlfa, "1205", {}, {}, cnpjAlfa, alfa},
        // the CFOP rule is the emitter's: a recipient of the same CT-e enters it
        {cnpjAlfa, "1206", "dest.CNPJ", "12ABC34501DE35", "12ABC34501DE35", gama + "Entrada/"},
        {outra, "5353", "dest.CPF", "12345678909", "12345678909", pessoa + "Entrada/"},
        {outra, "5353", "ide.toma4.CNPJ", "12ABC34501DE35", "12ABC34501DE35", gama + "Entrada/"},
        {outra, "5353", "ide.toma4.CPF", "12345678909", "12345678909", pessoa + "Entrada/"},
        {outra, "5353", "rem.CNPJ", "12ABC34501DE35", "12ABC34501DE35", gama + "Entrada/"},
        {outra, "5353", "rem.CPF", "12345678909", "12345678909", pessoa + "Entrada/"},
        {outra, "5353", "exped.CNPJ", "12ABC34501DE35", "12ABC34501DE35", gama + "Entrada/"},
        {outra, "5353", "exped.CPF", "12345678909", "12345678909", pessoa + "Entrada/"},
        {outra, "5353", "toma.CNPJ", "12ABC34501DE35", "12ABC34501DE35", gama + "Entrada/"},
        {outra, "5353", "toma.CPF", "12345678909", "12345678909", pessoa + "Entrada/"},
        {outra, "5353", "receb.CNPJ", "12ABC34501DE35", "12ABC34501DE35", gama},  // not a party of the rule
    };
    const QString base = PastaPrograma::arquivo(QStringLiteral("Processados/"));
    for (const auto& caso : casos) {
        SCOPED_TRACE((caso.cfop + " " + caso.caminho).toStdString());
        TDocumento documento;
        documento.setXmlString(xmlCte(caso.emitente, caso.cfop, caso.caminho, caso.inscricao));
        ASSERT_TRUE(documento.isTipo(tdCTe));
        const auto empresa = MapaEmpresas::buscarEmpresa(caso.empresa, conexao.get());
        ASSERT_TRUE(empresa);
        EXPECT_EQ(Participacao::getDiretorioPadrao(documento, empresa.get()), base + caso.esperado);
    }
}

// An NF-e of exit (tpNF 1) goes to the month of its exit date for a company that is not
// its emitter when the document is told so and the date is known; else to its issue month.
TEST_F(EmpresasServidor, DataDeSaidaParaNfDeEntrada)
{
    const QString alfa = QStringLiteral("00000012 - Alfa - Beta Ltda/");
    const QString gama = QStringLiteral("00000013 - Gama/");
    const QDateTime saida(QDate(2024, 4, 2), QTime(8, 0));
    const struct {
        const char* caso;
        const char* tpNF;
        QString empresa;
        bool usarDataSaida;
        QDateTime dataSaida;
        QString esperado;
    } casos[] = {
        {"destinatário, pedido e data conhecida", "1", "12ABC34501DE35", true, saida, gama + "2024/04/NFe/Entrada/"},
        {"sem o pedido", "1", "12ABC34501DE35", false, saida, gama + "2024/03/NFe/Entrada/"},
        {"sem data de saída", "1", "12ABC34501DE35", true, QDateTime(), gama + "2024/03/NFe/Entrada/"},
        {"o emitente", "1", "11222333000181", true, saida, alfa + "2024/03/NFe/Saida/"},
        {"nota de entrada (tpNF 0)", "0", "12ABC34501DE35", true, saida, gama + "2024/03/NFe/Saida Terceiros/"},
    };
    const QString base = PastaPrograma::arquivo(QStringLiteral("Processados/"));
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        TDocumento documento;
        documento.setXmlString(xmlDocumento("55", "11222333000181", "12ABC34501DE35", caso.tpNF));
        documento.setusarDataSaidaParaNfEntrada(caso.usarDataSaida);
        documento.setDataHoraSaida(caso.dataSaida);
        const auto empresa = MapaEmpresas::buscarEmpresa(caso.empresa, conexao.get());
        ASSERT_TRUE(empresa);
        EXPECT_EQ(Participacao::getDiretorioPadrao(documento, empresa.get()), base + caso.esperado);
    }
}
