/*
 * Takes a non-blocking exclusive flock on a file during construction and keeps it by holding the
 * descriptor open until destruction. The descriptor doubles as the state: every path that fails
 * leaves it at -1, which is what isPrimeira tests.
 */
#include "UInstanciaUnica.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

QString TInstanciaUnica::NOME_PADRAO()
{
    return QStringLiteral("GlobalKestroConnect");
}

QString TInstanciaUnica::pastaExecucao()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        return xdg;
    }
    const QString pasta = QStringLiteral("/tmp/kestro-%1").arg(::getuid());
    const QByteArray nativo = QFile::encodeName(pasta);
    // a folder of another user under the same name is not used: the lock would
    // then be theirs to take away
    if (::mkdir(nativo.constData(), 0700) != 0 && errno != EEXIST) {
        return pasta;
    }
    struct stat info {};
    if (::lstat(nativo.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()) {
        ::chmod(nativo.constData(), 0700);
    }
    return pasta;
}

TInstanciaUnica::TInstanciaUnica(const QString& nome, const QString& pasta)
{
    const QString base = pasta.isEmpty() ? pastaExecucao() : pasta;
    // Stored before the open, so arquivo() names the path even when the lock was not obtained.
    fArquivo = QDir(base).filePath(nome);
    const QByteArray nativo = QFile::encodeName(fArquivo);
    const int descritor = ::open(nativo.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descritor < 0) {
        return;
    }
    int resultado = 0;
    // A signal may interrupt flock, so EINTR is tried again; a lock held elsewhere fails at once
    // because of LOCK_NB and ends the loop.
    do {
        resultado = ::flock(descritor, LOCK_EX | LOCK_NB);
    } while (resultado != 0 && errno == EINTR);
    if (resultado != 0) {
        ::close(descritor);
        return;
    }
    fDescritor = descritor;
}

TInstanciaUnica::~TInstanciaUnica()
{
    if (fDescritor >= 0) {
        ::flock(fDescritor, LOCK_UN);
        ::close(fDescritor);
    }
}
