#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QBuffer;
class QIODevice;

// The framework's file operations: encoding detection for undeclared text files,
// reading text, MD5 digests (32 upper-case hexadecimal digits) and ZIP archives.
// The log queue and its writer live here too (see ULog.h).
namespace Arquivos {

// The encodings the detection answers.
enum class TCodificacao { Nenhuma, Utf16LE, Utf16BE, Utf8, Ansi };

// UTF-16 by its byte-order mark, else by the share of zero bytes (> 0.7 of the pairs).
bool isPossivelUTF16(const QByteArray& bytes, TCodificacao* codificacao = nullptr);
bool isPossivelUTF16(const QString& nomeArquivo);
// UTF-8 by its byte-order mark, else by a walk of the byte sequences (a sequence cut by
// the end is accepted). `preverFalsoPositivoUTF16`: UTF-16 looking bytes are not UTF-8.
bool isPossivelUTF8(const QByteArray& bytes, bool preverFalsoPositivoUTF16);
bool isPossivelUTF8(const QString& nomeArquivo);
// UTF-16, else UTF-8 (pure ASCII included), else Windows-1252 (Ansi).
TCodificacao getEncoding(const QByteArray& bytes);

// The file's text, decoded with the detected encoding, without its byte-order mark.
// Raises EErro for a missing or unreadable file.
QString getText(const QString& nomeArquivo);
// The same for bytes already read.
QString getTextDeBytes(const QByteArray& bytes);
// The file's bytes decoded as UTF-16 little-endian, a mark at the start included.
// These two ask the user for the file (Sistema::getCaminhoArquivo) when the name is
// empty; a cancelled dialog leaves it empty and they raise EErro as for a missing file.
QString getTextFromUtf16File(const QString& nomeArquivo);
// A new in-memory stream holding the file's bytes (the caller owns it).
std::unique_ptr<QBuffer> newStringStream(const QString& nomeArquivo);
// The file's bytes; raises EErro "Não foi possível ler o arquivo ..." when it cannot be read.
QByteArray lerBytes(const QString& nomeArquivo);
// The same, but none when there is no such file; one that is there and cannot be read
// whole (permissions, a read error, a folder) still raises.
std::optional<QByteArray> lerBytesSeExistir(const QString& nomeArquivo);
// Writes `bytes` as the whole file (created or emptied first); raises EErro "Não foi
// possível gravar o arquivo ..." when it cannot, and then leaves no file behind.
void gravarBytes(const QString& nomeArquivo, const QByteArray& bytes);

// MD5 as 32 upper-case hexadecimal digits.
// Of a stream from its position to its end; the position is restored afterwards.
QString getMd5(QIODevice& fluxo);
// Of a whole file (raises EErro when it cannot be read).
QString getMd5(const QString& nomeArquivo);
// Of a text encoded in Windows-1252.
QString getMd5Conteudo(const QString& conteudo);
// Of bytes.
QString md5Bytes(const QByteArray& bytes);
inline QString md5Arquivo(const QString& nomeArquivo) { return getMd5(nomeArquivo); }
inline QString md5Texto(const QString& conteudo) { return getMd5Conteudo(conteudo); }

// Unpacking. Never raises: false on any failure, with the reason in `erro` when given.
// Entries that would land outside the folder ("..", absolute names, links), or whose
// names or paths are too long, refuse the whole archive before anything is written; a
// failure while writing undoes what was written: whole or not at all (TZip::extrair).
// The archive file into `diretorioDestino` (empty: the archive's own folder).
bool descompactar(const QString& nomeArquivo, const QString& diretorioDestino, QString* erro = nullptr);
// The archive held in `fluxo` (rewound first) into the folder.
bool descompactar(QIODevice& fluxo, const QString& diretorioDestino, QString* erro = nullptr);
// The first entry of the archive held in `fluxo` into `memoria` (emptied first).
bool descompactar(QIODevice& fluxo, QByteArray& memoria, QString* erro = nullptr);

// The texts (Windows-1252) of the entries whose lower-cased name ends with ".xml",
// in archive order. Raises EErro when the archive cannot be read.
QStringList getXmlsFromZip(const QString& filename);
QStringList getXmlsFromZip(QIODevice& fluxo);

// One entry of an archive to write.
struct TEntradaZip {
    QString nome;
    QByteArray conteudo;
};
// Writes a new archive (an existing file is replaced) with one Deflate entry per
// element; folders of `nomeZip` are created. Raises EErro "Falha ao compactar o arquivo."...
// and writes nothing when it fails, also when two elements have one name.
void compactar(const QString& nomeZip, const QList<TEntradaZip>& entradas);
// Zips one file into `nomeZip` as one Deflate entry named after the file.
void compactarArquivo(const QString& nomeArquivo, const QString& nomeZip);

// Whether the text is a path ending in a usable file name (a separator followed by
// at least one character a file name may hold).
bool isFileName(const QString& fileName);
// Whether a text taken from outside may be one folder or file name inside a folder and
// nothing else: not empty, not "." or "..", without a separator or a control character.
bool isNomeSimples(const QString& nome);

// The log queue and its writer (the log service of ULog.h writes through these).
// Completes the target (relative: under the program's folder) and the stamp and queues
// the line; "#CONSOLE" goes to the standard output unchanged. Waits only while
// 1000 entries are pending.
void incluir(const QString& nomeArquivo, const QString& conteudo, bool salvarDataHoraSistema);
// Starts the writer thread (once).
void iniciarEscrita();
// Waits up to `milissegundos` until every queued line has been written or given up;
// true when nothing is pending.
bool aguardarEscrita(int milissegundos = 30000);
// Writes what is queued and stops the writer (program end; also run at exit).
void finalizarEscrita();
// How long a file that cannot be written is retried (every 100 ms) before its pending
// lines are dropped with a warning. Default 30 s.
void setLimiteRetentativaLog(int milissegundos);

}  // namespace Arquivos
