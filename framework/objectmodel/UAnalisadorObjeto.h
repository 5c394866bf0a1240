#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "UAnotacao.h"
#include "UCatalogo.h"
#include "UConversoes.h"
#include "URtti.h"
#include "UValorImplicito.h"

// The metadata of annotated entity classes, read from the type registry with the
// system's own rules (field prefix, get/set/is binding, column names, keys).
// An analyser and its attributes are complete when getInstancia hands them out
// and never change afterwards, so every thread reads them without a lock.

class TAnalisador;

// One persistent property of an entity class: the field, the getter and setter
// bound to it, the annotations on any of the three, its column, type, size and
// key flags, and the access to its value on an instance. Owned by its analyser.
class TAtributo {
public:
    using TEnum = QPair<int, QString>;

    const QString& getNome() const { return fNome; }
    bool isNome(const QString& nome) const { return fNome.toLower() == nome.toLower(); }
    const QString& getNomeBanco() const { return fNomeBanco; }
    // The class that declares the field.
    const TClasse* getClasse() const { return fClasse; }
    const TCampo* getField() const { return fField; }
    const TMetodo* getMetodoObtentor() const { return fMetodoObtentor; }
    const TMetodo* getMetodoAtribuidor() const { return fMetodoAtribuidor; }
    const TAnalisador* getAnalisador() const { return fAnalisador; }

    // The getter's return type when there is a getter, else the field's.
    const TTipo* getTipoRtti() const;
    // Its qualified name ("System.Integer", "UEmpresa.TEmpresa").
    const QString& getTipo() const { return fNomeTipo; }
    // The class of an object member (its declared class, else its TipoObjeto annotation).
    const TClasse* getTipoObjeto() const { return fTipoObjeto; }
    TTipoCampo getTipoField() const;
    int getTamanho() const;
    int getEscala() const;

    bool isChavePrimaria() const { return fChavePrimaria; }
    bool isChaveEstrangeira() const { return fChaveEstrangeira; }
    bool isTransiente() const { return fTransiente; }
    bool isJSON() const { return fJSON; }
    // Carries BlobString, or holds raw bytes (TBytes).
    bool isBlob() const { return fBlob; }
    bool isValorAutomatico() const { return fValorAutomatico; }
    bool temTabelaOrigem() const { return fTabelaOrigem; }
    bool isEnum() const { return fTipoEnum; }
    bool isTipoObjeto() const { return fTipoObjeto != nullptr; }
    // A counted reference to an interfaced object (TRef<I>).
    bool isTipoInterface() const;
    bool isTipoLista() const { return getTipo().contains(u"TList<"); }
    bool isTipoTexto() const;
    bool isTipoPrimitivo() const;
    // Carries CampoObrigatorio or is a primary key.
    bool isObrigatorio() const;

    // The first annotation of exactly that class on the field, else the getter,
    // else the setter.
    const TAnotacao* getAnotacao(const std::type_info& classeAnotacao) const;
    bool temAnotacao(const std::type_info& classeAnotacao) const { return getAnotacao(classeAnotacao); }
    template <class A>
    const A* getAnotacao() const
    {
        return static_cast<const A*>(getAnotacao(typeid(A)));
    }
    template <class A>
    bool temAnotacao() const
    {
        return getAnotacao<A>() != nullptr;
    }
    // Every annotation of exactly class A on the field (not the accessors), in order.
    template <class A>
    std::vector<const A*> getAnotacoes() const
    {
        return fField ? Rtti::buscarAnotacoes<A>(fField->getAnotacoes()) : std::vector<const A*>();
    }

    // The catalogue's description of the column; empty without a valid connection.
    const TInfoCampo& getInfoCampo() const { return fInfoCampo; }
    QString getApelidoTabelaOrigem() const;
    // The table of the join that TabelaOrigem names; empty when no join matches.
    QString getNomeTabelaOrigem() const;
    // The column as the generated SELECT names it ("ALIAS.COLUNA").
    QString getNomeConsulta() const;
    const QString& getTitulo() const { return fTitulo; }

    // The value through the getter, else the field.
    TValor getValor(const TObject* objeto) const;
    // Writes through the setter, else the field. A value of a type that cannot be
    // cast raises "Tipo de dados inválido para o campo ...".
    void setValor(TObject* objeto, const TValorImplicito& valor) const;
    QVariant getValorVariant(const TObject* objeto) const;
    void setValorVariant(TObject* objeto, const QVariant& valorVariant) const;
    // The value the SQL layer writes (0 and empty texts as Null, then the default).
    QVariant getValorPersistencia(const TObject* objeto) const;
    QVariant getValorPadraoPersistencia() const;
    TObject* getValorObjeto(const TObject* objeto) const;
    bool isNulo(const TObject* instancia) const;

    const std::vector<TEnum>& getEnums() const { return fEnums; }
    QString getTituloEnum(int valor) const;
    int getValorEnum(const QString& titulo) const;
    // The display list of the referenced class (object members only).
    std::vector<const TAtributo*> listarAtributosExibicao() const;
    // Raises ECampoObrigatorio when a required member has no value.
    void verificarGravacao(const TObject* instancia) const;

    // JSON members are written as the JSON text of the referenced object; the
    // JSON serialisation installs the writer.
    using TSerializadorJson = std::function<QString(const TObject*)>;
    static void definirSerializadorJson(TSerializadorJson serializador);

private:
    friend class TAnalisador;
    TAtributo() = default;
    void carregarInformacoesCampo(bool conexaoValida, bool classeProcedure);
    [[noreturn]] void falhaTipo(const QString& valorInformado) const;

    const TClasse* fClasse = nullptr;
    const TAnalisador* fAnalisador = nullptr;
    TInfoCampo fInfoCampo;
    const TMetodo* fMetodoObtentor = nullptr;
    const TMetodo* fMetodoAtribuidor = nullptr;
    const TCampo* fField = nullptr;
    QString fNome;
    QString fNomeBanco;
    QString fNomeTipo;
    bool fChavePrimaria = false;
    bool fTabelaOrigem = false;
    bool fChaveEstrangeira = false;
    bool fTransiente = false;
    bool fBlob = false;
    bool fJSON = false;
    TTipoCampo fTipoField = TTipoCampo::Desconhecido;
    QString fTitulo;
    bool fValorAutomatico = false;
    const TClasse* fTipoObjeto = nullptr;
    bool fTipoEnum = false;
    std::vector<TEnum> fEnums;
    // the referenced column of the catalogue's foreign key on this member's column
    QString fCampoLigadoChaveEstrangeira;
};

// The metadata of one entity class for one connection configuration, known by a
// key: its name, or for one without name the identity the persistence layer gives
// it (two such configurations on two databases have two keys). Obtained only
// through getInstancia, which keeps one analyser per pair of class and
// configuration key for the whole run.
class TAnalisador {
public:
    // The analyser of a class for a configuration (empty: the default one).
    // Safe from any thread; the first build of a pair does not hold up the others.
    static const TAnalisador* getInstancia(const TClasse* classe, const QString& configuracao = QString());
    template <class T>
    static const TAnalisador* getInstancia(const QString& configuracao = QString())
    {
        return getInstancia(&T::classeEstatica(), configuracao);
    }
    // Builds the analyser of a class and configuration again and hands out the
    // new one from then on: what persistence calls after it has created columns
    // (the catalogue is read again). Members named in `atributosPersistentes`
    // are persisted even when the catalogue does not list their column yet,
    // unless they or their class carry Transiente. An analyser handed out before
    // stays valid and unchanged (any thread may still read it); whoever keeps
    // one asks getInstancia again after a rebuild, and rebuilds the descendants
    // and referring classes it also changed.
    static const TAnalisador* reconstruir(const TClasse* classe, const QString& configuracao = QString(),
                                          const QStringList& atributosPersistentes = {});
    // Frees every analyser of the cache (the program's tear-down, after everything that
    // holds one is gone); a later getInstancia builds anew.
    static void finalizarVariaveisEstaticas();
    // How long an analyser made without a valid connection is kept before the
    // catalogue is asked again (the default is ten seconds).
    static void setIntervaloNovaTentativa(std::chrono::milliseconds intervalo);

    const TClasse* getClasse() const { return fClasse; }
    const QString& getConfiguracao() const { return fConfiguracao; }
    bool isConfiguracaoConexaoValida() const { return fConfiguracaoConexaoValida; }
    bool isGravarCamposAncestrais() const { return fGravarCamposAncestrais; }
    bool isAtualizarDdl() const { return fAtualizarDdl; }
    QString getTipoQualificado() const { return fClasse->getNomeQualificado(); }
    QString getNome() const;
    const QString& getTitulo() const { return fTitulo; }
    QString getNomeTabela(const TClasse* classe = nullptr) const;
    QString getApelido(const TClasse* classe = nullptr) const;
    static QString getNomeBancoPadrao(const QString& nome, bool isObjeto);

    const std::vector<const TAtributo*>& listarAtributos() const { return fAtributos; }
    std::vector<const TAtributo*> listarAtributosDeclarados() const;
    // Raises EAtributoNaoEncontrado when there is none.
    const std::vector<const TAtributo*>& listarAtributosChavePrimaria() const;
    bool temAtributoChavePrimaria() const { return !fAtributosChavePrimaria.empty(); }
    const std::vector<const TAtributo*>& listarAtributosExibicao(bool visualizacaoGrid = false) const;
    const std::vector<const TAtributo*>& listarAtributosCondicionais() const { return fAtributosCondicionais; }
    const std::vector<const TAtributo*>& listarAtributosCondicionaisMultiplos() const
    {
        return fAtributosCondicionaisMultiplos;
    }
    const QStringList& listarTiposParametrizados() const { return fTiposParametrizados; }
    const QStringList& getCamposPersistencia() const { return fCamposPersistencia; }

    const TAtributo* getAtributo(const QString& nomeAtributo, bool buscarAlternativamentePorNomeBanco = false) const;
    const TAtributo* getAtributoPorNomeBanco(const QString& nomeBanco) const { return getAtributo(nomeBanco, true); }
    std::vector<const TAtributo*> getAtributos(const QString& nomeAtributos) const;
    const TAtributo* getAtributoPorTipo(const TClasse* classeAtributo) const;
    const TAtributo* getAtributoPorTipo(const QString& nomeTipo) const;
    bool temAtributo(const QString& nomeAtributo, const TClasse* ancestral = nullptr) const;
    // From the top-most persistent ancestor down to the class itself.
    const std::vector<const TClasse*>& getAncestrais() const { return fAncestrais; }
    bool temAncestral(const TClasse* ancestral) const;

    QVariantList getValoresPK(const TObject* objeto) const;
    QVariantList getValoresChavePrimariaPersistencia(const TObject* objeto) const;
    static bool isInformadoChavePrimaria(const TObject* objeto);
    QString getValorExibicao(const TObject* objeto) const;
    void verificarGravacao(const TObject* instancia) const;
    // Copies every attribute's value from objetoBase to objeto. Either may be an
    // instance of an ancestor: its part is read and written through the
    // accessors its own class binds (a setter that this class rebinds is a
    // method of this class only); attributes the other object lacks are left out.
    void atualizarObjeto(TObject* objeto, const TObject* objetoBase) const;
    // A blank instance of the ancestor class (the caller owns it) with the values
    // of every attribute the ancestor declares or inherits, read through this
    // class's getters and written through the ancestor's own setters.
    TObject* newObjetoAncestral(const TObject* objeto, const TClasse* classeAncestral) const;

    // The class's own annotations (not its ancestors'); null class: the analysed one.
    template <class A>
    const A* getAnotacao(const TClasse* classe = nullptr) const
    {
        return Rtti::buscarAnotacao<A>((classe ? classe : fClasse)->getAnotacoes());
    }
    template <class A>
    bool temAnotacao(const TClasse* classe = nullptr) const
    {
        return getAnotacao<A>(classe) != nullptr;
    }
    template <class A>
    std::vector<const A*> getAnotacoes(const TClasse* classe = nullptr) const
    {
        return Rtti::buscarAnotacoes<A>((classe ? classe : fClasse)->getAnotacoes());
    }

private:
    TAnalisador(const TClasse* classe, const QString& configuracao, const QStringList& atributosPersistentes = {});
    void listar(const std::shared_ptr<ICatalogo>& catalogo);
    void prepararListas();
    // The attribute of the same name that reaches `objeto` through accessors its
    // class has: this one, the one of the object's own analyser, or null.
    const TAtributo* atributoNoObjeto(const TAtributo* atributo, const TObject* objeto) const;

    const TClasse* fClasse;
    QString fConfiguracao;
    bool fGravarCamposAncestrais = false;
    bool fAtualizarDdl = false;
    bool fConfiguracaoConexaoValida = false;
    QString fTitulo;
    std::vector<std::unique_ptr<TAtributo>> fDonos;
    std::vector<const TAtributo*> fAtributos;
    std::vector<const TAtributo*> fAtributosChavePrimaria;
    std::vector<const TClasse*> fAncestrais;
    QStringList fCamposPersistencia;
    std::vector<const TAtributo*> fAtributosCondicionais;
    std::vector<const TAtributo*> fAtributosCondicionaisMultiplos;
    QStringList fTiposParametrizados;
    std::vector<const TAtributo*> fAtributosExibicao;
    std::optional<QString> fFalhaExibicao;  // the display list could not be made
};
