#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>

// While it lives, the files of `pasta` really refuse to be opened by the calling
// thread, also in tests run as root (where permissions refuse nothing): as root, the
// thread reaches the file system as the unprivileged user "nobody" (the file-system
// user id, which Linux keeps per thread, so the program's other threads keep root's
// access and a thread started meanwhile takes this one's); otherwise the folder loses
// its permissions. The folder must be private to its owner (a QTemporaryDir is).
class TLeituraNegada {
public:
    explicit TLeituraNegada(const QString& pasta) : fPasta(QFile::encodeName(pasta))
    {
        if (::geteuid() == 0) {
            fUsuarioAnterior = ::setfsuid(NINGUEM);
        } else {
            struct stat info {};
            ::stat(fPasta.constData(), &info);
            fModoAnterior = info.st_mode & 07777;
            ::chmod(fPasta.constData(), 0);
        }
    }
    ~TLeituraNegada()
    {
        if (fUsuarioAnterior >= 0) {
            ::setfsuid(static_cast<uid_t>(fUsuarioAnterior));
        } else {
            ::chmod(fPasta.constData(), fModoAnterior);
        }
    }
    TLeituraNegada(const TLeituraNegada&) = delete;
    TLeituraNegada& operator=(const TLeituraNegada&) = delete;

private:
    static constexpr uid_t NINGUEM = 65534;
    QByteArray fPasta;
    int fUsuarioAnterior = -1;
    mode_t fModoAnterior = 0700;
};
