/*
 * Reads and writes whole files in memory, works out the encoding of a text from its bytes,
 * computes MD5 digests and packs or unpacks ZIP archives. A text goes from lerBytes to
 * getEncoding, then tamanhoMarca tells how many leading bytes to cut and decodificar converts the
 * rest. The archive functions take their bytes through lerFluxo and leave the format to TZip.
 * Failures are thrown as EErro, except in descompactar, which catches them, returns false and
 * hands the message over through an optional pointer. What outlives a call is the fetched MD5
 * algorithm and one compiled pattern, both set on first use.
 */
#include "UArquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include <openssl/evp.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include "UCodificacao.h"
#include "UDescritor.h"
#include "UExcecoes.h"
#include "USistema.h"
#include "UZip.h"

namespace Arquivos {

namespace {

bool comecaCom(const QByteArray& bytes, std::initializer_list<unsigned char> marca)
{
    if (bytes.size() < static_cast<qsizetype>(marca.size())) {
        return false;
    }
    qsizetype i = 0;
    for (unsigned char b : marca) {
        // The cast is needed where char is signed: the byte 0xFF would read as -1 and never equal
        // 255.
        if (static_cast<unsigned char>(bytes.at(i++)) != b) {
            return false;
        }
    }
    return true;
}

// For the two UTF-16 forms the flags keep a leading mark as the character U+FEFF, so a caller that
// does not want it has to cut it first, as getTextDeBytes does. Ansi and Nenhuma share the default
// branch, Windows-1252.
QString decodificar(const QByteArray& bytes, TCodificacao codificacao)
{
    switch (codificacao) {
    case TCodificacao::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom).decode(bytes);
    case TCodificacao::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom).decode(bytes);
    case TCodificacao::Utf8:
        return Codificacao::deUtf8(bytes);
    default:
        return Codificacao::deWindows1252(bytes);
    }
}

// The mark is looked for again because getEncoding may have chosen the encoding from the content
// alone; there is then nothing to cut and the result is 0.
qsizetype tamanhoMarca(const QByteArray& bytes, TCodificacao codificacao)
{
    switch (codificacao) {
    case TCodificacao::Utf16LE:
        return comecaCom(bytes, {0xFF, 0xFE}) ? 2 : 0;
    case TCodificacao::Utf16BE:
        return comecaCom(bytes, {0xFE, 0xFF}) ? 2 : 0;
    case TCodificacao::Utf8:
        return comecaCom(bytes, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
    default:
        return 0;
    }
}

// Looked up once: EVP_md5() makes the library look the algorithm up again for every digest.
const EVP_MD* algoritmoMd5()
{
    // The fetched algorithm is kept until the process ends and never freed. If the fetch gives
    // nothing, the built-in descriptor is used and the constructor of TMd5 reports whether a
    // digest can start with it.
    static EVP_MD* const algoritmo = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return algoritmo != nullptr ? algoritmo : EVP_md5();
}

// Serves one digest: incluir may be called many times, resultado once at the end, since it
// finalizes the context. Copying is disabled because two objects would free the same context.
class TMd5 {
public:
    TMd5()
        : fContexto(EVP_MD_CTX_new())
    {
        if (fContexto == nullptr || EVP_DigestInit_ex(fContexto, algoritmoMd5(), nullptr) != 1) {
            throw EErro(QStringLiteral("Falha ao iniciar o cálculo do MD5."));
        }
    }
    ~TMd5() { EVP_MD_CTX_free(fContexto); }
    TMd5(const TMd5&) = delete;
    TMd5& operator=(const TMd5&) = delete;

    void incluir(const char* dados, qsizetype tamanho) { EVP_DigestUpdate(fContexto, dados, static_cast<size_t>(tamanho)); }

    QString resultado()
    {
        // The buffer fits the largest digest of the library; tamanho comes back as 16 for MD5,
        // which gives 32 uppercase hexadecimal digits.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int tamanho = 0;
        EVP_DigestFinal_ex(fContexto, digest, &tamanho);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), tamanho).toHex().toUpper());
    }

private:
    EVP_MD_CTX* fContexto;
};

// A seekable device is rewound, so the whole content is read wherever the caller left the
// position; a sequential one gives only what is still to come. A device opened here stays open.
QByteArray lerFluxo(QIODevice& fluxo)
{
    if (!fluxo.isOpen() && !fluxo.open(QIODevice::ReadOnly)) {
        throw EErro(QStringLiteral("Não foi possível ler o fluxo de dados."));
    }
    if (!fluxo.isSequential()) {
        fluxo.seek(0);
    }
    return fluxo.readAll();
}

}  // namespace

// A mark decides at once; without one, the share of zero bytes does, because Latin letters in
// UTF-16 have a zero high byte. "AB" in little-endian is 41 00 42 00: two zeros at odd positions
// in two units, a ratio of 1.0. The output pointer may be null; on a false answer it receives
// Nenhuma.
bool isPossivelUTF16(const QByteArray& bytes, TCodificacao* codificacao)
{
    auto responder = [codificacao](bool sim, TCodificacao c) {
        if (codificacao != nullptr) {
            *codificacao = sim ? c : TCodificacao::Nenhuma;
        }
        return sim;
    };
    if (comecaCom(bytes, {0xFF, 0xFE})) {
        return responder(true, TCodificacao::Utf16LE);
    }
    if (comecaCom(bytes, {0xFE, 0xFF})) {
        return responder(true, TCodificacao::Utf16BE);
    }
    const qsizetype tamanho = bytes.size();
    // This also keeps an empty buffer away from the search below, whose length is the size minus
    // one, and from a division by zero units.
    if (tamanho < 2 || tamanho % 2 != 0) {
        return responder(false, TCodificacao::Nenhuma);
    }
    qsizetype zerosImpares = 0;
    qsizetype zerosPares = 0;
    // the first byte is never counted; a text with no zero byte (nearly every XML) is
    // answered by one search
    const char* dados = bytes.constData();
    const void* zero = std::memchr(dados + 1, '\0', static_cast<size_t>(tamanho - 1));
    for (qsizetype i = zero == nullptr ? tamanho : static_cast<const char*>(zero) - dados; i < tamanho; ++i) {
        if (dados[i] == '\0') {
            (i % 2 != 0 ? zerosImpares : zerosPares)++;
        }
    }
    const double metade = static_cast<double>(tamanho / 2);
    if (zerosImpares / metade > 0.7) {
        return responder(true, TCodificacao::Utf16LE);
    }
    // Index 0 stays out of the count, so unmarked big-endian text needs at least four units: three
    // zeros in four give 0.75, two in three only 0.67.
    if (zerosPares / metade > 0.7) {
        return responder(true, TCodificacao::Utf16BE);
    }
    return responder(false, TCodificacao::Nenhuma);
}

bool isPossivelUTF16(const QString& nomeArquivo)
{
    return isPossivelUTF16(lerBytes(nomeArquivo));
}

// Checks the bit patterns of lead and continuation bytes, not the characters they stand for. Plain
// ASCII and an empty buffer pass. Zero bytes are valid ASCII, so unmarked UTF-16 could pass too;
// the second parameter rules that out first.
bool isPossivelUTF8(const QByteArray& bytes, bool preverFalsoPositivoUTF16)
{
    if (comecaCom(bytes, {0xEF, 0xBB, 0xBF})) {
        return true;
    }
    if (comecaCom(bytes, {0xFF, 0xFE}) || comecaCom(bytes, {0xFE, 0xFF})) {
        return false;
    }
    if (preverFalsoPositivoUTF16 && isPossivelUTF16(bytes)) {
        return false;
    }
    const qsizetype tamanho = bytes.size();
    const char* dados = bytes.constData();
    qsizetype i = 0;
    while (i < tamanho) {
        // runs of plain ASCII, 8 bytes at a time: no byte with its high bit set
        while (tamanho - i >= 8) {
            std::uint64_t oito;
            // Copied rather than read through a cast pointer, because i may stand at an unaligned
            // address. The mask is the same for all eight bytes, so byte order does not matter.
            std::memcpy(&oito, dados + i, sizeof oito);
            if ((oito & 0x8080808080808080ULL) != 0) {
                break;
            }
            i += 8;
        }
        if (i >= tamanho) {
            break;
        }
        // One character is taken here, then the outer loop tries blocks of eight again. "ç" in
        // UTF-8 is C3 A7: C3 announces one more byte and A7 fits. "çã" in Windows-1252 is E7 E3:
        // E7 announces two more, E3 is not a continuation byte, and the answer is false.
        const auto lider = static_cast<unsigned char>(dados[i++]);
        int seguintes = 0;
        if (lider < 0x80) {
            continue;
        } else if ((lider & 0xE0) == 0xC0) {
            seguintes = 1;
        } else if ((lider & 0xF0) == 0xE0) {
            seguintes = 2;
        } else if ((lider & 0xF8) == 0xF0) {
            seguintes = 3;
        } else {
            return false;
        }
        // a sequence cut by the end of the buffer is accepted
        for (int n = 0; n < seguintes && i < tamanho; ++n, ++i) {
            if ((static_cast<unsigned char>(dados[i]) & 0xC0) != 0x80) {
                return false;
            }
        }
    }
    return true;
}

bool isPossivelUTF8(const QString& nomeArquivo)
{
    return isPossivelUTF8(lerBytes(nomeArquivo), true);
}

// The order matters: UTF-16 goes first because its zero bytes would pass as UTF-8, and Ansi last
// because it has no test of its own. The UTF-8 check therefore need not look for UTF-16 again. An
// empty buffer gives Utf8.
TCodificacao getEncoding(const QByteArray& bytes)
{
    TCodificacao codificacao = TCodificacao::Nenhuma;
    if (isPossivelUTF16(bytes, &codificacao)) {
        return codificacao;
    }
    if (isPossivelUTF8(bytes, false)) {
        return TCodificacao::Utf8;
    }
    return TCodificacao::Ansi;
}

namespace {

QString motivoSistema(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// Repeats an open that a signal interrupted, and keeps the descriptor from being inherited by
// programs started later. On failure errno is left for the caller. The permission counts only when
// the file is created, and the process umask reduces it.
int abrir(const QByteArray& caminho, int modo, mode_t permissao = 0)
{
    int fd = -1;
    do {
        fd = ::open(caminho.constData(), modo | O_CLOEXEC, permissao);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

// Straight on the system's calls: the send cycle reads and writes thousands of small
// files, and a file object spends three status calls on each.
QByteArray lerBytes(const QString& nomeArquivo)
{
    std::optional<QByteArray> bytes = lerBytesSeExistir(nomeArquivo);
    if (!bytes) {
        throw EErro(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(nomeArquivo, motivoSistema(ENOENT)));
    }
    return *std::move(bytes);
}

// Only a file that does not exist gives an empty result; any other failure throws. TArquivoIni
// depends on this to tell a missing file from one it must not overwrite.
std::optional<QByteArray> lerBytesSeExistir(const QString& nomeArquivo)
{
    const auto falha = [&nomeArquivo](int codigo) {
        return EErro(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(nomeArquivo, motivoSistema(codigo)));
    };
    TDescritor arquivo(abrir(QFile::encodeName(nomeArquivo), O_RDONLY));
    if (arquivo.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw falha(errno);
    }
    struct stat info {};
    if (::fstat(arquivo.get(), &info) != 0) {
        throw falha(errno);
    }
    // sized by the file, read to its end (it may have grown since)
    QByteArray bytes(std::max<qsizetype>(static_cast<qsizetype>(info.st_size), 0) + 1, Qt::Uninitialized);
    qsizetype lidos = 0;
    while (true) {
        // The buffer starts one byte above the reported size: an unchanged 10-byte file fills 10
        // of 11, the next read returns 0 and nothing grows. The extra byte also lets a file that
        // reports size 0 be read, as doubling needs a size above zero and a read of zero bytes
        // would look like the end.
        if (lidos == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(arquivo.get(), bytes.data() + lidos, static_cast<size_t>(bytes.size() - lidos));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw falha(errno);
        }
        if (n == 0) {
            break;
        }
        lidos += n;
    }
    bytes.truncate(lidos);
    return bytes;
}

// Writes in place: an existing file is emptied on opening, and a regular file whose writing fails
// is removed.
void gravarBytes(const QString& nomeArquivo, const QByteArray& bytes)
{
    const QByteArray caminho = QFile::encodeName(nomeArquivo);
    const auto falha = [&nomeArquivo](int codigo) {
        return EErro(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(nomeArquivo, motivoSistema(codigo)));
    };
    TDescritor arquivo(abrir(caminho, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (arquivo.get() < 0) {
        throw falha(errno);
    }
    // a half-written file is removed; a device or pipe named by the path is not ours to remove
    struct stat info {};
    const bool regular = ::fstat(arquivo.get(), &info) == 0 && S_ISREG(info.st_mode);
    // The code arrives as an argument because closing and removing the file may change errno. The
    // exception is returned, not thrown, so that the throw stays visible at the call.
    const auto desistir = [&](int codigo) {
        arquivo.fechar();
        if (regular) {
            ::unlink(caminho.constData());
        }
        return falha(codigo);
    };
    // Closing is part of the check, since some file systems report a failed write only then.
    if (!escreverTudo(arquivo.get(), bytes) || arquivo.fechar() != 0) {
        throw desistir(errno);
    }
}

QString getText(const QString& nomeArquivo)
{
    return getTextDeBytes(lerBytes(nomeArquivo));
}

// The encoding is judged with the mark still in place, then the mark is cut. EF BB BF 41 is judged
// Utf8, loses three bytes and becomes "A".
QString getTextDeBytes(const QByteArray& bytes)
{
    const TCodificacao codificacao = getEncoding(bytes);
    return decodificar(bytes.mid(tamanhoMarca(bytes, codificacao)), codificacao);
}

namespace {

// No name: the user is asked for the file with the open dialog (on the main thread,
// from any thread); cancelled, the name stays empty and reading it fails.
QString nomeOuEscolhido(const QString& nomeArquivo)
{
    return nomeArquivo.isEmpty() ? Sistema::getCaminhoArquivo() : nomeArquivo;
}

}  // namespace

QString getTextFromUtf16File(const QString& nomeArquivo)
{
    return decodificar(lerBytes(nomeOuEscolhido(nomeArquivo)), TCodificacao::Utf16LE);
}

// The buffer holds the content in memory, so writing to it does not change the file. The caller
// owns it and gets it open at position 0.
std::unique_ptr<QBuffer> newStringStream(const QString& nomeArquivo)
{
    auto fluxo = std::make_unique<QBuffer>();
    fluxo->setData(lerBytes(nomeOuEscolhido(nomeArquivo)));
    fluxo->open(QIODevice::ReadWrite);
    return fluxo;
}

// Digests from the current position to the end, without rewinding first as lerFluxo does. A
// seekable device is put back where it was; a sequential one is left consumed.
QString getMd5(QIODevice& fluxo)
{
    const qint64 posicao = fluxo.pos();
    TMd5 md5;
    char bloco[65536];
    qint64 lidos = 0;
    while ((lidos = fluxo.read(bloco, sizeof bloco)) > 0) {
        md5.incluir(bloco, lidos);
    }
    if (!fluxo.isSequential()) {
        fluxo.seek(posicao);
    }
    return md5.resultado();
}

QString getMd5(const QString& nomeArquivo)
{
    QFile arquivo(nomeArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EErro(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(nomeArquivo, arquivo.errorString()));
    }
    return getMd5(arquivo);
}

QString md5Bytes(const QByteArray& bytes)
{
    TMd5 md5;
    md5.incluir(bytes.constData(), bytes.size());
    return md5.resultado();
}

// The digest depends on the encoding: "ç" counts as the single byte E7, so the result matches a
// file's digest only if the file is stored in Windows-1252.
QString getMd5Conteudo(const QString& conteudo)
{
    return md5Bytes(Codificacao::paraWindows1252(conteudo));
}

// The file is passed on unopened; lerFluxo opens it inside the try block, so a file that cannot be
// opened also ends as false with a message.
bool descompactar(const QString& nomeArquivo, const QString& diretorioDestino, QString* erro)
{
    QFile arquivo(nomeArquivo);
    const QString destino = diretorioDestino.isEmpty() ? QFileInfo(nomeArquivo).absolutePath() : diretorioDestino;
    return descompactar(arquivo, destino, erro);
}

bool descompactar(QIODevice& fluxo, const QString& diretorioDestino, QString* erro)
{
    try {
        if (diretorioDestino.isEmpty()) {
            throw EErro(QStringLiteral("Pasta de destino não informada."));
        }
        TZip zip(lerFluxo(fluxo));
        zip.extrair(diretorioDestino);
        return true;
    } catch (const std::exception& e) {
        if (erro != nullptr) {
            *erro = mensagemDe(e);
        }
        return false;
    }
}

// Only the first entry is read. The output is cleared beforehand and assigned after a successful
// read, so it is empty whenever the result is false.
bool descompactar(QIODevice& fluxo, QByteArray& memoria, QString* erro)
{
    memoria.clear();
    try {
        TZip zip(lerFluxo(fluxo));
        memoria = zip.ler(0);
        return true;
    } catch (const std::exception& e) {
        if (erro != nullptr) {
            *erro = mensagemDe(e);
        }
        return false;
    }
}

// Keeps the archive's order and ignores case in the extension, so "A.XML" counts. Texts are
// decoded as Windows-1252 without the detection getText does. Errors reach the caller, unlike in
// descompactar.
QStringList getXmlsFromZip(QIODevice& fluxo)
{
    TZip zip(lerFluxo(fluxo));
    QStringList textos;
    const auto entradas = zip.listar();
    for (int i = 0; i < entradas.size(); ++i) {
        if (entradas[i].nome.toLower().endsWith(QStringLiteral(".xml"))) {
            textos.append(Codificacao::deWindows1252(zip.ler(i)));
        }
    }
    return textos;
}

QStringList getXmlsFromZip(const QString& filename)
{
    QFile arquivo(filename);
    // Opened here rather than in lerFluxo so that the error can name the file and the reason.
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EErro(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(filename, arquivo.errorString()));
    }
    return getXmlsFromZip(arquivo);
}

void compactar(const QString& nomeZip, const QList<TEntradaZip>& entradas)
{
    QList<QPair<QString, QByteArray>> lista;
    for (const auto& e : entradas) {
        lista.append({e.nome, e.conteudo});
    }
    TZip::gravar(nomeZip, lista);
}

// The source is read completely before the archive is touched, so an unreadable source leaves an
// existing archive as it was. Only reading errors get the added text; those from writing the
// archive pass unchanged. The entry is stored under the bare file name, without folders.
void compactarArquivo(const QString& nomeArquivo, const QString& nomeZip)
{
    QByteArray conteudo;
    try {
        conteudo = lerBytes(nomeArquivo);
    } catch (const EMensagem& e) {
        throw EErro(QStringLiteral("Falha ao compactar o arquivo.\r\n") + QFileInfo(nomeArquivo).fileName()
                    + QStringLiteral("\r\n") + e.mensagem());
    }
    compactar(nomeZip, {{QFileInfo(nomeArquivo).fileName(), conteudo}});
}

// Needs a separator followed by at least one allowed character up to the end: "C:\a\b.txt" passes,
// "b.txt" and "/tmp/" do not. The folders before the last separator are not checked.
bool isFileName(const QString& fileName)
{
    if (fileName.isEmpty()) {
        return false;
    }
    static const QRegularExpression nomeFinal(QStringLiteral(R"([\\/]([^\\/:*?"<>|])+$)"));
    return nomeFinal.match(fileName).hasMatch();
}

// Accepts a single path component, so that joined to a folder it names an entry directly inside
// it. "a..b" passes; "../x" fails on the slash. Both separators are refused, although a backslash
// is an ordinary character in Linux names.
bool isNomeSimples(const QString& nome)
{
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : nome) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace Arquivos
