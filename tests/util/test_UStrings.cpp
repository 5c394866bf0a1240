/*
 * Checks the text helpers of Strings: cutting text between delimiters or tags, replacing and
 * cleaning it, comparing it, and reading and writing text files. Most tests run a local table of
 * inputs and expected results through one helper, and stream the input into the assertion so that
 * a failure names its row. Literals pass through u() to become QString, and kNota is the sample
 * XML shared by the two tests on tag reading. The file tests work in temporary folders of their
 * own, so no test depends on what another left behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "UExcecoes.h"
#include "UStrings.h"

namespace {

// Decodes as UTF-8, so accented literals compare by character and not by byte; this needs the
// source file itself to be kept in UTF-8.
QString u(const char* texto)
{
    return QString::fromUtf8(texto);
}

// The tests below lean on details of this text: infNFe carries an attribute, chNFe holds 44
// digits, too many for an int, and nNF lies three levels beneath nfeProc. Changing one of them
// changes what those tests prove.
const char* kNota =
    "<nfeProc><NFe><infNFe Id=\"NFe1\"><ide><cUF>42</cUF><nNF>1234</nNF></ide></infNFe></NFe>"
    "<protNFe><infProt><chNFe>42261200111222000133550010000012341000012345</chNFe><cStat>100</cStat>"
    "</infProt></protNFe></nfeProc>";

TEST(Strings, ExtrairPegaOPrimeiroTrechoEntreDelimitadores)
{
    struct Caso { const char* texto; const char* ini; const char* fim; bool ids; const char* esperado; };
    // With the identifiers asked for, a found start is enough to get both delimiters back, so
    // "a[1" gives "[]", while a missing start gives an empty text either way. An empty start finds
    // nothing, even when the end is there.
    const Caso casos[] = {
        {"a[1]b[2]", "[", "]", false, "1"},
        {"a[1]b[2]", "[", "]", true, "[1]"},
        {"a[1]b[2]", "b[", "]", false, "2"},
        {"a[1", "[", "]", false, ""},       // end missing
        {"a[1", "[", "]", true, "[]"},      // end missing, identifiers joined
        {"a1]", "[", "]", false, ""},       // start missing
        {"a1]", "[", "]", true, ""},
        {"chave=valor", "=", "", false, "valor"},  // empty end: the rest
        {"", "[", "]", true, ""},
        {"abc", "", "c", false, ""},
        {"x]y[z]", "[", "]", false, "z"},   // the end is sought after the start
        {"A[1]a[2]", "a[", "]", false, "2"},  // case-sensitive
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Strings::extrair(u(c.texto), u(c.ini), u(c.fim), c.ids), u(c.esperado))
            << c.texto << " " << c.ini << " " << c.fim;
    }
    // The template argument picks the conversion of the same extracted text: "42" becomes 42, and
    // "x", which is no number, becomes 0 instead of raising an error.
    EXPECT_EQ(Strings::extrair<int>(u("<n>42</n>"), u("<n>"), u("</n>")), 42);
    EXPECT_EQ(Strings::extrair<int>(u("<n>x</n>"), u("<n>"), u("</n>")), 0);
    EXPECT_EQ(Strings::extrair<QString>(u("<n>x</n>"), u("<n>"), u("</n>")), u("x"));
}

TEST(Strings, ExtrairTagSegueAsRegrasDaLeituraDeXml)
{
    const QString nota = u(kNota);
    struct Caso { const char* texto; const char* tag; bool comTag; const char* esperado; };
    // The tag is given by its bare name and matched in the form <name>. In "<x>1<x>2" there is no
    // </x>, so the second <x> closes the stretch, and with comTag it is returned as the closing
    // part.
    const Caso casos[] = {
        {kNota, "chNFe", false, "42261200111222000133550010000012341000012345"},
        {kNota, "chNFe", true, "<chNFe>42261200111222000133550010000012341000012345</chNFe>"},
        {kNota, "infNFe", false, ""},                 // opening tag with attributes does not match
        {kNota, "CHNFE", false, ""},                  // letter case counts
        {"<a><a>1</a></a>", "a", false, "<a>1"},      // nested: up to the first closing tag
        {"<x>1<x>2", "x", false, "1"},                // no closing tag: up to the next opening
        {"<x>1<x>2", "x", true, "<x>1<x>"},
        {"|1|2|", "<|", false, ""},
        {"a<|1<|b", "<|", false, "1"},                // a tag holding "<" delimits itself
        {"<v></v>", "v", true, "<v></v>"},
        {"", "v", false, ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Strings::extrairTag(u(c.texto), u(c.tag), c.comTag), u(c.esperado)) << c.texto << " " << c.tag;
    }
    EXPECT_EQ(Strings::extrairTag(nota, u("chNFe")).size(), 44);
}

TEST(Strings, GetValorTagAndaPeloCaminho)
{
    const QString nota = u(kNota);
    EXPECT_EQ(Strings::getValorTag<int>(nota, u("nfeProc.protNFe.infProt.cStat")), 100);
    EXPECT_EQ(Strings::getValorTag<QString>(nota, u("protNFe.infProt.chNFe")),
              u("42261200111222000133550010000012341000012345"));
    // The path skips NFe and infNFe: ide is looked for anywhere inside the content of nfeProc,
    // then nNF inside the content of ide.
    EXPECT_EQ(Strings::getValorTag<int>(nota, u("nfeProc.ide.nNF")), 1234);  // any depth below the previous step
    EXPECT_EQ(Strings::getValorTag<int>(nota, u("nfeProc.faltando.cStat")), 0);  // middle tag missing
    EXPECT_EQ(Strings::getValorTag<QString>(nota, u("nfeProc.faltando.cStat")), QString());
    // A value that does not fit the requested type reads as 0, just like a missing tag, so a
    // caller can't tell the two apart from the result.
    EXPECT_EQ(Strings::getValorTag<int>(nota, u("protNFe.infProt.chNFe")), 0);  // not a 32-bit number
    // 4226120011 is above 2147483647, the largest 32-bit signed value, so this passes only if the
    // conversion is really done in 64 bits.
    EXPECT_EQ(Strings::getValorTag<qint64>(u("<a><b>4226120011</b></a>"), u("a.b")), 4226120011LL);
    // a later step named like the first tag reads the whole text again
    EXPECT_EQ(Strings::getValorTag<QString>(u("<a><b>1</b></a><c>2</c>"), u("a.b.a")), u("<b>1</b>"));
}

TEST(Strings, RemoveERemoverTag)
{
    struct Caso { const char* texto; const char* ini; const char* fim; const char* esperado; };
    // Only the first stretch goes, together with its delimiters: "a[1]b[2]" loses "[1]" and keeps
    // "[2]".
    const Caso casos[] = {
        {"a[1]b[2]", "[", "]", "ab[2]"},
        {"a[1]b", "[", "", "a1]b"},      // empty end: only the start goes
        {"a[1", "[", "]", "a[1"},        // end missing: unchanged
        {"a1]", "[", "]", "a1]"},
        {"", "[", "]", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Strings::remove(u(c.texto), u(c.ini), u(c.fim)), u(c.esperado)) << c.texto;
    }
    EXPECT_EQ(Strings::removerTag(u("<r><a>1</a><b>2</b></r>"), u("a")), u("<r><b>2</b></r>"));
    // Without a closing tag the next opening tag ends the stretch and is removed with it, which
    // leaves only "2".
    EXPECT_EQ(Strings::removerTag(u("<x>1<x>2"), u("x")), u("2"));
    EXPECT_EQ(Strings::removerTag(u("a<|1<|b"), u("<|")), u("ab"));
    EXPECT_EQ(Strings::removerTag(u("<r/>"), u("a")), u("<r/>"));
}

TEST(Strings, SubstituirTrocaOTrechoEmTodoLugar)
{
    // The first stretch found is "1", and with the last argument true its other identical
    // occurrence changes too; "2" differs and stays. The delimiters are kept around the new text.
    EXPECT_EQ(Strings::substituir(u("<a>1</a><a>1</a><a>2</a>"), u("<a>"), u("</a>"), u("9"), true),
              u("<a>9</a><a>9</a><a>2</a>"));
    // A replacement that already brings its delimiters isn't wrapped a second time.
    EXPECT_EQ(Strings::substituir(u("<a>1</a>"), u("<a>"), u("</a>"), u("<a>9</a>"), true), u("<a>9</a>"));
    // With the last argument false the delimiters go along with the content, leaving the bare "9".
    EXPECT_EQ(Strings::substituir(u("x<a>1</a>y"), u("<a>"), u("</a>"), u("9"), false), u("x9y"));
    EXPECT_EQ(Strings::substituir(u("sem marca"), u("<a>"), u("</a>"), u("9"), true), u("sem marca"));
}

TEST(Strings, LoopTabelaHtmlPercorreLinhasECelulas)
{
    // The first row has only a th cell and the last row has no closing tr; neither produces an
    // event.
    const QString html = u("<table><tr class=\"cab\"><th>N</th></tr>"
                           "<tr><td>1</td><td class=\"v\">a</td></tr>"
                           "<tr><td>2</td><td>b</td></tr><tr><td>3</td></table>");
    QStringList eventos;
    // The three procedures append to one list, so the comparison below proves their order as well
    // as their arguments.
    Strings::loopTabelaHtml(
        html, [&](int i, const QString&) { eventos << QStringLiteral("ini%1").arg(i); },
        [&](int i, const QString&) { eventos << QStringLiteral("fim%1").arg(i); },
        [&](int j, const QString& celula) { eventos << QStringLiteral("col%1=%2").arg(j).arg(celula); });
    // Rows are numbered from 0 at the first one delivered, the column number restarts at 0 in each
    // row, and a cell arrives with its own tags and attributes.
    const QStringList esperado = {
        u("ini0"), u("col0=<td>1</td>"), u("col1=<td class=\"v\">a</td>"), u("fim0"),
        u("ini1"), u("col0=<td>2</td>"), u("col1=<td>b</td>"), u("fim1"),
    };
    EXPECT_EQ(eventos, esperado);
    // the procedures may be absent
    Strings::loopTabelaHtml(html, {}, {}, {});
}

TEST(Strings, FormatosELimpeza)
{
    // The length chooses the mask: 11 digits are split 3-3-3-2 and 14 digits 2-3-3-4-2. Another
    // length, such as the 13 digits below, comes back unchanged.
    EXPECT_EQ(Strings::getInscricaoFormatada(u("12345678901")), u("123.456.789-01"));
    EXPECT_EQ(Strings::getInscricaoFormatada(u("00111222000133")), u("00.111.222/0001-33"));
    EXPECT_EQ(Strings::getInscricaoFormatada(u("0011122200013")), u("0011122200013"));
    EXPECT_EQ(Strings::apenasNumeros(u("CNPJ 00.111.222/0001-33")), u("00111222000133"));

    struct Caso { const char* entrada; const char* esperado; };
    const Caso diacriticos[] = {
        {"Ação", "Acao"},
        {"ãáàâ ç ÉÊÈ õ ü", "aaaa c EEE o u"},
        {"São Paulo – “centro”", "Sao Paulo - \"centro\""},
        {"日本", "??"},
        {"plain", "plain"},
    };
    for (const auto& c : diacriticos) {
        EXPECT_EQ(Strings::removerDiacriticos(u(c.entrada)), u(c.esperado)) << c.entrada;
    }
    EXPECT_EQ(Strings::removerQuebras(u("a\tb\r\nc d")), u("abc d"));
    EXPECT_EQ(Strings::minificar(u(" <a>\n\t<b> 1 </b>\r\n</a> ")), u("<a><b>1</b></a>"));
    EXPECT_EQ(Strings::primeiraMaiuscula(u("nome")), u("Nome"));
    EXPECT_EQ(Strings::primeiraMaiuscula(u("ação")), u("Ação"));
    EXPECT_EQ(Strings::primeiraMaiuscula(u("élan")), u("élan"));  // A to Z only
    EXPECT_EQ(Strings::primeiraMinuscula(u("Nome")), u("nome"));
    EXPECT_EQ(Strings::primeiraMinuscula(QString()), QString());
    EXPECT_EQ(Strings::substituirCaracteres(u("00.111/0001-33"), u("./-"), u("")), u("00111000133"));
    // The inserted text isn't scanned again, otherwise the new hyphens would be replaced too.
    EXPECT_EQ(Strings::substituirCaracteres(u("a-b"), u("-"), u("--")), u("a--b"));
    // The pairs run in order, each on the result of the one before: "a b c" becomes "b b c", then
    // "c c c". The last entry has no replacement and changes nothing.
    EXPECT_EQ(Strings::substituirTrecho(u("a b c"), {{u("a"), u("b")}, {u("b"), u("c")}, {u("c")}}), u("c c c"));
}

TEST(Strings, ComparacoesDeTexto)
{
    EXPECT_TRUE(Strings::equals(u("Ação"), u("Acao")));
    EXPECT_FALSE(Strings::equals(u("Ação"), u("acao")));  // letter case counts
    // The third argument turns the comparison into a partial one that ignores letter case as well
    // as accents.
    EXPECT_TRUE(Strings::equals(u("Nota de Emissão"), u("EMISSAO"), true));
    EXPECT_FALSE(Strings::equals(u("Nota"), u("Emissao"), true));

    EXPECT_TRUE(Strings::hasTexto(u("Arquivo XML"), u("xml")));
    // An empty text or an empty list counts as not found, unlike the usual rule that an empty
    // string is contained in any other.
    EXPECT_FALSE(Strings::hasTexto(u("Arquivo XML"), u("")));
    EXPECT_FALSE(Strings::hasTexto(u("Arquivo XML"), QStringList()));
    EXPECT_TRUE(Strings::hasTexto(u("Arquivo XML"), QStringList{u("pdf"), u("Xml")}));
    EXPECT_FALSE(Strings::hasTexto(u("AÇÃO"), u("ação")));  // only A to Z ignore case
    EXPECT_TRUE(Strings::iniciaEm(u("NFe42..."), {u("cte"), u("nfe")}));
    EXPECT_FALSE(Strings::iniciaEm(u("NFe42..."), {u("cte")}));

    struct Caso { const char* texto; bool inteiro; };
    // Decimals must fit a signed 32-bit integer, but hexadecimals, written with $ or 0x, may use
    // all 32 bits: $FFFFFFFF passes while 2147483648 does not. A leading blank is accepted, a
    // trailing one is not.
    const Caso casos[] = {
        {"0", true}, {"-12", true}, {"+12", true}, {"2147483647", true}, {"-2147483648", true},
        {"2147483648", false}, {"-2147483649", false}, {"$FF", true}, {"0x1f", true}, {"$FFFFFFFF", true},
        {"$100000000", false}, {"", false}, {"-", false}, {"12a", false}, {"1.5", false}, {"0x", false},
        {" 7", true}, {"7 ", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Strings::isInteger(u(c.texto)), c.inteiro) << c.texto;
    }
}

TEST(Strings, GetNomeArquivoTiraSoASufixoFinal)
{
    struct Caso { const char* caminho; bool extensao; const char* esperado; };
    // Only the last suffix of the file name is cut, and a dot in a folder name, as in x.d, is not
    // taken for one.
    const Caso casos[] = {
        {"/tmp/x/a.xmlx.xml", false, "a.xmlx"},
        {"/tmp/x/a.xmlx.xml", true, "a.xmlx.xml"},
        {"/tmp/x.d/nota", false, "nota"},
        {"nota.xml", false, "nota"},
        {"/tmp/xml.xml/xml.xml", false, "xml"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Strings::getNomeArquivo(u(c.caminho), c.extensao), u(c.esperado)) << c.caminho;
    }
}

TEST(Strings, SalvarEGetConteudoEmLinhasWindows1252)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(u("sub/pasta/nota.txt"));
    // Neither sub nor pasta exists yet, so saving has to create the whole folder path.
    Strings::salvar(u("Ação\nlinha2\r\nlinha3"), arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One byte per accented letter shows the Windows-1252 encoding. Both kinds of line break come
    // out as CR LF, and the last line gains one it did not have.
    EXPECT_EQ(f.readAll(), QByteArray("A\xE7\xE3o\r\nlinha2\r\nlinha3\r\n"));
    f.close();
    EXPECT_EQ(Strings::getConteudo(arquivo), u("Ação\r\nlinha2\r\nlinha3\r\n"));

    struct Caso { QByteArray bytes; const char* esperado; };
    // The leading bytes choose the decoding: EF BB BF is UTF-8, FF FE is UTF-16 little-endian and
    // FE FF big-endian. The explicit sizes are needed because the zero bytes would otherwise end
    // the array early, and the split literals keep the "A" from being read as part of the
    // hexadecimal escape.
    const Caso casos[] = {
        {QByteArray("\xEF\xBB\xBF" "A\xC3\xA7\xC3\xA3o\nb"), "Ação\r\nb\r\n"},
        {QByteArray("\xFF\xFE" "A\0\xE7\0\r\0\n\0", 10), "Aç\r\n"},
        {QByteArray("\xFE\xFF" "\0A\0\xE7", 6), "Aç\r\n"},
        {QByteArray("a\rb\r\n\nc"), "a\r\nb\r\n\r\nc\r\n"},
        {QByteArray(), ""},
    };
    const QString outro = pasta.filePath(u("lido.txt"));
    for (const auto& c : casos) {
        QFile g(outro);
        // The same file serves all rows, so it is truncated first; it is closed before the read so
        // that buffered bytes reach the disk.
        ASSERT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
        g.write(c.bytes);
        g.close();
        EXPECT_EQ(Strings::getConteudo(outro), u(c.esperado)) << c.esperado;
    }
    EXPECT_THROW(Strings::getConteudo(pasta.filePath(u("falta.txt"))), EErro);
}

TEST(Strings, SalvarRecusaNomesForaDaPasta)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    Strings::salvar(u("x"), pasta.path(), u("a.txt"));
    Strings::salvar(u("y"), pasta.path() + u("/"), u("b.txt"));
    EXPECT_TRUE(QFile::exists(pasta.filePath(u("a.txt"))));
    EXPECT_TRUE(QFile::exists(pasta.filePath(u("b.txt"))));

    const char* recusados[] = {"../fora.txt", "..", "sub/a.txt", "/etc/passwd", "a\\b.txt", ""};
    for (const char* nome : recusados) {
        try {
            // The folder interna doesn't exist, which lets the checks after the loop show that a
            // refused name creates nothing: "../fora.txt" would have landed directly in pasta.
            Strings::salvar(u("z"), pasta.path() + u("/interna"), u(nome));
            // Reached only when nothing was thrown; it records the failure without leaving the
            // loop, so the remaining names are still tried.
            ADD_FAILURE() << "accepted " << nome;
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), u("Nome do arquivo incorreto.")) << nome;
        }
    }
    EXPECT_FALSE(QFile::exists(pasta.filePath(u("fora.txt"))));
    EXPECT_FALSE(QDir(pasta.filePath(u("interna"))).exists());
    try {
        Strings::salvar(u("z"), u("sem_pasta.txt"));
        ADD_FAILURE() << "accepted a name without folder";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), u("Nome do arquivo incorreto."));
    }
}

}  // namespace
