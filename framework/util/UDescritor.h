#pragma once

#include <unistd.h>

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
