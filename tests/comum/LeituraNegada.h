#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

// While it lives, the file `arquivo` can be written but not read by the calling
// thread, also in tests run as root (where permissions refuse nothing): its mode is
// write-only and, as root, the file goes to the unprivileged user "nobody" and the
// thread reaches the file system as that user (the file-system user id, which Linux
// keeps per thread: the program's other threads keep root's access, a thread started
// meanwhile takes this one's), its folder open to be passed through. Everything is
// put back at the end.
class TLeituraNegada {
public:
    explicit TLeituraNegada(const QString& arquivo)
        : fArquivo(QFile::encodeName(arquivo)), fPasta(QFile::encodeName(QFileInfo(arquivo).absolutePath()))
    {
        struct stat info {};
        ::stat(fArquivo.constData(), &info);
        fModo = info.st_mode & 07777;
        fDono = info.st_uid;
        ::stat(fPasta.constData(), &info);
        fModoPasta = info.st_mode & 07777;
        bool ok = ::chmod(fArquivo.constData(), 0200) == 0;
        if (::geteuid() == 0) {
            ok = ::chown(fArquivo.constData(), NINGUEM, static_cast<gid_t>(-1)) == 0 && ok;
            ok = ::chmod(fPasta.constData(), fModoPasta | 0111) == 0 && ok;
            fUsuarioAnterior = ::setfsuid(NINGUEM);
        }
        fPronto = ok;
    }
    ~TLeituraNegada()
    {
        bool ok = true;
        if (fUsuarioAnterior >= 0) {
            ::setfsuid(static_cast<uid_t>(fUsuarioAnterior));
            ok = ::chown(fArquivo.constData(), fDono, static_cast<gid_t>(-1)) == 0;
            ok = ::chmod(fPasta.constData(), fModoPasta) == 0 && ok;
        }
        ok = ::chmod(fArquivo.constData(), fModo) == 0 && ok;
        (void)ok;   // nothing more to do about it in a destructor
    }
    // The file's mode and owner were changed as asked.
    bool isPronto() const { return fPronto; }
    TLeituraNegada(const TLeituraNegada&) = delete;
    TLeituraNegada& operator=(const TLeituraNegada&) = delete;

private:
    static constexpr uid_t NINGUEM = 65534;
    QByteArray fArquivo;
    QByteArray fPasta;
    mode_t fModo = 0600;
    uid_t fDono = 0;
    mode_t fModoPasta = 0700;
    int fUsuarioAnterior = -1;
    bool fPronto = false;
};
