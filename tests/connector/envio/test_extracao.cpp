/*
 * Checks how a fiscal XML document is read and judged. A fixture is loaded as text, lerCampos
 * takes the raw fields from it, and avaliar gets those fields and the same text, with the
 * registered companies, the account's company, a filter date and the day that counts as today. Its
 * result holds the acceptance, role, number, date and inscription. A table of fixtures runs
 * through this path, and single tests then take one rule at a time, some calling the lookup,
 * comparison and naming functions directly. The tests share constants and helpers but no state, so
 * none needs another to run first.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "UArquivos.h"
#include "UExcecoes.h"
#include "envio/UExtracao.h"
#include "ImpressaoQt.h"
#include "comum/Ambiente.h"

namespace {

// The fixtures and expected keys carry these digits, so the value cannot be changed here alone. In
// a key they stand after the first six digits: 352403, then 11222333000181.
const QString EMPRESA = QStringLiteral("11222333000181");
const QString ADICIONAL = QStringLiteral("55443322000111");
// Given to avaliar as the current day, so that the date an event receives does not depend on when
// the tests run.
const QDate HOJE(2024, 3, 20);

// The text is already decoded when Extracao gets it, so the encoding of a fixture such as
// nfe55_utf16.xml has to be settled by this read.
QString xmlFixture(const QString& nome)
{
    return Arquivos::getText(Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/xml/") + nome));
}

// ADICIONAL is left out on purpose of this list: eventoCTe_cce.xml, whose key names it as issuer,
// then falls back to EMPRESA, and cfe_canc.xml finds no role.
TListaEmpresas somenteConta()
{
    return {{EMPRESA, QStringLiteral("10"), {}}};
}

// Tests using this list pass EMPRESA as the account's company, so a result of ADICIONAL cannot be
// the fallback.
TListaEmpresas comAdicional()
{
    return {{EMPRESA, QStringLiteral("10"), {}}, {ADICIONAL, QStringLiteral("20"), {}}};
}

// One row: a fixture, the fields expected from lerCampos, then the outcome expected from avaliar.
// In a row that is not accepted, the number, type, situation and inscription are not compared and
// stay empty.
struct CasoArquivo {
    const char* arquivo;
    const char* evento;
    const char* chave;
    const char* modelo;
    const char* dataEmissao;    // as converted; "" = not checked (events)
    const char* numero;         // after avaliar
    bool aceito;
    // The company's role in the document, or the event's own name when the file is taken as an
    // event. It can hold accented letters, hence the UTF-8 conversion in the test.
    const char* tipo;
    // In the accepted rows, "0" goes with a role and "1" with an event.
    const char* situacao;
    const char* inscricao;
};

class ExtracaoArquivos : public ::testing::TestWithParam<CasoArquivo> {};

// Each real-looking document goes through the same reading the cycle does,
// with the account's company registered and a filter before every date.
TEST_P(ExtracaoArquivos, CamposPapelEAceite)
{
    const CasoArquivo& c = GetParam();
    const QString xml = xmlFixture(QString::fromLatin1(c.arquivo));
    const Extracao::TCamposXml campos = Extracao::lerCampos(xml);
    EXPECT_EQ(campos.evento, QString::fromUtf8(c.evento));
    EXPECT_EQ(campos.chave, QString::fromLatin1(c.chave));
    EXPECT_EQ(campos.modelo, QString::fromLatin1(c.modelo));
    if (*c.dataEmissao != '\0') {
        EXPECT_EQ(campos.dataEmissao, QString::fromLatin1(c.dataEmissao));
    }
    // Has to come before avaliar: a row without a key, such as truncado.xml, ends here and its
    // remaining columns are never looked at.
    if (campos.chave.isEmpty()) {
        EXPECT_FALSE(c.aceito);   // the cycle passes a file without a key over
        return;
    }
    const Extracao::TAvaliacao a = Extracao::avaliar(campos, xml, somenteConta(), EMPRESA, QDate(2024, 3, 1), HOJE);
    EXPECT_EQ(a.aceito, c.aceito);
    if (c.aceito) {
        EXPECT_EQ(a.tipo, QString::fromUtf8(c.tipo));
        EXPECT_EQ(a.situacao, QString::fromLatin1(c.situacao));
        EXPECT_EQ(a.numero, QString::fromLatin1(c.numero));
        EXPECT_EQ(a.inscricao, QString::fromLatin1(c.inscricao));
    }
}

// The number loses its leading zeros: nfce65.xml has 000098765 in its key and gives 98765. The
// three CT-e rows share one key and still give three roles, so the role comes from where the
// company stands in the document, not from the key.
INSTANTIATE_TEST_SUITE_P(
    Documentos, ExtracaoArquivos,
    ::testing::Values(
        CasoArquivo{"nfe55_emitente.xml", "", "35240311222333000181550010000001231123456788", "55", "05/03/2024", "123",
                    true, "Emissor", "0", "11222333000181"},
        CasoArquivo{"nfe55_destinatario.xml", "", "35240399888777000166550010000045891123456786", "55", "04/03/2024",
                    "4589", true, "Destinatário", "0", "11222333000181"},
        CasoArquivo{"nfe55_sem_papel.xml", "", "35240399888777000166550010000000771123456780", "55", "04/03/2024", "",
                    false, "", "", ""},
        CasoArquivo{"nfce65.xml", "", "35240311222333000181650010000987651123456782", "65", "07/03/2024", "98765", true,
                    "Emissor", "0", "11222333000181"},
        CasoArquivo{"cte57_remetente.xml", "", "35240399888777000166570010000045671876543210", "57", "06/03/2024",
                    "4567", true, "Remetente", "0", "11222333000181"},
        CasoArquivo{"cte57_recebedor.xml", "", "35240399888777000166570010000045671876543210", "57", "06/03/2024",
                    "4567", true, "Recebedor", "0", "11222333000181"},
        CasoArquivo{"cte57_destinatario.xml", "", "35240399888777000166570010000045671876543210", "57", "06/03/2024",
                    "4567", true, "Destinatário", "0", "11222333000181"},
        CasoArquivo{"cfe59.xml", "", "35240311222333000181590004567890001234567895", "59", "05/03/2024", "123", true,
                    "Emissor", "0", "11222333000181"},
        // an event is taken whatever its date, without model and number
        CasoArquivo{"procEventoNFe_cancelamento.xml", "Evento NF-e", "35240311222333000181550010000001231123456788",
                    "", "", "", true, "Evento NF-e", "1", "11222333000181"},
        CasoArquivo{"eventoCTe_cce.xml", "Evento CT-e", "35240355443322000111570010000045671876543215", "", "", "",
                    true, "Evento CT-e", "1", "11222333000181"},
        // a cancelled SAT coupon of a company that is not registered carries a model: not taken
        CasoArquivo{"cfe_canc.xml", "Evento CF-e", "35240311222333000181590004567890001244567896", "59", "05/03/2024",
                    "", false, "", "", ""},
        CasoArquivo{"nfe55_utf16.xml", "", "35240311222333000181550010000005551123456783", "55", "09/03/2024", "555",
                    true, "Emissor", "0", "11222333000181"},
        // cut in the middle: no key, passed over without a message
        CasoArquivo{"truncado.xml", "", "", "", "", "", false, "", "", ""}));

TEST(Extracao, EventoSemDataRecebeHoje)
{
    const QString xml = xmlFixture(QStringLiteral("procEventoNFe_cancelamento.xml"));
    // The filter date lies after HOJE, so a date comparison would reject the event. It is accepted
    // all the same and dated 20/03/2024, the HOJE passed in.
    const Extracao::TAvaliacao a =
        Extracao::avaliar(Extracao::lerCampos(xml), xml, somenteConta(), EMPRESA, QDate(2025, 1, 1), HOJE);
    EXPECT_TRUE(a.aceito);
    EXPECT_EQ(a.dataEmissao, QStringLiteral("20/03/2024"));
}

TEST(Extracao, FiltroDeDataNoLimite)
{
    const QString xml = xmlFixture(QStringLiteral("nfe55_emitente.xml"));
    const Extracao::TCamposXml campos = Extracao::lerCampos(xml);
    // The document is dated 05/03/2024. A filter on that same day keeps it and one a day later
    // drops it, so the limit is inclusive.
    EXPECT_TRUE(Extracao::avaliar(campos, xml, somenteConta(), EMPRESA, QDate(2024, 3, 5), HOJE).aceito);
    EXPECT_FALSE(Extracao::avaliar(campos, xml, somenteConta(), EMPRESA, QDate(2024, 3, 6), HOJE).aceito);
}

TEST(Extracao, DataQueNaoEDataLevantaErro)
{
    const QString xml = xmlFixture(QStringLiteral("malformado.xml"));
    const Extracao::TCamposXml campos = Extracao::lerCampos(xml);
    // The key must be there for the test to mean something, since the cycle passes over a file
    // without one. lerCampos does not throw on the bad date; the error comes from avaliar.
    EXPECT_FALSE(campos.chave.isEmpty());
    EXPECT_THROW(Extracao::avaliar(campos, xml, somenteConta(), EMPRESA, QDate(2024, 1, 1), HOJE), EErro);
}

TEST(Extracao, EventoPertenceAEmpresaDaChave)
{
    // the key's issuer digits name the additional company: the event is its own,
    // whichever company was examined last
    const QString cte = xmlFixture(QStringLiteral("eventoCTe_cce.xml"));
    const Extracao::TAvaliacao a =
        Extracao::avaliar(Extracao::lerCampos(cte), cte, comAdicional(), EMPRESA, QDate(2024, 1, 1), HOJE);
    EXPECT_TRUE(a.aceito);
    EXPECT_EQ(a.inscricao, ADICIONAL);

    const TListaEmpresas invertida{{ADICIONAL, QStringLiteral("20"), {}}, {EMPRESA, QStringLiteral("10"), {}}};
    const QString nfe = xmlFixture(QStringLiteral("procEventoNFe_cancelamento.xml"));
    EXPECT_EQ(Extracao::avaliar(Extracao::lerCampos(nfe), nfe, invertida, EMPRESA, QDate(2024, 1, 1), HOJE).inscricao,
              EMPRESA);

    // a CPF issuer stands in the key as "000" and its 11 digits
    const QString chaveCpf = QStringLiteral("3524030001234567890955001000000001100000001");
    EXPECT_EQ(Extracao::getInscricaoEvento(chaveCpf, {{QStringLiteral("12345678909"), {}, {}}}, EMPRESA),
              QStringLiteral("12345678909"));
    // A key too short to hold the issuer digits raises no error: the account's company is
    // returned.
    EXPECT_EQ(Extracao::getInscricaoEvento(QStringLiteral("curta"), comAdicional(), EMPRESA), EMPRESA);
}

TEST(Extracao, EmpresaAdicionalDaOPapel)
{
    const QString xml = xmlFixture(QStringLiteral("cfe_canc.xml"));
    const Extracao::TAvaliacao a =
        Extracao::avaliar(Extracao::lerCampos(xml), xml, comAdicional(), EMPRESA, QDate(2024, 1, 1), HOJE);
    // The same file is refused with somenteConta. It is named an event but carries model 59, so it
    // is judged by role: the type is Emissor and the situation "0", not "1". The key has the
    // digits of EMPRESA, yet the inscription is ADICIONAL, the company whose role was found.
    EXPECT_TRUE(a.aceito);
    EXPECT_EQ(a.tipo, QStringLiteral("Emissor"));
    EXPECT_EQ(a.inscricao, ADICIONAL);
    EXPECT_EQ(a.situacao, QStringLiteral("0"));
}

TEST(Extracao, PapelComCpfEListaVazia)
{
    const QString xml = xmlFixture(QStringLiteral("nfce65.xml"));
    // model 65 looks only at the issuer: the consumer's CPF gives no role
    const Extracao::TPapelEmpresa consumidor =
        Extracao::verificarTipoEmpresa(QStringLiteral("65"), xml, {{QStringLiteral("123.456.789-09"), {}, {}}});
    EXPECT_TRUE(consumidor.tipo.isEmpty());
    // The inscription is filled in even though no role was found, so a caller must test tipo to
    // know whether a company matched. Only an empty list leaves both empty.
    EXPECT_EQ(consumidor.inscricao, QStringLiteral("12345678909"));
    const Extracao::TPapelEmpresa vazia = Extracao::verificarTipoEmpresa(QStringLiteral("65"), xml, {});
    EXPECT_TRUE(vazia.tipo.isEmpty());
    EXPECT_TRUE(vazia.inscricao.isEmpty());
    // punctuation of a stored inscription is ignored
    EXPECT_EQ(Extracao::verificarTipoEmpresa(QStringLiteral("65"), xml, {{QStringLiteral("11.222.333/0001-81"), {}, {}}}).tipo,
              QStringLiteral("Emissor"));
}

TEST(Extracao, CnpjAlfanumericoSemDiferencaDeCaixa)
{
    // twelve letters or digits and two check digits; documents and keys carry the
    // letters in upper case, a registration may hold them in lower case
    const QString alfanumerico = QStringLiteral("12ABC34501DE35");
    QString nfe = xmlFixture(QStringLiteral("nfe55_emitente.xml"));
    // replace does nothing when the text is missing, so this stops the test before it goes on with
    // an unchanged document.
    ASSERT_TRUE(nfe.contains(EMPRESA));
    nfe.replace(EMPRESA, alfanumerico);
    const TListaEmpresas registrada{{QStringLiteral("12.abc.345/01de-35"), QStringLiteral("30"), {}}};
    const Extracao::TPapelEmpresa papel = Extracao::verificarTipoEmpresa(QStringLiteral("55"), nfe, registrada);
    EXPECT_EQ(papel.tipo, QStringLiteral("Emissor"));
    // The inscription returned is the registered one without punctuation, still in lower case, not
    // the upper-case form in the document.
    EXPECT_EQ(papel.inscricao, QStringLiteral("12abc34501de35"));

    const QString chave = QStringLiteral("352403") + alfanumerico + QStringLiteral("550010000001231123456788");
    EXPECT_EQ(Extracao::getInscricaoEvento(chave, registrada, EMPRESA), QStringLiteral("12abc34501de35"));
    // Neither company in this list has the issuer digits of the key, so the account's company is
    // the answer.
    EXPECT_EQ(Extracao::getInscricaoEvento(chave, comAdicional(), EMPRESA), EMPRESA);

    struct Caso {
        const char* a;
        const char* b;
        bool mesma;
    };
    // Punctuation and case are ignored, but each letter and digit counts: 35 against 36 at the end
    // makes two different companies.
    const Caso casos[] = {{"12.ABC.345/01DE-35", "12abc34501de35", true},
                          {"11.222.333/0001-81", "11222333000181", true},
                          {"12ABC34501DE35", "12ABC34501DE36", false},
                          {"123.456.789-09", "12345678909", true}};
    for (const Caso& c : casos) {
        EXPECT_EQ(Extracao::isMesmaInscricao(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.mesma)
            << c.a << " " << c.b;
    }
    // S3 takes bucket names in lower case only; numeric inscriptions stay as they are
    EXPECT_EQ(Extracao::getNomeBucket(QStringLiteral("12.ABC.345/01DE-35")), QStringLiteral("12abc34501de35"));
    EXPECT_EQ(Extracao::getNomeBucket(QStringLiteral("11.222.333/0001-81")), EMPRESA);
    EXPECT_EQ(Extracao::getNomeBucket(QStringLiteral("123.456.789-09")), QStringLiteral("12345678909"));
}

TEST(Extracao, VerificarEventoPrimeiroQueAparece)
{
    // Both tags are in the text and the answer is CT-e, so the outer tag standing first does not
    // decide it. A text without an event tag gives an empty string, as for the ordinary documents
    // in the table.
    EXPECT_EQ(Extracao::verificarEvento(QStringLiteral("<procEventoNFe><eventoCTe/>")), QStringLiteral("Evento CT-e"));
    EXPECT_EQ(Extracao::verificarEvento(QStringLiteral("<CFeCanc>")), QStringLiteral("Evento CF-e"));
    EXPECT_EQ(Extracao::verificarEvento(QStringLiteral("<nfeProc>")), QString());
}

TEST(Extracao, CodigoDoTipoENomesDeZip)
{
    // Both events listed share code 4. An unknown or empty type gives an empty code, which keeps
    // it apart from "0", the issuer.
    const std::pair<const char*, const char*> tipos[] = {
        {"Emissor", "0"},     {"Destinatário", "1"}, {"Remetente", "2"},
        {"Recebedor", "3"},   {"Evento NF-e", "4"},  {"Evento CF-e", "4"},
        {"", ""},             {"Outro", ""}};
    for (const auto& [tipo, codigo] : tipos) {
        EXPECT_EQ(Extracao::getCodigoTipo(QString::fromUtf8(tipo)), QString::fromLatin1(codigo)) << tipo;
    }
    // Only the last extension is replaced, so x.xml.bak keeps its inner .xml. Names differing just
    // in the extension meet in one zip name, as nota.xml and nota.XML do.
    EXPECT_EQ(Extracao::getNomeZip(QStringLiteral("nota.xml")), QStringLiteral("nota.zip"));
    EXPECT_EQ(Extracao::getNomeZip(QStringLiteral("nota.XML")), QStringLiteral("nota.zip"));
    EXPECT_EQ(Extracao::getNomeZip(QStringLiteral("x.xml.bak")), QStringLiteral("x.xml.zip"));
    // The second text goes before the extension, after an underscore, which keeps apart files
    // whose zip names are equal.
    EXPECT_EQ(Extracao::getNomeZipDistinto(QStringLiteral("nota.zip"), QStringLiteral("0A1B")),
              QStringLiteral("nota_0A1B.zip"));
}

TEST(Extracao, NumeroQueNaoEInteiroLevantaErro)
{
    QString xml = xmlFixture(QStringLiteral("nfe55_emitente.xml"));
    // The searched text must match the fixture exactly, zeros included; otherwise nothing is
    // replaced, the number stays valid and no error is raised. The filter date is before the
    // document's, so the date does not get in the way.
    xml.replace(QStringLiteral("<nNF>000123</nNF>"), QStringLiteral("<nNF>12A</nNF>"));
    EXPECT_THROW(Extracao::avaliar(Extracao::lerCampos(xml), xml, somenteConta(), EMPRESA, QDate(2024, 1, 1), HOJE),
                 EErro);
}

}  // namespace
