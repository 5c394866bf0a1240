/*
 * Checks how one fiscal document object takes in XML, derives its fields from it and turns itself
 * back into files. Most tests follow the same path: a key or XML goes in through a setter, the
 * getters show what was read, and the save methods write into a temporary folder that is then
 * listed. The later tests go through the process-wide file map, which saving fills and loading by
 * key reads, so they empty it before use and again at the end. The program folder is shared state
 * too, and the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "UArquivos.h"
#include "USistema.h"
#include "UZip.h"
#include "envio/UVarredura.h"
#include "manifesto/UDocumento.h"
#include "UExcecoes.h"
#include "UPastaPrograma.h"

namespace {

// Builds a 44-digit key: 2 digits of state, 4 of year and month, 14 of CNPJ, 2 of model and a
// fixed tail of 22. The total holds only while aamm has 4 characters and modelo has 2; the saving
// tests depend on it, because a key of another length yields no file.
QString chave(const QString& modelo, const QString& aamm = QStringLiteral("2403"))
{
    return QStringLiteral("35") + aamm + QStringLiteral("99888777000166") + modelo + QStringLiteral("0010000000011123456780");
}

// The chained arg calls fill the lowest marker first, so the key takes %1 and the event type %2.
// This works because the key is made of digits and brings no percent sign of its own into the
// text.
QString evento(const QString& c, int tpEvento)
{
    return QStringLiteral("<procEventoNFe versao=\"1.00\"><evento><infEvento><CNPJ>99888777000166</CNPJ><chNFe>%1</chNFe>"
                          "<dhEvento>2024-03-20T09:00:00-03:00</dhEvento><tpEvento>%2</tpEvento></infEvento></evento>"
                          "</procEventoNFe>")
        .arg(c)
        .arg(tpEvento);
}

TEST(DocumentoManifesto, TipoPeloModeloDaChave)
{
    // The type comes from the two model digits inside the key. Models 58 and 67 belong to real
    // keys too, but they are expected to stay undefined, so adding support for one of them means
    // changing this table.
    const std::pair<QString, TTipoDocumento> casos[] = {
        {"55", tdNFe}, {"57", tdCTe}, {"59", tdSat}, {"65", tdNFCe}, {"58", tdNaoDefinido}, {"67", tdNaoDefinido}};
    for (const auto& [modelo, tipo] : casos) {
        TDocumento d;
        d.setChave(chave(modelo));
        EXPECT_EQ(d.getTipoDocumento(), tipo) << modelo.toStdString();
    }
    TDocumento semChave;
    EXPECT_EQ(semChave.getTipoDocumento(), tdNaoDefinido);
    EXPECT_EQ(TDocumento::getTipoDocumentoString(tdNFCe), QStringLiteral("NFCe"));
    // A number outside the enumeration must give an empty text, not a failure or the name of a
    // neighbouring type.
    EXPECT_EQ(TDocumento::getTipoDocumentoString(static_cast<TTipoDocumento>(42)), QString());
}

TEST(DocumentoManifesto, SituacaoPeloCodigoDoEvento)
{
    // Several codes share one situation. 573, the answer to a repeated event, counts as
    // acknowledged just like 135 and 136, and a code with no mapping, here 999, falls back to not
    // acknowledged while getStatusManifesto still returns the raw number.
    const std::pair<int, TSituacaoManifesto> casos[] = {
        {135, tsmManifestado}, {136, tsmManifestado}, {573, tsmManifestado}, {138, tsmXmlBaixado},
        {140, tsmXmlBaixado}, {596, tsManifestadoForaDePrazo}, {650, tsmDenegadaOuCancelada},
        {651, tsmDenegadaOuCancelada}, {655, tsmCienciaAposManifestacaoFinal}, {999, tsmNaoManifestado}};
    for (const auto& [codigo, situacao] : casos) {
        TDocumento d;
        d.setStatusManifesto(codigo);
        EXPECT_EQ(d.getSituacaoManifesto(), situacao) << codigo;
        EXPECT_EQ(d.getStatusManifesto(), codigo);
    }
}

TEST(DocumentoManifesto, LeituraDoXmlCompletoSemDataDeEmissao)
{
    // The XML below has no dhEmi, so the issue date has to come from the key. Its 2311 reads as
    // November 2023, hence the 2023-11-01 expected further down.
    const QString c = chave("55", "2311");
    TDocumento d;
    d.setXmlString(QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"><ide><mod>55</mod></ide><emit><CNPJ>99888777000166"
                                  "</CNPJ></emit><dest><CPF>12345678909</CPF><xNome>FULANO</xNome></dest></infNFe></NFe>"
                                  "</nfeProc>")
                       .arg(c));
    EXPECT_EQ(d.getChave(), c);
    EXPECT_EQ(d.getInscricaoEmitente(), QStringLiteral("99888777000166"));
    EXPECT_EQ(d.getinscricaoDestinatario(), QStringLiteral("12345678909"));
    EXPECT_EQ(d.getnomeDestinatario(), QStringLiteral("FULANO"));
    // the first day of the key's month
    EXPECT_EQ(d.getDataHoraEmissao().date(), QDate(2023, 11, 1));
    EXPECT_FALSE(d.getHashArquivoBaixado().isEmpty());

    TDocumento semProcessamento;
    // A bare NFe root has no surrounding nfeProc, and the document reports that through its reason
    // text instead of throwing.
    semProcessamento.setXmlString(QStringLiteral("<NFe><infNFe/></NFe>"));
    EXPECT_EQ(semProcessamento.getMotivo(), QStringLiteral("Xml sem a tag de processamento."));
}

TEST(DocumentoManifesto, SalvaResumoCompletoECartasDeCorrecaoSemSobrescrever)
{
    QTemporaryDir pasta;
    const QString c = chave("55");
    TDocumento d;
    d.setChave(c);
    d.setXmlResumidoString(QStringLiteral("<resNFe/>"));
    QStringList salvos;
    // The callback receives the full path of each file written. Keeping just the file name makes
    // the lists independent of the temporary folder.
    const auto anotar = [&](const QString& arquivo) { salvos.append(QFileInfo(arquivo).fileName()); };
    d.salvarTodosXml(pasta.path(), anotar);
    EXPECT_EQ(salvos, QStringList{c + "-res.xml"});

    d.setXmlString(QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"/></NFe></nfeProc>").arg(c));
    // Events passed to setXmlString are added to the document and do not replace the full XML set
    // before them. Three correction letters are needed to see the numbering: the first has no
    // number, the next two get 1 and 2.
    for (int i = 0; i < 3; ++i) {
        d.setXmlString(evento(c, 110110));
    }
    d.setXmlString(evento(c, 110111));
    // The second save reports just the five new files, since the summary is already on disk. The
    // cancellation comes before the correction letters although it was set last, so the order is
    // that of the saving and not of arrival. With the summary, the folder then holds 1 + 5 = 6
    // files.
    salvos.clear();
    d.salvarTodosXml(pasta.path(), anotar);
    EXPECT_EQ(salvos, (QStringList{c + ".xml", c + "-canc.xml", c + "-cce.xml", c + "-cce1.xml", c + "-cce2.xml"}));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 6);  // the summary stays

    // an existing file is never overwritten
    const QString existente = QDir(pasta.path()).filePath(c + ".xml");
    // The old content is deliberately not a beginning of the document. A file holding such a
    // beginning counts as an interrupted write and is replaced, as the next test shows.
    Arquivos::gravarBytes(existente, "antigo");
    d.salvarXml(pasta.path());
    EXPECT_EQ(Arquivos::lerBytes(existente), QByteArray("antigo"));
}

TEST(DocumentoManifesto, ArquivoInterrompidoESubstituidoESoOArquivoInteiroTemNomeXml)
{
    QTemporaryDir pasta;
    const QString c = chave("55");
    const QString xml = QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"><ide><dhEmi>2024-03-15T10:00:00-03:00</dhEmi>"
                                       "</ide></infNFe></NFe></nfeProc>")
                            .arg(c);
    TDocumento d;
    d.setChave(c);
    d.setXmlString(xml);
    const QString nome = QDir(pasta.path()).filePath(c + ".xml");
    // Reads the file directly, so the check does not rest on the program's own reader. A missing
    // file gives the same empty bytes as an empty one, which still differs from the XML expected.
    const auto conteudo = [&nome] {
        QFile f(nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Hidden entries are listed as well, because the temporary name begins with a dot and a
    // leftover would otherwise go unnoticed.
    const auto todos = [&pasta] {
        return QDir(pasta.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    // a file cut short by a crash in an earlier write (empty, or part of the document) is replaced
    for (const QByteArray& cortado : {QByteArray(), xml.toUtf8().left(25)}) {
        // The two cases are an empty file and the first 25 bytes, which end right after the text
        // Id= and so are a true beginning of the same document.
        Arquivos::gravarBytes(nome, cortado);
        d.salvarXml(pasta.path());
        EXPECT_EQ(conteudo(), xml.toUtf8());
        EXPECT_EQ(todos(), QStringList{c + ".xml"});
    }

    // the document is written under a name the send cycle's scan does not take: when
    // that write cannot be made, no file under the ".xml" name is ever seen
    QFile::remove(nome);
    // A folder that already has the temporary name makes it impossible to open a file there, which
    // forces the write to fail before the final name comes into play.
    QDir(pasta.path()).mkdir(QLatin1Char('.') + c + QStringLiteral(".gravando"));
    EXPECT_THROW(d.salvarXml(pasta.path()), EErro);
    EXPECT_FALSE(QFile::exists(nome));
    QStringList varridos;
    Varredura::listarArquivos(pasta.path(), varridos);
    EXPECT_TRUE(varridos.isEmpty()) << varridos.join(u',').toStdString();
}

TEST(DocumentoManifesto, ChaveQueNaoTem44DigitosNaoNomeiaArquivo)
{
    QTemporaryDir pasta;
    // One key climbs out of the folder, one is too short and one has 45 digits. Saving must
    // neither throw nor write for them, since the key becomes part of the file name.
    for (const QString& c : {QStringLiteral("../../fora"), QStringLiteral("123"), chave("55") + "9"}) {
        TDocumento d;
        d.setChave(c);
        d.setXmlResumidoString(QStringLiteral("<resNFe/>"));
        d.salvarXml(pasta.path());
    }
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DocumentoManifesto, ConsistenciaDasPartesComChaveEXml)
{
    const QString c = chave("55");
    const QString xml = QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"><emit><CNPJ>99888777000166</CNPJ></emit>"
                                       "<dest><CNPJ>11222333000181</CNPJ></dest></infNFe></NFe></nfeProc>")
                            .arg(c);
    // No key is set by hand: it is taken from the Id of the XML, along with both parties, so at
    // this point the three sources agree and the message stays empty.
    TDocumento d;
    d.setXmlString(xml);
    QString mensagem;
    EXPECT_TRUE(d.isConsistente(mensagem)) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.isEmpty());

    // The setters replace the values read while the key and the XML stay as they were. The emitter
    // now disagrees with both, the recipient just with the XML, because the key does not carry the
    // recipient. That makes the three lines expected.
    d.setInscricaoEmitente(QStringLiteral("00000000000191"));
    d.setinscricaoDestinatario(QStringLiteral("12345678909"));
    EXPECT_FALSE(d.isConsistente(mensagem));
    EXPECT_EQ(mensagem, QStringLiteral("Inconsistências identificadas no documento:\r"
                                       "\rCNPJ/CPF do emitente diverge da chave de acesso."
                                       "\rCNPJ/CPF do emitente diverge do xml."
                                       "\rCNPJ/CPF do destinatário diverge do xml."));
    // a separately issued NF-e skips the emitter checks
    QString avulsa = xml;
    avulsa.replace(QLatin1String("<emit>"), QLatin1String("<avulsa><CNPJ>1</CNPJ></avulsa><emit>"));
    // The second argument is the XML to compare against in place of the stored one. The message is
    // built anew on each call, so the emitter lines of the previous call are gone.
    EXPECT_FALSE(d.isConsistente(mensagem, avulsa));
    EXPECT_EQ(mensagem, QStringLiteral("Inconsistências identificadas no documento:\r"
                                       "\rCNPJ/CPF do destinatário diverge do xml."));
    EXPECT_EQ(d.getValorTag<QString>(QStringLiteral("dest.CNPJ")), QStringLiteral("11222333000181"));
}

// What came through the connector is a zip holding the XML: it is unpacked before it is
// read, and the digest is that of the XML read.
TEST(DocumentoManifesto, XmlCompactadoDoConnector)
{
    const QString c = chave("55");
    const QByteArray xml = QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"><ide><dhEmi>2024-03-15T10:00:00-03:00</dhEmi>"
                                          "</ide><emit><CNPJ>99888777000166</CNPJ></emit><dest><xNome>JOSÉ</xNome></dest>"
                                          "</infNFe></NFe></nfeProc>")
                               .arg(c)
                               .toUtf8();
    // The accented name in the XML makes the test notice any step that unpacks the bytes correctly
    // but decodes them with something other than UTF-8.
    const QByteArray zip = TZip::criar({{c + QStringLiteral(".xml"), xml}});

    TDocumento doConnector;
    doConnector.setKestroConnect(true);
    doConnector.setXml(zip);
    EXPECT_EQ(doConnector.getChave(), c);
    EXPECT_EQ(doConnector.getnomeDestinatario(), QStringLiteral("JOSÉ"));
    EXPECT_EQ(doConnector.getXmlString(), QString::fromUtf8(xml));
    EXPECT_EQ(doConnector.getHashArquivoBaixado(), Arquivos::md5Bytes(xml));
    // Consistency compares the digest given by the server with the one computed on reading. The
    // server's digest is therefore that of the unpacked XML, not of the zip.
    doConnector.setHashArquivoServidor(Arquivos::md5Bytes(xml));
    EXPECT_TRUE(doConnector.isXmlConsistente());

    // the same bytes without the flag are read as they are
    TDocumento comum;
    comum.setXml(xml);
    EXPECT_EQ(comum.getChave(), c);
    EXPECT_EQ(comum.getHashArquivoBaixado(), Arquivos::md5Bytes(xml));
    TDocumento zipSemConnector;
    // Without the flag the zip bytes are taken as XML, in which no key can be found. The flag
    // decides on unpacking, not the content.
    zipSemConnector.setXml(zip);
    EXPECT_TRUE(zipSemConnector.getChave().isEmpty());

    // a connector document whose input is no zip reads nothing
    TDocumento naoCompactado;
    naoCompactado.setKestroConnect(true);
    naoCompactado.setXml(xml);
    EXPECT_TRUE(naoCompactado.getChave().isEmpty());
    EXPECT_TRUE(naoCompactado.getXmlString().isEmpty());

    // a file is read the same way
    QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("doc.zip"));
    Arquivos::gravarBytes(arquivo, zip);
    TDocumento doArquivo;
    doArquivo.setKestroConnect(true);
    EXPECT_TRUE(doArquivo.loadFromFile(arquivo));
    EXPECT_EQ(doArquivo.getChave(), c);
}

// The known files of a key are the ones the framework's file map holds.
TEST(DocumentoManifesto, ArquivosConhecidosDaChave)
{
    QTemporaryDir pasta;
    const QString c = chave("55");
    const QString completo = QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"/></NFe></nfeProc>").arg(c);
    // The same index picks a content and a name ending: 0 and 1 are the full document under two
    // names, 2 is a cancellation.
    const QString conteudos[] = {completo, completo, evento(c, 110111)};
    const QString finais[] = {QStringLiteral("-procNFe.xml"), QStringLiteral(".xml"), QStringLiteral("-canc.xml")};
    const auto nome = [&](int i) { return QDir(pasta.path()).filePath(c + finais[i]); };
    for (int i = 0; i < 3; ++i) {
        Arquivos::gravarBytes(nome(i), conteudos[i].toUtf8());
    }
    // When both full documents are mapped, the one ending in -procNFe.xml is chosen and the plain
    // .xml is left out, so the document is not loaded twice. The {2, 1} case shows that the order
    // of mapping has no effect on the order of the result.
    const struct {
        QList<int> mapeados;
        QStringList nomes, correspondentes;
        bool carregado;
    } casos[] = {
        {{0, 1, 2}, {nome(0), nome(1), nome(2)}, {nome(0), nome(2)}, true},
        {{2, 1}, {nome(1), nome(2)}, {nome(1), nome(2)}, true},
        {{2}, {nome(2)}, {nome(2)}, true},  // an event alone is loaded too
        {{0}, {nome(0)}, {nome(0)}, true},
        {{}, {}, {}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nomes.join(u',').toStdString());
        // The map outlives each case and each test, so without this a file mapped earlier would
        // show up among the names of the next case.
        Sistema::limparMapaArquivos();
        for (int i : caso.mapeados) {
            Sistema::mapearArquivo(nome(i));
        }
        EXPECT_EQ(TDocumento::getNomesArquivos(c), caso.nomes);
        EXPECT_EQ(TDocumento::listarArquivosXmlsCorrespondentes(c), caso.correspondentes);
        TDocumento d;
        d.setChave(c);
        EXPECT_EQ(d.carregarXmls(), caso.carregado);
        // Index 2 is the sole event, so the loaded document has one event exactly when that file
        // was mapped.
        EXPECT_EQ(d.getEventos().size(), caso.mapeados.contains(2) ? 1 : 0);
    }
    // a mapped file that is gone by the time it is read: false, no failure
    Sistema::limparMapaArquivos();
    Sistema::mapearArquivo(nome(1));
    QFile::remove(nome(1));
    TDocumento d;
    d.setChave(c);
    EXPECT_FALSE(d.carregarXmls());
    Sistema::limparMapaArquivos();
}

// A saved file is mapped under its name, also when it was there already.
TEST(DocumentoManifesto, ArquivoSalvoFicaNoMapaDeArquivos)
{
    QTemporaryDir pasta;
    Sistema::limparMapaArquivos();
    const QString c = chave("55");
    TDocumento d;
    d.setXmlString(QStringLiteral("<nfeProc><NFe><infNFe Id=\"NFe%1\"/></NFe></nfeProc>").arg(c));
    d.salvarXml(pasta.path());
    EXPECT_EQ(Sistema::getNomeQualificado(c + QStringLiteral(".xml")),
              QFileInfo(QDir(pasta.path()).filePath(c + QStringLiteral(".xml"))).absoluteFilePath());
    // A second object that knows just the key finds the file through the map filled by the save,
    // with no folder given to it.
    TDocumento lido;
    lido.setChave(c);
    EXPECT_TRUE(lido.carregarXmls());
    EXPECT_EQ(lido.getXmlString(), d.getXmlString());
    Sistema::limparMapaArquivos();
}

TEST(DocumentoManifesto, PastaDoManifestoPorAnoMesETipo)
{
    QTemporaryDir programa;
    // The manifest folder hangs from the program folder, so that is moved to a temporary one first
    // and restored at the end for the tests that follow.
    PastaPrograma::definir(programa.path());
    TDocumento d;
    d.setChave(chave("55"));
    d.setDataHoraEmissao(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    const QString sep = QDir::separator();
    // The month is written without a leading zero: March gives 3, not 03. Without a document the
    // result is the root folder, again with a separator at its end.
    EXPECT_EQ(Manifesto::getDiretorioManifesto(&d),
              programa.path() + "/Xml Manifesto" + sep + "2024" + sep + "3" + sep + "NFe" + sep);
    EXPECT_EQ(Manifesto::getDiretorioManifesto(nullptr), programa.path() + "/Xml Manifesto" + sep);
    PastaPrograma::restaurar();
}

}  // namespace
