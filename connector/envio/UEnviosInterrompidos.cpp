#include "envio/UEnviosInterrompidos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "UArquivos.h"
#include "UDescritor.h"
#include "UExcecoes.h"

namespace {

QString motivo()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder's entry of a file created, renamed or removed reaches the disk only
// with a sync of the folder itself.
bool sincronizarPasta(const QString& arquivo)
{
    const QByteArray pasta = QFile::encodeName(QFileInfo(arquivo).absolutePath());
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

TEnviosInterrompidos::TEnviosInterrompidos(QString arquivo) : fArquivo(std::move(arquivo))
{
    fLido = ler();
}

bool TEnviosInterrompidos::ler()
{
    std::optional<QByteArray> bytes;
    try {
        bytes = Arquivos::lerBytesSeExistir(fArquivo);
    } catch (const EErro& e) {
        fMotivo = e.mensagem();
        return false;
    }
    if (!bytes) {
        return true;   // no list: nothing was left interrupted
    }
    // a line cut short by a crash in the middle of its write is no digest
    static const QRegularExpression digesto(QStringLiteral("^[0-9A-F]{32}$"));
    for (const QByteArray& linha : bytes->split('\n')) {
        const QString hash = QString::fromLatin1(linha.trimmed());
        if (digesto.match(hash).hasMatch()) {
            fHashes.insert(hash);
        } else if (!hash.isEmpty()) {
            fAlterado = true;
        }
    }
    fMotivo.clear();
    return true;
}

void TEnviosInterrompidos::carregar()
{
    if (fLido) {
        return;
    }
    fLido = ler();
    if (!fLido) {
        throw EErro(motivoIlegivel());
    }
}

QString TEnviosInterrompidos::motivoIlegivel() const
{
    if (fLido) {
        return {};
    }
    return QStringLiteral("A lista de envios interrompidos não pôde ser lida; nenhuma nota será enviada "
                          "enquanto ela não puder ser lida. ") +
           fMotivo;
}

void TEnviosInterrompidos::marcar(const QString& hash)
{
    // appended to a list not read, the file would later be written back without
    // what it held
    carregar();
    if (fHashes.contains(hash)) {
        return;   // on the disk already
    }
    const QByteArray caminho = QFile::encodeName(fArquivo);
    const bool novo = ::access(caminho.constData(), F_OK) != 0;
    auto falha = [&](const QString& razao) {
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fArquivo, razao));
    };
    const int fd = ::open(caminho.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        falha(motivo());
    }
    // the line starts on a line of its own even after a write cut short
    const bool ok = escreverTudo(fd, '\n' + hash.toLatin1() + '\n') && ::fdatasync(fd) == 0;
    const QString razao = ok ? QString() : motivo();
    ::close(fd);
    if (!ok) {
        falha(razao);
    }
    if (novo && !sincronizarPasta(fArquivo)) {
        falha(motivo());
    }
    fHashes.insert(hash);
}

void TEnviosInterrompidos::desmarcar(const QString& hash)
{
    if (fHashes.remove(hash)) {
        fAlterado = true;
    }
}

void TEnviosInterrompidos::desmarcarRegistrados(const QSet<QString>& registrados)
{
    for (auto it = fHashes.begin(); it != fHashes.end();) {
        if (registrados.contains(*it)) {
            it = fHashes.erase(it);
            fAlterado = true;
        } else {
            ++it;
        }
    }
}

void TEnviosInterrompidos::compactar()
{
    if (!fAlterado) {
        return;
    }
    const QByteArray destino = QFile::encodeName(fArquivo);
    if (fHashes.isEmpty()) {
        if (::unlink(destino.constData()) != 0 && errno != ENOENT) {
            throw EErro(QStringLiteral("Não foi possível remover o arquivo \"%1\": %2").arg(fArquivo, motivo()));
        }
        fAlterado = false;
        return;
    }
    QByteArray conteudo;
    for (const QString& hash : fHashes) {
        conteudo += hash.toLatin1() + '\n';
    }
    QByteArray modelo = destino + ".XXXXXX";
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    auto falha = [&](const QString& razao) {
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fArquivo, razao));
    };
    if (fd < 0) {
        falha(motivo());
    }
    // the new list is whole on the disk before it takes the old one's name
    const bool ok = escreverTudo(fd, conteudo) && ::fsync(fd) == 0;
    const QString razao = ok ? QString() : motivo();
    ::close(fd);
    if (!ok || ::rename(modelo.constData(), destino.constData()) != 0) {
        const QString erro = ok ? motivo() : razao;
        ::unlink(modelo.constData());
        falha(erro);
    }
    sincronizarPasta(fArquivo);
    fAlterado = false;
}
