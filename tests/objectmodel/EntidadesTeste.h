#pragma once

#include <atomic>

#include <QByteArray>
#include <QString>

#include "UAnotacao.h"
#include "URtti.h"

// Small entities of the object-model tests: a two-level hierarchy with prefixed
// and plain fields, a descendant that rebinds a getter, an enumeration with
// titles, an object member, a record and a descendant that replaces a field.

enum class TSituacaoTeste { stAtiva, stInativa, stSuspensa };
KESTRO_ENUMERACAO(TSituacaoTeste)

struct TInfoTeste {
    QString nome;
    qint32 tamanho = 0;
    bool chave = false;
};
KESTRO_REGISTRO(TInfoTeste)

class TEmpresaTeste : public TObject {
    KESTRO_CLASSE(TEmpresaTeste)
public:
    qint64 getId() const { return fId; }
    void setId(qint64 id) { fId = id; }
    const QString& getRazaoSocial() const { return fRazaoSocial; }
    void setRazaoSocial(const QString& r) { fRazaoSocial = r; }

private:
    qint64 fId = 0;
    QString fRazaoSocial;
};

class TPessoaTeste : public TObject {
    KESTRO_CLASSE(TPessoaTeste)
public:
    TPessoaTeste() = default;
    TPessoaTeste(qint64 id, const QString& nome) : fId(id), fNome(nome) {}
    virtual QString getNome() const { return fNome; }
    void setNome(const QString& nome) { fNome = nome; }
    int vezesInicializado = 0;

protected:
    void inicializar() { ++vezesInicializado; }
    qint64 fId = 0;
    QString fNome;
    TDate dataCadastro;
};

class TClienteTeste : public TPessoaTeste {
    KESTRO_CLASSE(TClienteTeste)
public:
    // Shown in upper case: the descendant's getter wins over the base's.
    QString getNome() const override { return fNome.toUpper(); }
    TEmpresaTeste* getEmpresa() const { return fEmpresa; }
    void setEmpresa(TEmpresaTeste* e) { fEmpresa = e; }
    TSituacaoTeste getSituacao() const { return fSituacao; }
    bool isAtivo() const { return fAtivo; }

private:
    double fLimite = 0;
    TSituacaoTeste fSituacao = TSituacaoTeste::stAtiva;
    TEmpresaTeste* fEmpresa = nullptr;
    bool fAtivo = true;
    qint32 fvalor = 0;
};

// Replaces the field "Limite" of its ancestor with one of another type.
class TClienteEspecialTeste : public TClienteTeste {
    KESTRO_CLASSE(TClienteEspecialTeste)
private:
    Currency fLimite;
    QString fObservacao;
};

// Who answers for a document: an interface that an interfaced entity implements.
class IResponsavelTeste : public virtual IInterface {
public:
    virtual QString getNomeResponsavel() const = 0;
};

class IOutraTeste : public virtual IInterface {
public:
    virtual int getValor() const = 0;
};

class TResponsavelTeste : public TObject, public TObjetoInterface, public IResponsavelTeste {
    KESTRO_CLASSE(TResponsavelTeste)
public:
    QString getNomeResponsavel() const override { return fNome; }
    qint64 fId = 0;
    QString fNome;
    static inline std::atomic<int> finalizados{0};

protected:
    void finalizar() override
    {
        ++finalizados;
        TObjetoInterface::finalizar();
    }
};

// A document with raw bytes, a member whose column the catalogue learns later, a
// transient one and the one who answers for it, held by an interface reference.
class TDocumentoBlobTeste : public TObject {
    KESTRO_CLASSE(TDocumentoBlobTeste)
public:
    qint64 fId = 0;
    QByteArray fConteudo;
    QString fObservacao;
    QString fRascunho;
    TRef<IResponsavelTeste> fResponsavel;
};
