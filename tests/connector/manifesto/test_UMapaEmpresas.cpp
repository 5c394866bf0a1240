#include <gtest/gtest.h>

#include "EntidadesDao.h"
#include "URegistroConnector.h"
#include "UPastaPrograma.h"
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
    EXPECT_EQ(mapa.size(), 2u);  // the person has no CNPJ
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
        TEmpresaPesquisa* empresa = Participacao::getEmpresa(documento, caso.papel);
        EXPECT_EQ(Participacao::getDiretorioPadrao(documento, empresa), caso.esperado)
            << caso.modelo << " " << caso.tpNF << " " << int(caso.papel);
    }
    TDocumento documento;
    documento.setXmlString(xmlDocumento("55", "11222333000181", "", "0"));
    EXPECT_THROW(Participacao::getEmpresa(documento, tpKestroConnect), EExcecao);
    EXPECT_EQ(Participacao::getDiretorioEmpresaProcessou(documento, MapaEmpresas::getEmpresa("11222333000181")),
              alfa + "NFe/");
}
