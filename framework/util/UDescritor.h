#pragma once

#include <unistd.h>

#include <cerrno>

#include <QByteArray>

// A file descriptor of the system, closed however its owner ends.
class TDescritor {
public:
    explicit TDescritor(int fd = -1)
        : fFd(fd)
    {
    }
    ~TDescritor() { fechar(); }
    TDescritor(const TDescritor&) = delete;
    TDescritor& operator=(const TDescritor&) = delete;

    int get() const { return fFd; }
    // Closes now; answers close's own result (a deferred write error shows here), 0 when already closed.
    int fechar()
    {
        if (fFd < 0) {
            return 0;
        }
        const int resultado = ::close(fFd);
        fFd = -1;
        return resultado;
    }

private:
    int fFd;
};

// Writes every byte (again after an interrupted call); false on a failure, errno telling why.
inline bool escreverTudo(int fd, const QByteArray& bytes)
{
    qsizetype escrito = 0;
    while (escrito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + escrito, static_cast<size_t>(bytes.size() - escrito));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        escrito += n;
    }
    return true;
}
