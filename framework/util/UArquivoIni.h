#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The project's INI reader and writer, with the semantics of Windows INI files:
// sections and keys compared without regard to case, the first match wins,
// blanks and tabs around keys and values are dropped (nothing else: no other
// space character, no quotes). Lines starting with ';' are comments. A missing
// file reads as empty. Each line is read as UTF-8 when valid, else Windows-1252 (a
// file edited by hand may mix them), and the file is written as UTF-8.
// Every value reads back exactly as it was written: one that a plain line cannot
// hold (blanks or tabs at its ends, a line break, a NUL) is written as
// "=?B?<Base64 of its UTF-8>?=" and decoded on reading. A section or key name
// the file could not give back (empty, blank at an end, a line break, "=" or a
// leading ";" or "[" in a key, "]" in a section) is refused with EErro.
// A file that is there but cannot be read whole reads as empty and is never written
// back: salvar refuses it (what it holds would be lost).
class TArquivoIni {
public:
    explicit TArquivoIni(const QString& caminho);

    const QString& caminho() const { return fCaminho; }

    bool temSecao(const QString& secao) const;
    bool temChave(const QString& secao, const QString& chave) const;
    QStringList listarSecoes() const;
    // Every section header in file order, a name that occurs twice listed twice.
    QStringList listarSecoesNaOrdem() const;
    QStringList listarChaves(const QString& secao) const;

    QString lerTexto(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    // Integers and Booleans as Windows reads them: a text that is not a whole
    // number gives the default; a Boolean is any integer other than 0.
    qint64 lerInteiro(const QString& secao, const QString& chave, qint64 padrao = 0) const;
    bool lerBooleano(const QString& secao, const QString& chave, bool padrao = false) const;

    // Changes the first matching key, or appends it to its section (made when missing).
    void escreverTexto(const QString& secao, const QString& chave, const QString& valor);
    void escreverInteiro(const QString& secao, const QString& chave, qint64 valor);
    void escreverBooleano(const QString& secao, const QString& chave, bool valor);
    void apagarChave(const QString& secao, const QString& chave);
    void apagarSecao(const QString& secao);

    // Writes the file. `privado` creates it with mode 0600 (files that hold secrets).
    void salvar(bool privado = false) const;

private:
    struct Linha {
        QString texto;
        QString secao;  // for a section header: its name
        QString chave;  // for a key line: its key
        QString valor;
    };
    qsizetype acharChave(const QString& secao, const QString& chave) const;
    qsizetype acharSecao(const QString& secao) const;
    void carregar();

    QString fCaminho;
    QList<Linha> fLinhas;
    QString fIlegivel;   // why the file that is there could not be read
};
