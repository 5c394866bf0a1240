#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QString>

// While it lives, nothing can be made, renamed or removed in the folder `pasta` by the
// calling thread, also in tests run as root (where permissions refuse nothing): its mode
// lets it be read and passed through only and, as root, everything under `raiz` (the
// test's own folder, which holds `pasta`) goes to the unprivileged user "nobody" and the
// thread reaches the file system as that user (the file-system user id, which Linux keeps
// per thread: the program's other threads keep root's access). Everything is put back at
// the end, the owner of what was made meanwhile included.
class TEscritaNegada {
public:
    TEscritaNegada(const QString& raiz, const QString& pasta)
        : fRaiz(raiz), fPasta(QFile::encodeName(pasta))
    {
        struct stat info {};
        bool ok = ::stat(fPasta.constData(), &info) == 0;
        fModo = info.st_mode & 07777;
        if (::geteuid() == 0) {
            struct stat dono {};
            ok = ::stat(QFile::encodeName(raiz).constData(), &dono) == 0 && ok;
            fDono = dono.st_uid;
            fGrupo = dono.st_gid;
            ok = trocarDono(NINGUEM, NINGUEM) && ok;
        }
        ok = ::chmod(fPasta.constData(), 0555) == 0 && ok;
        if (::geteuid() == 0) {
            fUsuarioAnterior = ::setfsuid(NINGUEM);
            // the folders above `raiz` must let "nobody" through
            ok = ::stat(fPasta.constData(), &info) == 0 && ok;
        }
        fPronto = ok;
    }
    ~TEscritaNegada()
    {
        if (fUsuarioAnterior >= 0) {
            ::setfsuid(static_cast<uid_t>(fUsuarioAnterior));
        }
        bool ok = ::chmod(fPasta.constData(), fModo) == 0;
        if (fUsuarioAnterior >= 0) {
            ok = trocarDono(fDono, fGrupo) && ok;
        }
        (void)ok;   // nothing more to do about it in a destructor
    }
    // The folder refuses writing to this thread.
    bool isPronto() const { return fPronto; }
    TEscritaNegada(const TEscritaNegada&) = delete;
    TEscritaNegada& operator=(const TEscritaNegada&) = delete;

private:
    bool trocarDono(uid_t dono, gid_t grupo) const
    {
        bool ok = ::lchown(QFile::encodeName(fRaiz).constData(), dono, grupo) == 0;
        QDirIterator todos(fRaiz, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (todos.hasNext()) {
            ok = ::lchown(QFile::encodeName(todos.next()).constData(), dono, grupo) == 0 && ok;
        }
        return ok;
    }

    static constexpr uid_t NINGUEM = 65534;
    QString fRaiz;
    QByteArray fPasta;
    mode_t fModo = 0700;
    uid_t fDono = 0;
    gid_t fGrupo = 0;
    int fUsuarioAnterior = -1;
    bool fPronto = false;
};
