#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "UExcecoes.h"
#include "UObjetoInterface.h"
#include "UTiposPrimitivos.h"

// The run-time type registry of the framework. Every class, enumeration and
// record that the persistence layer, the generic views or the JSON and dataset
// conversions handle by name describes itself once, beside its definition, and
// is then found here by its qualified name ("Unit.TClass"). A description is
// built the first time it is asked for (at the latest while the program starts)
// and never changes afterwards, so any thread reads it without a lock.
//
// How an entity is declared (header). An enumeration it uses comes first, at
// global scope:
//
//     enum class TSituacao { sAtiva, sInativa };
//     KESTRO_ENUMERACAO(TSituacao)
//
//     class TEmpresa : public TObject {
//         KESTRO_CLASSE(TEmpresa)
//     public:
//         TEmpresa() = default;                         // the blank instance: no logic here
//         explicit TEmpresa(qint64 id) : fId(id) {}
//         qint64 getId() const { return fId; }
//         void setId(qint64 id) { fId = id; }
//     private:
//         qint64 fId = 0;
//         QString fRazaoSocial;
//         TSituacao fSituacao = TSituacao::sAtiva;
//         TCidade* fCidade = nullptr;                // an object member (a registered class)
//     };
//
// and its description (source file, or the header for a header-only class):
//
//     KESTRO_DESCREVER_ENUMERACAO(TSituacao, "UEmpresa.TSituacao", {"sAtiva", "sInativa"},
//                                 Titulo(0, "Ativa"), Titulo(1, "Inativa"))
//
//     KESTRO_DESCREVER(TEmpresa, "UEmpresa.TEmpresa", TObject)
//     {
//         c.anotar(NomeBanco("EMPRESA"), Titulo("Empresa"));
//         c.campo("fId", &TEmpresa::fId, ChavePrimaria());
//         c.campo("fRazaoSocial", &TEmpresa::fRazaoSocial, Tamanho(60), CampoObrigatorio());
//         c.campo("fSituacao", &TEmpresa::fSituacao);
//         c.campo("fCidade", &TEmpresa::fCidade, ChaveEstrangeira());
//         c.metodo("getId", &TEmpresa::getId);
//         c.metodo("setId", &TEmpresa::setId);
//         c.metodoClasse("getTabela", &TEmpresa::getTabela);  // static QString getTabela()
//         c.construtor<qint64>("Create");           // TEmpresa(qint64), called by name
//     }
//
// Fields and methods are listed in declaration order; the third argument names
// the direct parent (TObject at the top). Annotations (UAnotacao.h) are checked
// at compile time: a wrong argument, or an annotation put where it does not
// belong (a class annotation on a field), does not compile.
//
// A record (a plain struct copied by value) is declared with KESTRO_REGISTRO(R)
// in its header and KESTRO_DESCREVER_REGISTRO(R, "Unit.TR") { r.campo("nome", &R::nome); }.
//
// The blank instance of a class (TClasse::novaInstancia) runs the default
// constructor, which must hold no logic of its own, and then the class's
// `inicializar` when it has one. A named constructor of such a class runs the
// C++ constructor with the arguments (it only keeps them) and then
// `inicializar`, as the blank instance does. A class that is also one of the
// interfaced bases (TObjetoInterface, TPersistentInterface) is made by their
// protocol: the blank instance runs `inicializar`, a named constructor runs
// `inicializar` and then its `Create(...)` method. Arguments may be values of
// registered types, objects of registered classes, counted interface
// references (TRef<I>, held with a reference of their own) or pointers to
// framework objects the registry does not describe (a connection, a form's
// owner): pass TValor::de(pointer) typed exactly as the parameter.
//
// Registration in the program. A class is registered when its source file is
// linked into the program, which any use of the class does. The layers are
// static libraries, and the linker leaves out of a program every file of a
// static library that no code of the program names: a class that the program
// only ever finds by its name (a data-access object "U<X>Dao.T<X>Dao", a
// service "UServico<X>.TServico<X>", a controller, a view, a configuration
// class) would be missing from the program although its tests, which link its
// sources, find it. So the rule:
//   - every layer that holds classes reached only by name has one registration
//     function, in its own source URegistro<Layer>.cpp, that names all of them:
//         void registrarClassesPersistencia()
//         {
//             Rtti::registrarClasses<TEmpresaDao, TServicoEmpresa>();
//         }
//   - a class reached only by name goes into its layer's list when it is
//     written;
//   - the program calls the registration function of every layer it links
//     first thing at start, before anything looks a class up by name.
// A test program built the same way proves it (tests/objectmodel/registro).

class TClasse;
class TTipo;
class TEnumeracao;
class TTipoRegistro;
class TValor;
class TObject;
template <class T>
class TConstrutorClasse;

namespace Rtti::detalhe {
// The type of an interface I or of a pointer to an undescribed class; one per C++ type.
const TTipo* tipoInterface(const std::type_info& interface, bool (*implementa)(IInterface*));
const TTipo* tipoPonteiro(const std::type_info& tipoCpp);
TClasse* novaClasseLista(const QString& nomeElemento, const std::type_info& tipoCpp, void* (*ajuste)(TObject*),
                         TObject* (*fabrica)());
// The class of another generic container ("System.Generics.Collections.TDictionary<K,V>"),
// registered under that name.
TClasse* novaClasseGenerica(const QString& nomeQualificado, const std::type_info& tipoCpp,
                            void* (*ajuste)(TObject*), TObject* (*fabrica)());
// Calls `aoDestruir` with the object when it is destroyed (from ~TObject, on the
// destroying thread). One hook for the whole process: the registry of auxiliary
// values, which must forget an object before its address can be reused.
void observarDestruicao(const TObject& objeto, void (*aoDestruir)(const TObject*));
}

// Root of every registered class.
class TObject {
public:
    virtual ~TObject();
    static const TClasse& classeEstatica();
    virtual const TClasse& getClasse() const;

private:
    friend void Rtti::detalhe::observarDestruicao(const TObject&, void (*)(const TObject*));
    // Set when something keeps entries under this object's identity; a copy starts unmarked.
    struct TMarca {
        std::atomic<bool> marcado{false};
        TMarca() = default;
        TMarca(const TMarca&) noexcept {}
        TMarca& operator=(const TMarca&) noexcept { return *this; }
    };
    mutable TMarca fObservado;
};

// The failure of a cast between typed values that is not allowed (the run-time
// library's invalid-cast error).
class EConversaoInvalida : public EErro {
public:
    using EErro::EErro;
};

// Kind of a type, as the framework decides what to do with a value.
enum class TTipoKind {
    Inteiro,           // Integer, SmallInt, ShortInt, Byte, Word, Cardinal
    Inteiro64,         // Int64, UInt64
    Flutuante,         // Double, Single, Extended, Real, Currency and the three date types
    Caractere,         // Char
    Texto,             // string
    Enumeracao,        // registered enumerations and Boolean
    Classe,            // registered classes (an object reference)
    ReferenciaClasse,  // a class reference (TClass)
    Variant,
    Array,             // ArrayVariant
    Registro,          // registered records
    Bytes,             // TBytes: raw bytes (blob members; a stream's content is held as its bytes)
    Interface,         // an interfaced object held by a counted reference (TRef<I>): the value owns a reference
    Ponteiro,          // a framework object of a class the registry does not describe (a connection, a
                       // form's owner): only passed along, e.g. to a named constructor; never owned
    Conjunto,          // a set of a registered enumeration (UConjunto.h): the bits of its ordinals
};

// Where an annotation may be placed; each annotation class says it in `locais`.
enum TLocalAnotacao : unsigned {
    laClasse = 1,
    laMembro = 2,
    laEnumeracao = 4,
};

// Base of every annotation. Annotations are immutable once made. Each one says
// where it may be placed (`locais`) and where it may appear more than once
// (`repetivel`), both masks of TLocalAnotacao.
class TAnotacao {
public:
    static constexpr unsigned repetivel = 0;
    virtual ~TAnotacao() = default;
};

using TAnotacoes = std::vector<std::shared_ptr<const TAnotacao>>;

namespace Rtti {

// The first annotation of exactly class A (a descendant class does not count).
template <class A>
const A* buscarAnotacao(const TAnotacoes& anotacoes)
{
    for (const auto& a : anotacoes) {
        if (typeid(*a) == typeid(A)) {
            return static_cast<const A*>(a.get());
        }
    }
    return nullptr;
}

// Every annotation of exactly class A, in declaration order.
template <class A>
std::vector<const A*> buscarAnotacoes(const TAnotacoes& anotacoes)
{
    std::vector<const A*> r;
    for (const auto& a : anotacoes) {
        if (typeid(*a) == typeid(A)) {
            r.push_back(static_cast<const A*>(a.get()));
        }
    }
    return r;
}

const TAnotacao* buscarAnotacao(const TAnotacoes& anotacoes, const std::type_info& classeAnotacao);

}  // namespace Rtti

// Description of one type.
class TTipo {
public:
    TTipo(QString nomeQualificado, TTipoKind kind);
    virtual ~TTipo() = default;
    TTipo(const TTipo&) = delete;
    TTipo& operator=(const TTipo&) = delete;

    // "System.Integer", "UEmpresa.TEmpresa", "System.Generics.Collections.TList<UItem.TItem>".
    const QString& getNomeQualificado() const { return fNomeQualificado; }
    // The name without its unit: "Integer", "TEmpresa", "TList<UItem.TItem>".
    const QString& getNome() const { return fNome; }
    TTipoKind getKind() const { return fKind; }

    const TClasse* comoClasse() const;
    const TEnumeracao* comoEnumeracao() const;
    const TTipoRegistro* comoRegistro() const;

private:
    QString fNomeQualificado;
    QString fNome;
    TTipoKind fKind;
};

// A typed value: a type description and the data (the run-time library's TValue).
// Objects are only referenced, never owned.
class TValor {
public:
    // std::any holds a record, a TRef<IInterface> (Interface) or a typed pointer (Ponteiro).
    using Dados = std::variant<std::monostate, qint64, quint64, double, QString, QVariant, TObject*, const TClasse*,
                               QVariantList, std::any, QByteArray>;

    TValor() = default;
    TValor(const TTipo* tipo, Dados dados) : fTipo(tipo), fDados(std::move(dados)) {}

    // Typed by the static type of T.
    template <class T>
    static TValor de(const T& valor);
    // An object typed by its own run-time class; nullptr gives the absent value.
    static TValor deObjeto(TObject* objeto);
    // The zero value of a type: 0, empty text, nil, the first ordinal, Empty variant.
    static TValor padrao(const TTipo* tipo);

    bool isVazio() const { return fTipo == nullptr; }
    const TTipo* getTipo() const { return fTipo; }
    const Dados& getDados() const { return fDados; }

    // Direct reads of the stored data (no conversion; zero when the storage differs).
    qint64 getInt64() const;
    quint64 getUInt64() const;
    double getDouble() const;
    QString getTexto() const;
    TObject* getObjeto() const;
    const TClasse* getReferenciaClasse() const;
    QVariant getVariant() const;
    QVariantList getArray() const;
    const std::any* getRegistro() const;
    std::any* getRegistro();
    QByteArray getBytes() const;
    // The interfaced object held (Interface kind), with a new reference; null otherwise.
    TRef<IInterface> getInterface() const;

    // The value cast to another type: widening numbers, date types among
    // themselves, characters to text, an object to a class it belongs to,
    // anything to Variant and a variant back to a primitive. Anything else
    // raises EConversaoInvalida.
    TValor converterPara(const TTipo* alvo) const;
    template <class T>
    T como() const;

    // Text of the value for messages: numbers with decimal comma, dates in Brazilian form.
    QString toString() const;

private:
    const TTipo* fTipo = nullptr;
    Dados fDados;
};

// One declared field of a class or record.
class TCampo {
public:
    using Leitor = std::function<TValor(const void*)>;
    using Escritor = std::function<void(void*, const TValor&)>;

    TCampo(QString nome, const TTipo* (*tipo)(), TAnotacoes anotacoes, Leitor ler, Escritor escrever)
        : fNome(std::move(nome)), fTipo(tipo), fAnotacoes(std::move(anotacoes)), fLer(std::move(ler)),
          fEscrever(std::move(escrever))
    {}

    const QString& getNome() const { return fNome; }
    const TTipo* getTipo() const { return fTipo(); }
    const TAnotacoes& getAnotacoes() const { return fAnotacoes; }
    // The class that declares it (null for a record field).
    const TClasse* getClasseDeclarante() const { return fClasse; }

    // On an object of the declaring class or a descendant. A value of another
    // type is cast first (EConversaoInvalida when it cannot be).
    TValor getValor(const TObject* objeto) const;
    void setValor(TObject* objeto, const TValor& valor) const;
    // On the data of a record held in a typed value.
    TValor getValor(const TValor& registro) const;
    void setValor(TValor& registro, const TValor& valor) const;

private:
    friend class TClasse;
    friend class TTipoRegistro;
    template <class R>
    friend class TConstrutorRegistro;
    QString fNome;
    const TTipo* (*fTipo)();
    TAnotacoes fAnotacoes;
    Leitor fLer;
    Escritor fEscrever;
    const TClasse* fClasse = nullptr;
    const TTipoRegistro* fRegistro = nullptr;
};

// One declared method of a class: a method of its instances or a class method
// (a static member function, called without an object).
class TMetodo {
public:
    using Invocador = std::function<TValor(TObject*, std::span<const TValor>)>;

    TMetodo(QString nome, const TTipo* (*retorno)(), std::vector<const TTipo* (*)()> parametros, TAnotacoes anotacoes,
            Invocador invocar, bool metodoClasse = false)
        : fNome(std::move(nome)), fRetorno(retorno), fParametros(std::move(parametros)),
          fAnotacoes(std::move(anotacoes)), fInvocar(std::move(invocar)), fMetodoClasse(metodoClasse)
    {}

    const QString& getNome() const { return fNome; }
    // The return type; null for a procedure.
    const TTipo* getTipoRetorno() const { return fRetorno ? fRetorno() : nullptr; }
    int getQuantidadeParametros() const { return int(fParametros.size()); }
    const TTipo* getTipoParametro(int i) const { return fParametros.at(size_t(i))(); }
    const TAnotacoes& getAnotacoes() const { return fAnotacoes; }
    const TClasse* getClasseDeclarante() const { return fClasse; }
    bool isMetodoClasse() const { return fMetodoClasse; }

    // Calls the method; each argument is cast to its parameter's type. A wrong
    // number of arguments raises EErro. A class method ignores the object.
    TValor invocar(TObject* objeto, std::span<const TValor> argumentos = {}) const;

private:
    friend class TClasse;
    QString fNome;
    const TTipo* (*fRetorno)();
    std::vector<const TTipo* (*)()> fParametros;
    TAnotacoes fAnotacoes;
    Invocador fInvocar;
    bool fMetodoClasse;
    const TClasse* fClasse = nullptr;
};

// A named constructor ("Create") with its parameter types.
class TConstrutor {
public:
    using Fabrica = std::function<TObject*(std::span<const TValor>)>;

    TConstrutor(QString nome, std::vector<const TTipo* (*)()> parametros, Fabrica criar)
        : fNome(std::move(nome)), fParametros(std::move(parametros)), fCriar(std::move(criar))
    {}

    const QString& getNome() const { return fNome; }
    int getQuantidadeParametros() const { return int(fParametros.size()); }
    const TTipo* getTipoParametro(int i) const { return fParametros.at(size_t(i))(); }
    // A new instance the caller owns.
    TObject* criar(std::span<const TValor> argumentos = {}) const;

private:
    QString fNome;
    std::vector<const TTipo* (*)()> fParametros;
    Fabrica fCriar;
};

// Description of a registered class.
class TClasse : public TTipo {
public:
    using Ajuste = void* (*)(TObject*);
    using Fabrica = TObject* (*)();

    TClasse(QString nomeQualificado, const TClasse* pai, const std::type_info& tipoCpp, Ajuste ajuste);

    const TClasse* getPai() const { return fPai; }
    const std::type_info& getTipoCpp() const { return fTipoCpp; }
    const TAnotacoes& getAnotacoes() const { return fAnotacoes; }
    // The class's own fields, methods and constructors, in declaration order.
    const std::vector<TCampo>& getCampos() const { return fCampos; }
    const std::vector<TMetodo>& getMetodos() const { return fMetodos; }
    const std::vector<TConstrutor>& getConstrutores() const { return fConstrutores; }
    const TCampo* getCampo(const QString& nome) const;
    const TMetodo* getMetodo(const QString& nome) const;

    // This class or one of its descendants.
    bool herdaDe(const TClasse* outra) const;
    // The object's run-time class is this class or a descendant.
    bool isInstancia(const TObject* objeto) const;

    // The blank instance (the caller owns it); EErro for an abstract class.
    TObject* novaInstancia() const;
    bool temNovaInstancia() const { return fFabrica != nullptr; }
    // The first constructor of that name (case ignored) and that number of arguments; EErro when none.
    TObject* criar(const QString& nomeConstrutor, std::span<const TValor> argumentos = {}) const;

    // Pointer to the part of `objeto` that this class declares; null when the
    // object is not an instance of it.
    void* ajustar(TObject* objeto) const { return objeto ? fAjuste(objeto) : nullptr; }

    template <class A>
    const A* getAnotacao() const
    {
        return Rtti::buscarAnotacao<A>(fAnotacoes);
    }

private:
    template <class T>
    friend class TConstrutorClasse;
    friend class TObject;
    friend TClasse* Rtti::detalhe::novaClasseLista(const QString&, const std::type_info&, void* (*)(TObject*),
                                                   TObject* (*)());
    friend TClasse* Rtti::detalhe::novaClasseGenerica(const QString&, const std::type_info&, void* (*)(TObject*),
                                                      TObject* (*)());
    void fixar();

    const TClasse* fPai;
    const std::type_info& fTipoCpp;
    Ajuste fAjuste;
    Fabrica fFabrica = nullptr;
    TAnotacoes fAnotacoes;
    std::vector<TCampo> fCampos;
    std::vector<TMetodo> fMetodos;
    std::vector<TConstrutor> fConstrutores;
};

// Description of a registered enumeration (ordinals 0, 1, ...). Boolean is one,
// with the names False and True.
class TEnumeracao : public TTipo {
public:
    TEnumeracao(QString nomeQualificado, QStringList nomes, TAnotacoes anotacoes);
    const QStringList& getNomes() const { return fNomes; }
    int getQuantidade() const { return int(fNomes.size()); }
    // Name of an ordinal; empty out of range.
    QString getNome(qint64 ordinal) const;
    // Ordinal of a name (case ignored); -1 when none.
    int getOrdinal(const QString& nome) const;
    const TAnotacoes& getAnotacoes() const { return fAnotacoes; }

private:
    QStringList fNomes;
    TAnotacoes fAnotacoes;
};

// Description of a registered record: its fields, by name, and a blank value.
class TTipoRegistro : public TTipo {
public:
    using Acesso = void* (*)(std::any&);
    using AcessoConstante = const void* (*)(const std::any&);

    TTipoRegistro(QString nomeQualificado, std::any modelo, Acesso acesso, AcessoConstante acessoConstante);
    const std::vector<TCampo>& getCampos() const { return fCampos; }
    const TCampo* getCampo(const QString& nome) const;
    // A record with every field at its default.
    TValor novoValor() const { return TValor(this, fModelo); }

private:
    template <class R>
    friend class TConstrutorRegistro;
    friend class TCampo;
    std::any fModelo;
    Acesso fAcesso;
    AcessoConstante fAcessoConstante;
    std::vector<TCampo> fCampos;
};

// ---------------------------------------------------------------------------
// The registry.

namespace Rtti {

// Adds a type under its qualified name. Registering two different types under
// one name stops the program: it is a mistake in a description.
bool registrar(const TTipo& tipo);
// By qualified name (exact); primitives by their canonical name ("System.Integer").
const TTipo* getTipo(const QString& nomeQualificado);
const TClasse* getClasse(const QString& nomeQualificado);
// Every registered class, in order of registration.
std::vector<const TClasse*> listarClasses();

// Descriptions of the primitives, by short name ("Integer", "string", "TDate", "Boolean").
const TTipo* primitivo(const char* nome);

// The registry as one type context, for callers that look types up in "the"
// context they are handed (Objetos::getContext): it holds nothing of its own.
class TContexto {
public:
    // By qualified name, as getTipo; none when unknown.
    const TTipo* findType(const QString& nomeQualificado) const { return getTipo(nomeQualificado); }
    const TClasse* getType(const TObject* objeto) const;
    // Every registered class, in order of registration.
    std::vector<const TClasse*> getTypes() const { return listarClasses(); }
};

// Registers the classes a layer's program reaches only by name (see the rule at
// the top of this file): naming them here keeps their files in the program.
template <class... C>
void registrarClasses()
{
    (registrar(C::classeEstatica()), ...);
}

}  // namespace Rtti

// ---------------------------------------------------------------------------
// Type of a C++ type. Specialised for every primitive, registered class pointer,
// enumeration, record and list.

template <class E>
struct DescritorEnumeracao {};  // KESTRO_ENUMERACAO specialises it
template <class R>
struct DescritorRegistro {};  // KESTRO_REGISTRO specialises it

template <class T, class = void>
struct TraitTipo;

#define KESTRO_TRAIT_PRIMITIVO(Tipo, nome, Armazem, leitura)                        \
    template <>                                                                     \
    struct TraitTipo<Tipo> {                                                        \
        static const TTipo* tipo() { static const TTipo* t = Rtti::primitivo(nome); return t; } \
        static TValor::Dados guardar(const Tipo& v) { return Armazem(v); }          \
        static Tipo ler(const TValor& v) { return leitura; }                        \
    };

KESTRO_TRAIT_PRIMITIVO(bool, "Boolean", qint64, v.getInt64() != 0)
KESTRO_TRAIT_PRIMITIVO(qint32, "Integer", qint64, qint32(v.getInt64()))
KESTRO_TRAIT_PRIMITIVO(qint16, "SmallInt", qint64, qint16(v.getInt64()))
KESTRO_TRAIT_PRIMITIVO(qint8, "ShortInt", qint64, qint8(v.getInt64()))
KESTRO_TRAIT_PRIMITIVO(quint8, "Byte", qint64, quint8(v.getInt64()))
KESTRO_TRAIT_PRIMITIVO(quint16, "Word", qint64, quint16(v.getInt64()))
KESTRO_TRAIT_PRIMITIVO(quint32, "Cardinal", qint64, quint32(v.getInt64()))
KESTRO_TRAIT_PRIMITIVO(qint64, "Int64", qint64, v.getInt64())
KESTRO_TRAIT_PRIMITIVO(long, "Int64", qint64, long(v.getInt64()))
KESTRO_TRAIT_PRIMITIVO(quint64, "UInt64", quint64, v.getUInt64())
KESTRO_TRAIT_PRIMITIVO(unsigned long, "UInt64", quint64, (unsigned long)(v.getUInt64()))
KESTRO_TRAIT_PRIMITIVO(double, "Double", double, v.getDouble())
KESTRO_TRAIT_PRIMITIVO(float, "Single", double, float(v.getDouble()))
KESTRO_TRAIT_PRIMITIVO(long double, "Extended", double, (long double)(v.getDouble()))
KESTRO_TRAIT_PRIMITIVO(QString, "string", QString, v.getTexto())
KESTRO_TRAIT_PRIMITIVO(QVariant, "Variant", QVariant, v.getVariant())
#undef KESTRO_TRAIT_PRIMITIVO

#define KESTRO_TRAIT_DOUBLE(Tipo, nome, paraDouble, deDouble)                                    \
    template <>                                                                                 \
    struct TraitTipo<Tipo> {                                                                    \
        static const TTipo* tipo() { static const TTipo* t = Rtti::primitivo(nome); return t; } \
        static TValor::Dados guardar(const Tipo& v) { return double(paraDouble); }              \
        static Tipo ler(const TValor& v) { const double d = v.getDouble(); return deDouble; }   \
    };

KESTRO_TRAIT_DOUBLE(Real, "Real", v.valor, Real(d))
KESTRO_TRAIT_DOUBLE(Currency, "Currency", v.paraDouble(), Currency::deDouble(d))
KESTRO_TRAIT_DOUBLE(TDateTime, "TDateTime", v.valor, TDateTime(d))
KESTRO_TRAIT_DOUBLE(TDate, "TDate", v.valor, TDate(d))
KESTRO_TRAIT_DOUBLE(TTime, "TTime", v.valor, TTime(d))
#undef KESTRO_TRAIT_DOUBLE

template <>
struct TraitTipo<QChar> {
    static const TTipo* tipo() { static const TTipo* t = Rtti::primitivo("Char"); return t; }
    static TValor::Dados guardar(const QChar& v) { return QString(v); }
    static QChar ler(const TValor& v)
    {
        const QString s = v.getTexto();
        return s.isEmpty() ? QChar() : s.at(0);
    }
};

// ArrayVariant: the array of variants.
template <>
struct TraitTipo<QVariantList> {
    static const TTipo* tipo() { static const TTipo* t = Rtti::primitivo("ArrayVariant"); return t; }
    static TValor::Dados guardar(const QVariantList& v) { return v; }
    static QVariantList ler(const TValor& v) { return v.getArray(); }
};

// TBytes: raw bytes.
template <>
struct TraitTipo<QByteArray> {
    static const TTipo* tipo() { static const TTipo* t = Rtti::primitivo("TBytes"); return t; }
    static TValor::Dados guardar(const QByteArray& v) { return v; }
    static QByteArray ler(const TValor& v) { return v.getBytes(); }
};

// An interfaced object by a counted reference: the value holds a reference of its own.
template <class I>
struct TraitTipo<TRef<I>> {
    static_assert(std::is_base_of_v<IInterface, I>, "TRef of something that is not an interface");
    static const TTipo* tipo()
    {
        static const TTipo* t = Rtti::detalhe::tipoInterface(
            typeid(I), [](IInterface* o) { return dynamic_cast<I*>(o) != nullptr; });
        return t;
    }
    static TValor::Dados guardar(const TRef<I>& v) { return std::any(TRef<IInterface>(v)); }
    static TRef<I> ler(const TValor& v) { return TRef<I>(dynamic_cast<I*>(v.getInterface().get())); }
};

// A pointer to a framework object of a class the registry does not describe.
template <class T>
struct TraitTipo<T*, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<TObject, T>
                                      && !std::is_base_of_v<TTipo, T>>> {
    static const TTipo* tipo() { static const TTipo* t = Rtti::detalhe::tipoPonteiro(typeid(T*)); return t; }
    static TValor::Dados guardar(T* v) { return std::any(v); }
    static T* ler(const TValor& v)
    {
        const std::any* a = v.getRegistro();
        T* const* p = a ? std::any_cast<T*>(a) : nullptr;
        return p ? *p : nullptr;
    }
};

// A class reference.
template <>
struct TraitTipo<const TClasse*> {
    static const TTipo* tipo() { static const TTipo* t = Rtti::primitivo("TClass"); return t; }
    static TValor::Dados guardar(const TClasse* v) { return v; }
    static const TClasse* ler(const TValor& v) { return v.getReferenciaClasse(); }
};

// An object reference, typed by the declared class.
template <class T>
struct TraitTipo<T*, std::enable_if_t<std::is_base_of_v<TObject, T>>> {
    static const TTipo* tipo() { return &T::classeEstatica(); }
    static TValor::Dados guardar(T* v) { return static_cast<TObject*>(v); }
    static T* ler(const TValor& v) { return dynamic_cast<T*>(v.getObjeto()); }
};

template <class E>
struct TraitTipo<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const TTipo* tipo() { return &DescritorEnumeracao<E>::tipo(); }
    static TValor::Dados guardar(const E& v) { return qint64(v); }
    static E ler(const TValor& v) { return E(v.getInt64()); }
};

template <class R>
struct TraitTipo<R, std::void_t<decltype(DescritorRegistro<R>::tipo())>> {
    static const TTipo* tipo() { return &DescritorRegistro<R>::tipo(); }
    static TValor::Dados guardar(const R& v) { return std::any(v); }
    static R ler(const TValor& v)
    {
        const std::any* a = v.getRegistro();
        const R* r = a ? std::any_cast<R>(a) : nullptr;
        return r ? *r : R{};
    }
};

template <class T>
const TTipo* tipoDe()
{
    return TraitTipo<std::remove_cv_t<std::remove_reference_t<T>>>::tipo();
}

template <class T>
TValor TValor::de(const T& valor)
{
    using Trait = TraitTipo<std::remove_cv_t<T>>;
    return TValor(Trait::tipo(), Trait::guardar(valor));
}

template <class T>
T TValor::como() const
{
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    return TraitTipo<U>::ler(converterPara(TraitTipo<U>::tipo()));
}

// ---------------------------------------------------------------------------
// What every generic list answers whatever its element type, so that the
// collection operations (UColecoes.h) reach any list as typed values.
class TListaGenerica : public TObject {
public:
    virtual const TTipo* getTipoElemento() const = 0;
    virtual int quantidade() const = 0;
    virtual TValor getItem(int indice) const = 0;
    // The value is cast to the element type (EConversaoInvalida when it cannot be).
    virtual void setItem(int indice, const TValor& valor) = 0;
    // Before the item at `indice`; at quantidade() it appends.
    virtual void inserirItem(int indice, const TValor& valor) = 0;
    virtual void removerItem(int indice) = 0;
    virtual void limpar() = 0;
};

// Generic list of the framework ("TList<Unit.TA>"). Does not own its items. Its
// class is registered the first time it is used (a field of that type in a
// description is a use).

template <class T>
class TList : public TListaGenerica {
public:
    static const TClasse& classeEstatica();
    const TClasse& getClasse() const override { return classeEstatica(); }

    void adicionar(const T& item) { fItens.push_back(item); }
    int count() const { return int(fItens.size()); }
    const T& operator[](int i) const { return fItens.at(size_t(i)); }
    T& operator[](int i) { return fItens.at(size_t(i)); }
    void limpar() override { fItens.clear(); }

    const TTipo* getTipoElemento() const override { return tipoDe<T>(); }
    int quantidade() const override { return count(); }
    TValor getItem(int indice) const override { return TValor::de<T>(fItens.at(size_t(indice))); }
    void setItem(int indice, const TValor& valor) override { fItens.at(size_t(indice)) = valor.template como<T>(); }
    void inserirItem(int indice, const TValor& valor) override
    {
        if (indice < 0 || indice > count()) {
            throw EErro(QStringLiteral("Posição %1 fora da lista.").arg(indice));
        }
        fItens.insert(fItens.begin() + indice, valor.template como<T>());
    }
    void removerItem(int indice) override
    {
        if (indice < 0 || indice >= count()) {
            throw EErro(QStringLiteral("Posição %1 fora da lista.").arg(indice));
        }
        fItens.erase(fItens.begin() + indice);
    }
    auto begin() { return fItens.begin(); }
    auto end() { return fItens.end(); }
    auto begin() const { return fItens.begin(); }
    auto end() const { return fItens.end(); }
    std::vector<T>& itens() { return fItens; }
    const std::vector<T>& itens() const { return fItens; }

private:
    std::vector<T> fItens;
};

template <class T>
const TClasse& TList<T>::classeEstatica()
{
    static const TClasse* const c = Rtti::detalhe::novaClasseLista(
        tipoDe<T>()->getNomeQualificado(), typeid(TList<T>),
        [](TObject* o) -> void* { return dynamic_cast<TList<T>*>(o); }, []() -> TObject* { return new TList<T>(); });
    return *c;
}

// ---------------------------------------------------------------------------
// Builders used by the description macros.

namespace Rtti::detalhe {

template <unsigned local, class A, class... Todas>
constexpr bool repeticaoPermitida()
{
    return (A::repetivel & local) != 0 || ((std::is_same_v<A, Todas> ? 1 : 0) + ...) <= 1;
}

template <unsigned local, class... A>
TAnotacoes anotacoes(A&&... a)
{
    static_assert((std::is_base_of_v<TAnotacao, std::decay_t<A>> && ...), "not an annotation");
    static_assert(((std::decay_t<A>::locais & local) && ...), "annotation not allowed here");
    static_assert((repeticaoPermitida<local, std::decay_t<A>, std::decay_t<A>...>() && ...),
                  "annotation repeated where it may appear only once");
    TAnotacoes r;
    (r.push_back(std::make_shared<const std::decay_t<A>>(std::forward<A>(a))), ...);
    return r;
}

template <class T>
struct Funcao;

template <class C, class R, class... P>
struct Funcao<R (C::*)(P...)> {
    using Classe = C;
    using Retorno = R;
    static constexpr bool constante = false;
    using Parametros = std::tuple<std::remove_cvref_t<P>...>;
};
template <class C, class R, class... P>
struct Funcao<R (C::*)(P...) const> : Funcao<R (C::*)(P...)> {
    static constexpr bool constante = true;
};

template <class... P>
std::vector<const TTipo* (*)()> tiposParametros()
{
    return {&tipoDe<P>...};
}

template <class R>
const TTipo* (*tipoRetorno())()
{
    if constexpr (std::is_void_v<R>) {
        return nullptr;
    } else {
        return &tipoDe<R>;
    }
}

template <class... P, size_t... I>
std::tuple<P...> argumentos([[maybe_unused]] std::span<const TValor> a, std::index_sequence<I...>)
{
    return std::tuple<P...>(a[I].template como<P>()...);
}

void verificarArgumentos(const QString& nome, size_t esperado, size_t recebido);

template <class T>
constexpr bool interfaceado = std::is_base_of_v<::detalhe::TBaseContada, T>;

// The blank instance of an interfaced class: its most-derived `inicializar` and
// nothing else (criarObjeto would run a parameterless Create as well).
template <class T>
T* novoInterfaceadoEmBranco()
{
    auto* objeto = new ::detalhe::TCriado<T>();
    ::detalhe::TFabrica::adicionarProvisoria(*objeto);
    try {
        ::detalhe::TFabrica::inicializar(*objeto);
    } catch (...) {
        delete objeto;
        throw;
    }
    ::detalhe::TFabrica::soltarProvisoria(*objeto);
    return objeto;
}

}  // namespace Rtti::detalhe

template <class T>
class TConstrutorClasse {
public:
    // Class annotations.
    template <class... A>
    TConstrutorClasse& anotar(A&&... anotacoes)
    {
        auto novas = Rtti::detalhe::anotacoes<laClasse>(std::forward<A>(anotacoes)...);
        fClasse->fAnotacoes.insert(fClasse->fAnotacoes.end(), novas.begin(), novas.end());
        return *this;
    }

    // A field the class itself declares, with its annotations.
    template <class M, class... A>
    TConstrutorClasse& campo(const QString& nome, M T::*membro, A&&... anotacoes)
    {
        fClasse->fCampos.emplace_back(
            nome, &tipoDe<M>, Rtti::detalhe::anotacoes<laMembro>(std::forward<A>(anotacoes)...),
            [membro](const void* p) { return TValor::de<M>(static_cast<const T*>(p)->*membro); },
            [membro](void* p, const TValor& v) { static_cast<T*>(p)->*membro = v.template como<M>(); });
        return *this;
    }

    // A method the class itself declares (getters, setters, any other).
    template <class F, class... A>
    TConstrutorClasse& metodo(const QString& nome, F funcao, A&&... anotacoes)
    {
        using Info = Rtti::detalhe::Funcao<F>;
        using R = typename Info::Retorno;
        static_assert(std::is_base_of_v<typename Info::Classe, T>, "method of another class");
        auto invocar = [funcao, nome](TObject* o, std::span<const TValor> a) -> TValor {
            return chamar<R>(funcao, nome, o, a, static_cast<typename Info::Parametros*>(nullptr));
        };
        fClasse->fMetodos.emplace_back(nome, Rtti::detalhe::tipoRetorno<std::remove_cvref_t<R>>(),
                                       parametros(static_cast<typename Info::Parametros*>(nullptr)),
                                       Rtti::detalhe::anotacoes<laMembro>(std::forward<A>(anotacoes)...), invocar);
        return *this;
    }

    // A class method the class itself declares (a static member function).
    template <class R, class... P, class... A>
    TConstrutorClasse& metodoClasse(const QString& nome, R (*funcao)(P...), A&&... anotacoes)
    {
        auto invocar = [funcao, nome](TObject*, std::span<const TValor> a) -> TValor {
            Rtti::detalhe::verificarArgumentos(nome, sizeof...(P), a.size());
            auto args = Rtti::detalhe::argumentos<std::remove_cvref_t<P>...>(a, std::index_sequence_for<P...>{});
            if constexpr (std::is_void_v<R>) {
                std::apply(funcao, std::move(args));
                return TValor();
            } else {
                return TValor::de<std::remove_cvref_t<R>>(std::apply(funcao, std::move(args)));
            }
        };
        fClasse->fMetodos.emplace_back(nome, Rtti::detalhe::tipoRetorno<std::remove_cvref_t<R>>(),
                                       Rtti::detalhe::tiposParametros<std::remove_cvref_t<P>...>(),
                                       Rtti::detalhe::anotacoes<laMembro>(std::forward<A>(anotacoes)...), invocar,
                                       true);
        return *this;
    }

    // A named constructor taking these parameter types.
    template <class... P>
    TConstrutorClasse& construtor(const QString& nome = QStringLiteral("Create"))
    {
        fClasse->fConstrutores.emplace_back(
            nome, Rtti::detalhe::tiposParametros<P...>(), [nome](std::span<const TValor> a) -> TObject* {
                Rtti::detalhe::verificarArgumentos(nome, sizeof...(P), a.size());
                return std::apply(
                    [](auto&&... x) {
                        if constexpr (Rtti::detalhe::interfaceado<T>) {
                            return static_cast<TObject*>(criarObjeto<T>(std::move(x)...));
                        } else {
                            // as the blank instance: the constructor keeps its
                            // arguments, then the class's inicializar runs
                            std::unique_ptr<T> o(new T(std::move(x)...));
                            if constexpr (requires { o->inicializar(); }) {
                                o->inicializar();
                            }
                            return static_cast<TObject*>(o.release());
                        }
                    },
                    Rtti::detalhe::argumentos<P...>(a, std::index_sequence_for<P...>{}));
            });
        return *this;
    }

    // Builds the description once; used by KESTRO_DESCREVER.
    static TClasse* construir(const QString& nomeQualificado, const TClasse* pai, void (*descrever)(TConstrutorClasse&))
    {
        auto* classe = new TClasse(nomeQualificado, pai, typeid(T),
                                   [](TObject* o) -> void* { return dynamic_cast<T*>(o); });
        if constexpr (Rtti::detalhe::interfaceado<T>) {
            if constexpr (!std::is_abstract_v<T>) {
                classe->fFabrica = []() -> TObject* { return Rtti::detalhe::novoInterfaceadoEmBranco<T>(); };
            }
        } else if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            classe->fFabrica = []() -> TObject* {
                T* o = new T();
                if constexpr (requires { o->inicializar(); }) {
                    o->inicializar();
                }
                return o;
            };
        }
        TConstrutorClasse construtor(classe);
        descrever(construtor);
        classe->fixar();
        return classe;
    }

private:
    explicit TConstrutorClasse(TClasse* classe) : fClasse(classe) {}

    template <class... P>
    static std::vector<const TTipo* (*)()> parametros(std::tuple<P...>*)
    {
        return Rtti::detalhe::tiposParametros<P...>();
    }

    template <class R, class F, class... P>
    static TValor chamar(F funcao, const QString& nome, TObject* o, std::span<const TValor> a, std::tuple<P...>*)
    {
        Rtti::detalhe::verificarArgumentos(nome, sizeof...(P), a.size());
        T* objeto = dynamic_cast<T*>(o);
        if (!objeto) {
            throw EObjetoNulo(QStringLiteral("Objeto não informado."));
        }
        auto args = Rtti::detalhe::argumentos<P...>(a, std::index_sequence_for<P...>{});
        if constexpr (std::is_void_v<R>) {
            std::apply([&](auto&&... x) { (objeto->*funcao)(std::move(x)...); }, std::move(args));
            return TValor();
        } else {
            return TValor::de<std::remove_cvref_t<R>>(
                std::apply([&](auto&&... x) -> R { return (objeto->*funcao)(std::move(x)...); }, std::move(args)));
        }
    }

    TClasse* fClasse;
};

template <class R>
class TConstrutorRegistro {
public:
    template <class M, class... A>
    TConstrutorRegistro& campo(const QString& nome, M R::*membro, A&&... anotacoes)
    {
        TCampo c(
            nome, &tipoDe<M>, Rtti::detalhe::anotacoes<laMembro>(std::forward<A>(anotacoes)...),
            [membro](const void* p) { return TValor::de<M>(static_cast<const R*>(p)->*membro); },
            [membro](void* p, const TValor& v) { static_cast<R*>(p)->*membro = v.template como<M>(); });
        c.fRegistro = fRegistro;
        fRegistro->fCampos.push_back(std::move(c));
        return *this;
    }

    static TTipoRegistro* construir(const QString& nomeQualificado, void (*descrever)(TConstrutorRegistro&))
    {
        auto* r = new TTipoRegistro(
            nomeQualificado, std::any(R{}), [](std::any& a) -> void* { return std::any_cast<R>(&a); },
            [](const std::any& a) -> const void* { return std::any_cast<R>(&a); });
        TConstrutorRegistro construtor(r);
        descrever(construtor);
        return r;
    }

private:
    explicit TConstrutorRegistro(TTipoRegistro* r) : fRegistro(r) {}
    TTipoRegistro* fRegistro;
};

namespace Rtti::detalhe {
bool registrarClasse(const TClasse& classe);
TEnumeracao* novaEnumeracao(const QString& nomeQualificado, QStringList nomes, TAnotacoes anotacoes);
}  // namespace Rtti::detalhe

// ---------------------------------------------------------------------------
// Description macros (see the example at the top of this file).

#define KESTRO_CONCATENAR_(a, b) a##b
#define KESTRO_CONCATENAR(a, b) KESTRO_CONCATENAR_(a, b)

// First thing in the body of a registered class; leaves the access at private.
#define KESTRO_CLASSE(Classe)                                                 \
public:                                                                       \
    static const TClasse& classeEstatica();                                   \
    const TClasse& getClasse() const override { return classeEstatica(); }    \
                                                                              \
private:                                                                      \
    friend class TConstrutorClasse<Classe>;                                   \
    static void descrever(TConstrutorClasse<Classe>& c);

#define KESTRO_DESCREVER(Classe, nomeQualificado, Pai)                                                  \
    static_assert(std::is_base_of_v<Pai, Classe> && !std::is_same_v<Pai, Classe>, "wrong parent");      \
    const TClasse& Classe::classeEstatica()                                                              \
    {                                                                                                    \
        static const TClasse* const c =                                                                  \
            TConstrutorClasse<Classe>::construir(QStringLiteral(nomeQualificado), &Pai::classeEstatica(), \
                                                 &Classe::descrever);                                    \
        return *c;                                                                                       \
    }                                                                                                    \
    namespace {                                                                                          \
    const bool KESTRO_CONCATENAR(kestroRegistro, __LINE__) =                                             \
        Rtti::detalhe::registrarClasse(Classe::classeEstatica());                                        \
    }                                                                                                    \
    void Classe::descrever([[maybe_unused]] TConstrutorClasse<Classe>& c)

// In the header, at global scope, after the enumeration.
#define KESTRO_ENUMERACAO(Enum)                 \
    template <>                                 \
    struct DescritorEnumeracao<Enum> {          \
        static const TEnumeracao& tipo();       \
    };

// In a source file: qualified name, the names of the values in order, then
// annotations (Titulo with a value, one per ordinal).
#define KESTRO_DESCREVER_ENUMERACAO(Enum, nomeQualificado, ...)                                         \
    const TEnumeracao& DescritorEnumeracao<Enum>::tipo()                                                \
    {                                                                                                   \
        static const TEnumeracao* const e = Rtti::detalhe::novaEnumeracao(                              \
            QStringLiteral(nomeQualificado), Rtti::detalhe::nomesEnumeracao(__VA_ARGS__),               \
            Rtti::detalhe::anotacoesEnumeracao(__VA_ARGS__));                                           \
        return *e;                                                                                      \
    }                                                                                                   \
    namespace {                                                                                         \
    const bool KESTRO_CONCATENAR(kestroRegistro, __LINE__) = Rtti::registrar(DescritorEnumeracao<Enum>::tipo()); \
    }

#define KESTRO_REGISTRO(Registro)                \
    template <>                                  \
    struct DescritorRegistro<Registro> {         \
        static const TTipoRegistro& tipo();      \
        static void descrever(TConstrutorRegistro<Registro>& r); \
    };

#define KESTRO_DESCREVER_REGISTRO(Registro, nomeQualificado)                                                \
    const TTipoRegistro& DescritorRegistro<Registro>::tipo()                                                \
    {                                                                                                       \
        static const TTipoRegistro* const r = TConstrutorRegistro<Registro>::construir(                     \
            QStringLiteral(nomeQualificado), &DescritorRegistro<Registro>::descrever);                      \
        return *r;                                                                                          \
    }                                                                                                       \
    namespace {                                                                                             \
    const bool KESTRO_CONCATENAR(kestroRegistro, __LINE__) = Rtti::registrar(DescritorRegistro<Registro>::tipo()); \
    }                                                                                                       \
    void DescritorRegistro<Registro>::descrever([[maybe_unused]] TConstrutorRegistro<Registro>& r)

namespace Rtti::detalhe {

// Splits the arguments of KESTRO_DESCREVER_ENUMERACAO: the name list, then annotations.
inline QStringList nomesEnumeracao(std::initializer_list<const char*> nomes)
{
    QStringList r;
    for (const char* n : nomes) {
        r << QString::fromUtf8(n);
    }
    return r;
}
template <class... A>
QStringList nomesEnumeracao(std::initializer_list<const char*> nomes, A&&...)
{
    return nomesEnumeracao(nomes);
}
template <class... A>
TAnotacoes anotacoesEnumeracao(std::initializer_list<const char*>, A&&... a)
{
    return anotacoes<laEnumeracao>(std::forward<A>(a)...);
}

}  // namespace Rtti::detalhe
