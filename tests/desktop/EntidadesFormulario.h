#pragma once

#include <memory>

#include <QString>
#include <QVariant>

#include "UCatalogo.h"
#include "URtti.h"
#include "UTiposPrimitivos.h"

// Entities of the generated-form tests: a client with a reference, an enumeration, a
// single-choice and a multiple-choice conditional attribute and two details, and a class
// holding one attribute of every kind the controls tell apart. Every table of theirs ends in
// "_FORM"; the catalogue below lists every member's column, ID as the key.

enum class TSituacaoForm { sfAtiva, sfInativa, sfSuspensa };
KESTRO_ENUMERACAO(TSituacaoForm)

// The common ancestor of the form entities (conditional classes share it with the client).
class TEntidadeForm : public TObject {
    KESTRO_CLASSE(TEntidadeForm)
public:
    qint32 fId = 0;
};

class TCidadeForm : public TEntidadeForm {
    KESTRO_CLASSE(TCidadeForm)
public:
    QString fNome;
    QString fUf;
};

class TPessoaForm : public TEntidadeForm {
    KESTRO_CLASSE(TPessoaForm)
};

class TPessoaFisicaForm : public TPessoaForm {
    KESTRO_CLASSE(TPessoaFisicaForm)
public:
    QString fCpf;
    TDate fNascimento;
};

class TPessoaJuridicaForm : public TPessoaForm {
    KESTRO_CLASSE(TPessoaJuridicaForm)
public:
    QString fCnpj;
    QString fRazaoSocial;
    QString fInscricaoEstadual;
};

class TMeioContatoForm : public TEntidadeForm {
    KESTRO_CLASSE(TMeioContatoForm)
public:
    TMeioContatoForm() { ++vivos; }
    TMeioContatoForm(const TMeioContatoForm& outro) : TEntidadeForm(outro) { ++vivos; }
    TMeioContatoForm& operator=(const TMeioContatoForm&) = default;
    ~TMeioContatoForm() override { --vivos; }

    // The contact objects alive now: the tests count what the forms make and free.
    static inline int vivos = 0;
};

class TTelefoneForm : public TMeioContatoForm {
    KESTRO_CLASSE(TTelefoneForm)
public:
    QString fNumero;
};

class TEmailForm : public TMeioContatoForm {
    KESTRO_CLASSE(TEmailForm)
public:
    QString fEndereco;
};

class TClienteForm : public TEntidadeForm {
    KESTRO_CLASSE(TClienteForm)
public:
    TClienteForm() = default;
    ~TClienteForm() override;
    TClienteForm(const TClienteForm&) = delete;
    TClienteForm& operator=(const TClienteForm&) = delete;

    QString fNome;
    QString fObservacao;
    double fLimite = 0;
    double fPeso = 0;
    qint32 fQuantidade = 0;
    TDate fCadastro;
    bool fAtivo = false;
    qint32 fVip = 0;
    TSituacaoForm fSituacao = TSituacaoForm::sfAtiva;
    TCidadeForm* fCidade = nullptr;  // borrowed: one of the cached cities
    TPessoaForm* fPessoa = nullptr;  // owned
    TList<TMeioContatoForm*>* fMeios = nullptr;  // owned, with its items
    qint32 fSequencia = 0;
    QString fSenha;
};

// Details of the client.
class TContatoForm : public TEntidadeForm {
    KESTRO_CLASSE(TContatoForm)
public:
    TClienteForm* fCliente = nullptr;
    QString fNome;
    QString fFone;
};

class TEnderecoForm : public TEntidadeForm {
    KESTRO_CLASSE(TEnderecoForm)
public:
    TClienteForm* fCliente = nullptr;
    QString fLogradouro;
    QString fNumero;
};

// A detail made only of references: to the master, and a key reference.
class TVinculoForm : public TObject {
    KESTRO_CLASSE(TVinculoForm)
public:
    TClienteForm* fCliente = nullptr;
    TCidadeForm* fCidade = nullptr;
};

// One attribute of every kind.
class TMedidasForm : public TEntidadeForm {
    KESTRO_CLASSE(TMedidasForm)
public:
    QString fTexto100;
    QString fTexto101;
    double fValor = 0;
    qint32 fQuantidade = 0;
    TDateTime fMomento;
    qint32 fMarcado = 0;
    bool fLigado = false;
    TSituacaoForm fSituacao = TSituacaoForm::sfAtiva;
    TCidadeForm* fCidade = nullptr;
    QString fSigla;
    QString fApelido;
    QString fSiglaEstado;
    QString fApelidoCliente;
    TCidadeForm* fCidadeEntrega = nullptr;
    qint32 fNivel = 0;
};

// A class whose attribute has no control.
class TVarianteForm : public TEntidadeForm {
    KESTRO_CLASSE(TVarianteForm)
public:
    QString fNome;
    QVariant fLivre;
};

namespace EntidadesFormulario {

// The catalogue of the tables whose names end in the suffix: every member's column exists, ID is
// the key (sizes of the columns without a Tamanho annotation included).
std::shared_ptr<IFornecedorCatalogo> novoFornecedorCatalogo(const QString& sufixo = QStringLiteral("_FORM"));

}  // namespace EntidadesFormulario
