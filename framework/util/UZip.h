#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The ZIP archives of the system, on libzip (entries written are deflated by
// libdeflate). Reads stored and Deflate entries; writes Deflate entries. Failures raise EErro with a Portuguese message.
class TZip {
public:
    struct TEntrada {
        QString nome;
        bool pasta = false;
        bool link = false;
        qint64 tamanho = 0;  // bytes it holds once unpacked
    };

    // Opens an archive held in memory (read only).
    explicit TZip(const QByteArray& dados);
    ~TZip();
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    QList<TEntrada> listar() const;
    QByteArray ler(int indice) const;
    // Extracts every entry into `pasta`, with the folders stored in the archive.
    // Every target is resolved (links already in the folder followed) before anything
    // is written, and the whole archive is refused when an entry would land outside
    // the folder ("..", absolute, links), on a link, where a folder stands or under a
    // file, when two entries land on one path ("a/b.xml" and "a\\b.xml", "./b.xml" and
    // "b.xml", "p//b.xml" and "p/b.xml"), one of them a file, or when a folder entry
    // holds bytes, or when a name or a path is longer than the file system takes. Then
    // every entry is written into a work folder inside `pasta` and moved into place; a
    // failure on the way (a full disk, a quota, a folder that takes no writing) undoes
    // everything, the folders made and the files replaced included: the archive is
    // unpacked whole or not at all. A folder that cannot be made is told with its reason.
    void extrair(const QString& pasta) const;

    // A new archive, in memory, with one Deflate entry per element. Two elements whose
    // names are one path once unpacked (compared as extrair resolves them: "\\" as "/",
    // "." and empty parts dropped) refuse the whole archive: "Falha ao compactar o
    // arquivo.", the second name and "Nome de arquivo duplicado no arquivo compactado.",
    // each on its own line. So does every name extrair would refuse ("..", absolute,
    // empty, a folder entry holding bytes, a file another entry uses as a folder), with
    // extrair's reason.
    static QByteArray criar(const QList<QPair<QString, QByteArray>>& entradas);
    // Writes a new archive file (replacing an existing one) with one Deflate entry per
    // element, names checked as by criar; the file appears complete or not at all.
    static void gravar(const QString& nomeZip, const QList<QPair<QString, QByteArray>>& entradas);

private:
    struct Dados;
    Dados* d;
};
