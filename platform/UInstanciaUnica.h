#pragma once

#include <QString>

// One running program per user: an exclusive flock on a lock file named after
// the program ("GlobalKestroConnect") in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/kestro-<uid>, made private to the user). The
// kernel releases the lock when the process ends, also on a crash, so a stale
// file never keeps the program from starting.
class TInstanciaUnica {
public:
    static QString NOME_PADRAO();   // "GlobalKestroConnect"

    // Takes the lock at once (never waits). `pasta` empty: the user's runtime folder.
    explicit TInstanciaUnica(const QString& nome = NOME_PADRAO(), const QString& pasta = {});
    // Releases the lock.
    ~TInstanciaUnica();
    TInstanciaUnica(const TInstanciaUnica&) = delete;
    TInstanciaUnica& operator=(const TInstanciaUnica&) = delete;

    // True when this object holds the lock; false when another process holds it
    // (or the lock file could not be opened).
    bool isPrimeira() const { return fDescritor >= 0; }
    QString arquivo() const { return fArquivo; }

    // The folder of the lock file: $XDG_RUNTIME_DIR when set and not empty, else
    // /tmp/kestro-<uid> (created with mode 0700 when missing).
    static QString pastaExecucao();

private:
    int fDescritor = -1;
    QString fArquivo;
};
