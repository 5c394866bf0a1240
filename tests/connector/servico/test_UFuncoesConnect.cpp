/*
 * Pins down the helpers that read the service's tagged answers, convert dates and registration
 * numbers, compute digests, fill request templates and append rows to a data set. Each test calls
 * the functions directly with literal input and compares the exact text, so the edge cases listed
 * here are the contract for callers. The tests share no state; the digest test makes its own
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>

#include "UDataSet.h"
#include "servico/UFuncoesConnect.h"

namespace {

struct CasoTag {
    const char* texto;
    const char* tag;
    const char* esperado;
};

TEST(FuncoesConnect, getApiTagLeValoresDelimitadosDosDoisLados)
{
    // A value is read between /tag/ and /-tag/. An absent tag, a missing end marker and an empty
    // value all give the same empty string, so a caller cannot tell them apart; when a tag is
    // repeated the first one wins, here 1 and not 2.
    const CasoTag casos[] = {
        {"/id/123/-id/", "id", "123"},
        {"/id/123/-id/", "cliente", ""},
        {"/sqlite/4", "sqlite", ""},                          // no closing marker
        {"/sql10/x10/-sql10//sql1/x1/-sql1/", "sql1", "x1"},  // the first key is not read from the tenth
        {"/sql1/x1/-sql1//sql10/x10/-sql10/", "sql10", "x10"},
        {"/cliente//-cliente/", "cliente", ""},
        {"<p>/total/2/-total/ /chave1/A/-chave1/</p>", "chave1", "A"},
        {"/id/1/-id/ /id/2/-id/", "id", "1"},
    };
    for (const CasoTag& c : casos) {
        // The input and the tag are added to the message, since a failing line number alone would
        // not say which case it was.
        EXPECT_EQ(getApiTag(QString::fromUtf8(c.texto), QString::fromUtf8(c.tag)), QString::fromUtf8(c.esperado))
            << c.texto << " / " << c.tag;
    }
}

TEST(FuncoesConnect, getTagEGetTagComposta)
{
    EXPECT_EQ(getTag(QStringLiteral("<a><nNF>12</nNF></a>"), QStringLiteral("nNF")), QStringLiteral("12"));
    // An element without its closing tag gives an empty string and not the rest of the text.
    EXPECT_EQ(getTag(QStringLiteral("<nNF>12"), QStringLiteral("nNF")), QString());
    EXPECT_EQ(getTag(QStringLiteral("x"), QStringLiteral("nNF")), QString());
    // The three characters asked for are "35 ", and the result comes back without the trailing
    // blank.
    EXPECT_EQ(getTagComposta(QStringLiteral("<ide><cUF>35 </cUF>"), QStringLiteral("ide"), QStringLiteral("cUF"), 3),
              QStringLiteral("35"));
    EXPECT_EQ(getTagComposta(QStringLiteral("<ide> <cUF>35"), QStringLiteral("ide"), QStringLiteral("cUF"), 2),
              QString());
    // The result is the digits alone: the CFe prefix is dropped and reading ends at the closing
    // quote, before versao.
    EXPECT_EQ(getSatChave(QStringLiteral("<infCFe Id=\"CFe3524\" versao=\"0.08\">")), QStringLiteral("3524"));
}

TEST(FuncoesConnect, conversoesDeData)
{
    EXPECT_EQ(convertData(QStringLiteral("2024-03-05")), QStringLiteral("05/03/2024"));
    // A full timestamp gives the same day as the bare date; its time and offset do not appear in
    // the result.
    EXPECT_EQ(convertData(QStringLiteral("2024-03-05T10:11:12-03:00")), QStringLiteral("05/03/2024"));
    EXPECT_EQ(convertDataSat(QStringLiteral("20240305")), QStringLiteral("05/03/2024"));
    EXPECT_EQ(convertDataBack(QStringLiteral("05/03/2024")), QStringLiteral("2024-03-05"));
}

TEST(FuncoesConnect, formatarInscricaoERemoverPontuacao)
{
    // The length picks the mask: 14 digits get the first form, 11 the second. The input is text,
    // so the leading zeros survive.
    EXPECT_EQ(formatarInscricao(QStringLiteral("00111222000133")), QStringLiteral("00.111.222/0001-33"));
    EXPECT_EQ(formatarInscricao(QStringLiteral("00011122233")), QStringLiteral("000.111.222-33"));
    EXPECT_EQ(removerPontuacao(QStringLiteral("00.111.222/0001-33")), QStringLiteral("00111222000133"));
    // Commas go as well as dots, slashes and dashes, so this must not be used on a decimal number:
    // 1,2 turns into 12.
    EXPECT_EQ(removerPontuacao(QStringLiteral("1,2")), QStringLiteral("12"));
}

TEST(FuncoesConnect, digestosEmHexadecimalMaiusculo)
{
    EXPECT_EQ(stringToMD5(QStringLiteral("00111222000133")).size(), 32);
    // The standard MD5 of "abc" in upper case. Digests are compared as text, so a change to lower
    // case would break a match.
    EXPECT_EQ(stringToMD5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("a.xml"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    // Closed before the digest is taken, because the helper opens the file by path and buffered
    // bytes might not be on disk yet.
    f.close();
    EXPECT_EQ(fileToMD5(arquivo), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(fileSize(arquivo), 3);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(fileSize(pasta.filePath(QStringLiteral("nada"))), -1);
}

TEST(FuncoesConnect, modeloSubstituiCadaMarcadorUmaVezECodificaOsValores)
{
    // The placeholders are written here once in lower case and further down in upper case, and the
    // same template accepts both.
    const QString modelo = QString::fromLatin1(ApiKestro::FUNCAO_3);
    // A value cannot add a key nor be read again as a placeholder.
    const QString link = ApiKestro::preencherModelo(modelo, {QStringLiteral("[hash]"), QStringLiteral("[TERMINAL]")},
                                                    {QStringLiteral("[TERMINAL]&status=0"), QStringLiteral("PC 1")});
    // The link is relative, so the query is cut out after the question mark and parsed by itself.
    const QUrlQuery consulta(link.mid(link.indexOf(QLatin1Char('?')) + 1));
    // The fixed funcao plus the two filled items. Had the & in the first value gone out unencoded,
    // status would be a fourth.
    EXPECT_EQ(consulta.queryItems().size(), 3);
    // The text [TERMINAL] inside the first value stays as it is, although that placeholder is
    // filled with "PC 1" in the same call.
    EXPECT_EQ(consulta.queryItemValue(QStringLiteral("hash"), QUrl::FullyDecoded), QStringLiteral("[TERMINAL]&status=0"));
    EXPECT_EQ(consulta.queryItemValue(QStringLiteral("terminal"), QUrl::FullyDecoded), QStringLiteral("PC 1"));
    // Ordinary values go out unchanged.
    EXPECT_EQ(ApiKestro::preencherModelo(modelo, {QStringLiteral("[HASH]"), QStringLiteral("[TERMINAL]")},
                                         {QStringLiteral("9F86D081884C7D65"), QStringLiteral("host-1.local")}),
              QStringLiteral("emissorAPI.php?funcao=3&hash=9F86D081884C7D65&terminal=host-1.local"));
}

TEST(FuncoesConnect, inserirCdsCriaAbreEAcrescenta)
{
    TDataSet cds;
    cds.adicionarCampo(QStringLiteral("CHAVE"));
    cds.adicionarCampo(QStringLiteral("STATUS"), TTipoCampo::Inteiro);
    inserirCds(cds, {QStringLiteral("CHAVE")}, {});   // counts differ: only opens
    EXPECT_TRUE(cds.isAberto());
    EXPECT_EQ(cds.quantidadeRegistros(), 0);
    // Values are placed by field name and not by position: STATUS comes first in the call, yet 1
    // ends up in column 1 and K1 in column 0.
    inserirCds(cds, {QStringLiteral("STATUS"), QStringLiteral("CHAVE")}, {1, QStringLiteral("K1")});
    // Field names match regardless of case, and a row may leave fields out; STATUS gets no value
    // here.
    inserirCds(cds, {QStringLiteral("chave")}, {QStringLiteral("K2")});
    ASSERT_EQ(cds.quantidadeRegistros(), 2);
    EXPECT_EQ(cds.valor(0, 0).toString(), QStringLiteral("K1"));
    EXPECT_EQ(cds.valor(0, 1).toInt(), 1);
    EXPECT_EQ(cds.valor(1, 0).toString(), QStringLiteral("K2"));
    // The names come back in the order in which the fields were added, whatever order the insert
    // calls used.
    EXPECT_EQ(camposCds(cds), (QStringList{QStringLiteral("CHAVE"), QStringLiteral("STATUS")}));
}

}  // namespace
