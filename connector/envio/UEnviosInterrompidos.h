#pragma once

#include <QSet>
#include <QString>

// The digests of documents announced to the service and not yet recorded as sent,
// kept in a file beside the program ("EnviosInterrompidos.txt", one digest a
// line). The service remembers an announcement as soon as it receives it and
// calls the document a duplicate the next time; a document whose announcement,
// upload or record did not finish (a failure, the program closed or killed, the
// power gone) is therefore uploaded all the same when it is announced again.
//
// A digest reaches the disk (written, flushed and synchronised, with the folder's
// entry of a new file) before marcar returns, that is before the announcement
// goes out. Removing one after its record needs no such haste: a digest left over
// only names a document already recorded, which is never announced again unless
// the service asks for it anew. The list is written back whole by compactar.
//
// A file that is there but cannot be read whole (its permissions, a read error,
// something else at its path) is never taken for an empty list: until it is read,
// no digest is added, the file is neither rewritten nor removed, and carregar tells
// why, so that the cycle announces nothing (a document the file names would be
// called a duplicate and never uploaded). Each cycle tries to read it again.
//
// Used by the send cycle's task only, one cycle at a time (the constructor excepted).
class TEnviosInterrompidos {
public:
    // Reads the file when there is one; one that cannot be read is tried again by
    // carregar.
    explicit TEnviosInterrompidos(QString arquivo);

    // Reads the file when it could not be read before. Raises EErro, saying why,
    // while it is there and cannot be read whole: nothing may be announced then.
    void carregar();
    bool isLido() const { return fLido; }
    // Why nothing may be announced (the file is there and was not read whole, and why);
    // empty once it was read.
    QString motivoIlegivel() const;

    QString arquivo() const { return fArquivo; }
    bool contem(const QString& hash) const { return fHashes.contains(hash); }
    bool isVazio() const { return fHashes.isEmpty(); }
    QSet<QString> hashes() const { return fHashes; }

    // Adds the digest and puts it on the disk durably. Raises EErro when it cannot,
    // or when the file was not read (the document must not be announced then).
    void marcar(const QString& hash);
    // Takes the digest out of the list (on the disk at the next compactar).
    void desmarcar(const QString& hash);
    // Takes out every digest whose send record is in: the cycle that recorded them
    // ended (killed, the power gone) before it wrote the list back.
    void desmarcarRegistrados(const QSet<QString>& registrados);
    // Writes the list back whole when it changed (atomically: a new file renamed
    // over the old one); an empty list removes the file (a list not read has not
    // changed). Raises EErro on failure.
    void compactar();

private:
    // Reads the file; false, with fMotivo, when it is there and cannot be read whole.
    bool ler();

    QString fArquivo;
    bool fLido = false;
    QString fMotivo;          // why the file could not be read
    QSet<QString> fHashes;
    bool fAlterado = false;   // the file holds digests that the list no longer has
};
