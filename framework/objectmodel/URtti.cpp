/*
 * Describes types at run time, so that fields, methods, constructors and typed values can be
 * handled by name. registrar puts descriptions into one process-wide index and nothing takes them
 * out, which lets the other code compare types by pointer. A TValor pairs a type with its stored
 * data: the getters read that data, converterPara moves it to another type or throws, and toString
 * renders it. TCampo works out the address of an object or record and hands it to stored read and
 * write functions. A shared lock guards the index, and a separate mutex guards the interface and
 * pointer types made on demand.
 */
#include "URtti.h"

#include <cxxabi.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include <QHash>

#include "UFormatosBR.h"

namespace {

// The name index. Written while descriptions are registered (at start-up, or
// when a list type is first used), read from any thread.
struct Indice {
    // Guards both containers below: registrar takes it exclusively, the look-ups take it shared.
    // It is not recursive, so no function may call registrar while holding it.
    std::shared_mutex trava;
    QHash<QString, const TTipo*> porNome;
    std::vector<const TClasse*> classes;
};

// Built on first call, so registrations that run during static initialisation find the index ready
// whichever source file is initialised first.
Indice& indice()
{
    static Indice* const i = new Indice;  // lives to the end of the program, past static destruction
    return *i;
}

QString nomeCurto(const QString& qualificado)
{
    // Only dots before the first '<' separate the unit from the name; those inside the type
    // arguments belong to the arguments. "System.Generics.Collections.TList<UConexao.TConexao>" is
    // cut after "Collections.", giving "TList<UConexao.TConexao>", where a plain search for the
    // last dot would give "TConexao>".
    const qsizetype generico = qualificado.indexOf(QLatin1Char('<'));
    const qsizetype ponto = generico < 0 ? qualificado.lastIndexOf(QLatin1Char('.'))
                                         : qualificado.left(generico).lastIndexOf(QLatin1Char('.'));
    return ponto < 0 ? qualificado : qualificado.mid(ponto + 1);
}

struct FaixaInteiro {
    long double minimo;
    long double maximo;
};

// Inclusive limits, chosen by the short type name with exact case. A name not listed, Int64 among
// them, gets the signed 64-bit range.
FaixaInteiro faixa(const QString& nome)
{
    if (nome == u"Integer") return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    if (nome == u"SmallInt") return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    if (nome == u"ShortInt") return {std::numeric_limits<qint8>::min(), std::numeric_limits<qint8>::max()};
    if (nome == u"Byte") return {0, std::numeric_limits<quint8>::max()};
    if (nome == u"Word") return {0, std::numeric_limits<quint16>::max()};
    if (nome == u"Cardinal") return {0, std::numeric_limits<quint32>::max()};
    if (nome == u"UInt64") return {0, (long double)std::numeric_limits<quint64>::max()};
    return {(long double)std::numeric_limits<qint64>::min(), (long double)std::numeric_limits<qint64>::max()};
}

bool isTipoData(const TTipo* t)
{
    const QString& n = t->getNome();
    return n == u"TDate" || n == u"TDateTime" || n == u"TTime";
}

// The stored value as a long double for numeric casts.
long double numero(const TValor& v)
{
    // The unsigned form is tested first because getInt64 would turn a value of 2^63 or more into a
    // negative number. A double is returned as it is, and storage that is not numeric ends as 0
    // through getInt64.
    if (const auto* u = std::get_if<quint64>(&v.getDados())) {
        return (long double)*u;
    }
    if (const auto* d = std::get_if<double>(&v.getDados())) {
        return *d;
    }
    return (long double)v.getInt64();
}

TValor inteiroNoTipo(const TTipo* alvo, long double valor)
{
    const FaixaInteiro f = faixa(alvo->getNome());
    // Rejects instead of wrapping or truncating: 300 for a Byte is above 255 and throws, as does
    // -1 for a Cardinal. The check must come before the casts below, since casting an out-of-range
    // floating value to an integer is undefined.
    if (valor < f.minimo || valor > f.maximo || valor != std::trunc(valor)) {
        throw EConversaoInvalida(QStringLiteral("Conversão de tipo inválida"));
    }
    // UInt64 is the one integer type stored as quint64; the others, the narrow ones included, are
    // stored as qint64. TValor::padrao keeps to the same split.
    if (alvo->getNome() == u"UInt64") {
        return TValor(alvo, quint64(valor));
    }
    return TValor(alvo, qint64(valor));
}

// A variant read into a typed value of kind `alvo`; false when the content does not fit.
bool deVariant(const QVariant& v, const TTipo* alvo, TValor& saida)
{
    // Null is reported as false rather than turned into a zero here, so that converterPara can
    // decide between the type's default and an error.
    if (Variantes::isNuloOuVazio(v)) {
        return false;
    }
    switch (alvo->getKind()) {
    case TTipoKind::Inteiro:
    case TTipoKind::Inteiro64: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok) {
            return false;
        }
        // A number that was read but lies outside the target's range throws from here instead of
        // returning false. Text "300" for a Byte therefore raises, and saida stays untouched.
        saida = inteiroNoTipo(alvo, (long double)n);
        return true;
    }
    case TTipoKind::Flutuante: {
        if (Variantes::isData(v)) {
            saida = TValor(alvo, Variantes::getData(v));
            return true;
        }
        if (Variantes::isCurrency(v)) {
            saida = TValor(alvo, v.value<Currency>().paraDouble());
            return true;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) {
            return false;
        }
        saida = TValor(alvo, d);
        return true;
    }
    case TTipoKind::Texto:
        saida = TValor(alvo, v.toString());
        return true;
    case TTipoKind::Enumeracao:
        // Only a variant that really holds a bool is accepted. Numbers and texts are not read as
        // Boolean, and other enumerations cannot be filled from a non-null variant at all.
        if (alvo->getNome() == u"Boolean" && v.metaType().id() == QMetaType::Bool) {
            saida = TValor(alvo, qint64(v.toBool() ? 1 : 0));
            return true;
        }
        return false;
    case TTipoKind::Array:
        if (v.metaType().id() == QMetaType::QVariantList) {
            saida = TValor(alvo, v.toList());
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The platform's variant form of a typed value.
QVariant paraVariant(const TValor& v)
{
    const TTipo* t = v.getTipo();
    if (!t) {
        return QVariant();
    }
    switch (t->getKind()) {
    case TTipoKind::Inteiro:
        // Cardinal reaches 4294967295, beyond the 2147483647 an int can hold, so it goes out as a
        // 64-bit number. The other types of this kind fit in an int.
        return t->getNome() == u"Cardinal" ? QVariant(qlonglong(v.getInt64())) : QVariant(int(v.getInt64()));
    case TTipoKind::Inteiro64:
        return t->getNome() == u"UInt64" ? QVariant(qulonglong(v.getUInt64())) : QVariant(qlonglong(v.getInt64()));
    case TTipoKind::Flutuante:
        // Dates, currency and plain numbers share one kind and one storage, a double, so the
        // type's name alone decides which variant form comes out.
        if (isTipoData(t)) {
            return QVariant(DataHora::paraQDateTime(v.getDouble()));
        }
        if (t->getNome() == u"Currency") {
            return Variantes::deCurrency(Currency::deDouble(v.getDouble()));
        }
        return QVariant(v.getDouble());
    case TTipoKind::Caractere:
    case TTipoKind::Texto:
        return QVariant(v.getTexto());
    case TTipoKind::Enumeracao:
        if (t->getNome() == u"Boolean") {
            return QVariant(v.getInt64() != 0);
        }
        return QVariant(qlonglong(v.getInt64()));
    case TTipoKind::Variant:
        return v.getVariant();
    case TTipoKind::Array:
        return QVariant(v.getArray());
    case TTipoKind::Bytes:
        return QVariant(v.getBytes());
    // Objects, interfaces, class references, records, sets and pointers end here, a nil object
    // included. Only a value without a type becomes a null variant.
    default:
        throw EConversaoInvalida(QStringLiteral("Conversão de tipo inválida"));
    }
}

// The type of an interface: which objects implement it.
class TTipoInterface : public TTipo {
public:
    TTipoInterface(QString nome, bool (*implementa)(IInterface*))
        : TTipo(std::move(nome), TTipoKind::Interface), fImplementa(implementa)
    {}
    // The null test comes first, so fImplementa is called only with an object. converterPara lets
    // a null reference through by its own test before asking here.
    bool implementa(IInterface* o) const { return o && fImplementa(o); }

private:
    bool (*fImplementa)(IInterface*);
};

// A C++ type's name as written in the source ("UConexao::TConexao").
QString nomeCpp(const std::type_info& tipo)
{
    int estado = 0;
    // The demangler allocates the buffer with malloc, hence the std::free below, which also
    // accepts the null returned on failure. In that case the mangled name is used.
    char* legivel = abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &estado);
    const QString nome = QString::fromLatin1(estado == 0 && legivel ? legivel : tipo.name());
    std::free(legivel);
    return nome;
}

// Types made on first use, one per C++ type.
const TTipo* tipoPorTipoCpp(const std::type_info& tipoCpp, const std::function<TTipo*()>& criar)
{
    static std::mutex trava;
    static auto* const tipos = new QHash<QString, const TTipo*>;  // lives to the end of the program
    std::lock_guard g(trava);
    const QString chave = QString::fromLatin1(tipoCpp.name());
    // operator[] inserts a null entry for a new key, and the reference stays valid because nothing
    // else is inserted while the mutex is held. criar therefore must not ask for another type
    // through this function: the mutex is not recursive. If criar throws, the entry remains null
    // and the next call tries again.
    const TTipo*& t = (*tipos)[chave];
    if (!t) {
        t = criar();
    }
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------

const TClasse& TObject::classeEstatica()
{
    // A function-local static is initialised once, even when several threads or other static
    // initialisers ask at the same time. The null parent makes this class the end of the chain
    // that herdaDe walks.
    static const TClasse* const c = [] {
        auto* classe = new TClasse(QStringLiteral("System.TObject"), nullptr, typeid(TObject),
                                   [](TObject* o) -> void* { return o; });
        classe->fFabrica = []() -> TObject* { return new TObject(); };
        classe->fixar();
        return classe;
    }();
    return *c;
}

const TClasse& TObject::getClasse() const
{
    return classeEstatica();
}

namespace {
std::atomic<void (*)(const TObject*)> ganchoDestruicao{nullptr};
}

TObject::~TObject()
{
    // Objects that were never marked pay for one atomic read only. By now the derived parts are
    // already destroyed, so the hook may use the pointer as a key but must not call overridden
    // methods expecting the derived behaviour.
    if (fObservado.marcado.load(std::memory_order_acquire)) {
        if (auto* gancho = ganchoDestruicao.load(std::memory_order_acquire)) {
            gancho(this);
        }
    }
}

void Rtti::detalhe::observarDestruicao(const TObject& objeto, void (*aoDestruir)(const TObject*))
{
    // The hook is stored before the mark, and the destructor reads them in the opposite order, so
    // a thread that sees the mark also sees the hook. There is one hook for the whole process:
    // passing a different function replaces it for objects marked earlier too.
    ganchoDestruicao.store(aoDestruir, std::memory_order_release);
    objeto.fObservado.marcado.store(true, std::memory_order_release);
}

namespace {
// Runs during static initialisation, so "System.TObject" can be found by name even if no code has
// asked for the class yet.
const bool registroTObject = Rtti::detalhe::registrarClasse(TObject::classeEstatica());
}

// ---------------------------------------------------------------------------

TTipo::TTipo(QString nomeQualificado, TTipoKind kind)
    : fNomeQualificado(std::move(nomeQualificado)), fNome(nomeCurto(fNomeQualificado)), fKind(kind)
{}

// These three give null for a type of another sort, so they serve as a test as well as a cast.
// Callers that have already switched on the kind use the result without checking it.
const TClasse* TTipo::comoClasse() const { return dynamic_cast<const TClasse*>(this); }
const TEnumeracao* TTipo::comoEnumeracao() const { return dynamic_cast<const TEnumeracao*>(this); }
const TTipoRegistro* TTipo::comoRegistro() const { return dynamic_cast<const TTipoRegistro*>(this); }

// ---------------------------------------------------------------------------

TValor TValor::deObjeto(TObject* objeto)
{
    // Nil has no run-time class to take a type from, so the result is the untyped value.
    // converterPara later turns that into the default of whatever type is wanted. A non-nil object
    // is typed by its own class, not by the class of the pointer.
    if (!objeto) {
        return TValor();
    }
    return TValor(&objeto->getClasse(), objeto);
}

TValor TValor::padrao(const TTipo* tipo)
{
    if (!tipo) {
        return TValor();
    }
    switch (tipo->getKind()) {
    case TTipoKind::Inteiro:
    case TTipoKind::Enumeracao:
    case TTipoKind::Conjunto:
        return TValor(tipo, qint64(0));
    case TTipoKind::Inteiro64:
        // The zero is stored in the form the type's other values use, so a UInt64 holds a quint64
        // from the start.
        return tipo->getNome() == u"UInt64" ? TValor(tipo, quint64(0)) : TValor(tipo, qint64(0));
    case TTipoKind::Flutuante:
        return TValor(tipo, 0.0);
    case TTipoKind::Caractere:
    case TTipoKind::Texto:
        return TValor(tipo, QString());
    case TTipoKind::Classe:
        // The cast picks the constructor for object storage; a bare nullptr would not say which of
        // the pointer forms is meant. The class reference below needs the same.
        return TValor(tipo, static_cast<TObject*>(nullptr));
    case TTipoKind::ReferenciaClasse:
        return TValor(tipo, static_cast<const TClasse*>(nullptr));
    case TTipoKind::Variant:
        return TValor(tipo, QVariant());
    case TTipoKind::Array:
        return TValor(tipo, QVariantList());
    case TTipoKind::Registro:
        return tipo->comoRegistro()->novoValor();
    case TTipoKind::Bytes:
        return TValor(tipo, QByteArray());
    case TTipoKind::Interface:
        // The std::any holds a null TRef instead of being empty, so it already has the content
        // type getInterface looks for. A pointer's default is an empty std::any, which toString
        // shows as "(nil)".
        return TValor(tipo, std::any(TRef<IInterface>()));
    case TTipoKind::Ponteiro:
        return TValor(tipo, std::any());
    }
    return TValor();
}

qint64 TValor::getInt64() const
{
    if (const auto* i = std::get_if<qint64>(&fDados)) return *i;
    // An unsigned value of 2^63 or more wraps: 18446744073709551615 is returned as -1. Use
    // getUInt64 or numero where the full range matters.
    if (const auto* u = std::get_if<quint64>(&fDados)) return qint64(*u);
    return 0;
}

quint64 TValor::getUInt64() const
{
    if (const auto* u = std::get_if<quint64>(&fDados)) return *u;
    if (const auto* i = std::get_if<qint64>(&fDados)) return quint64(*i);
    return 0;
}

// Reads double storage only. A value holding an integer gives 0 here, so numeric conversions go
// through numero, which looks at all three numeric storages.
double TValor::getDouble() const
{
    if (const auto* d = std::get_if<double>(&fDados)) return *d;
    return 0;
}

QString TValor::getTexto() const
{
    if (const auto* s = std::get_if<QString>(&fDados)) return *s;
    return {};
}

TObject* TValor::getObjeto() const
{
    if (const auto* o = std::get_if<TObject*>(&fDados)) return *o;
    return nullptr;
}

const TClasse* TValor::getReferenciaClasse() const
{
    if (const auto* c = std::get_if<const TClasse*>(&fDados)) return *c;
    return nullptr;
}

QVariant TValor::getVariant() const
{
    if (const auto* v = std::get_if<QVariant>(&fDados)) return *v;
    return {};
}

QVariantList TValor::getArray() const
{
    if (const auto* a = std::get_if<QVariantList>(&fDados)) return *a;
    return {};
}

// Records, interfaces and pointers share the std::any storage. The result points into this value:
// it is null for other storage, and stops being valid when the value is destroyed or given other
// data.
const std::any* TValor::getRegistro() const { return std::get_if<std::any>(&fDados); }
std::any* TValor::getRegistro() { return std::get_if<std::any>(&fDados); }

QByteArray TValor::getBytes() const
{
    if (const auto* b = std::get_if<QByteArray>(&fDados)) return *b;
    return {};
}

TRef<IInterface> TValor::getInterface() const
{
    const std::any* a = getRegistro();
    // The pointer form of any_cast returns null instead of throwing when the std::any holds a
    // record or pointer. Returning the TRef by value adds a reference, so the caller keeps the
    // object alive by itself.
    const auto* r = a ? std::any_cast<TRef<IInterface>>(a) : nullptr;
    return r ? *r : TRef<IInterface>();
}

// Works through three stages: same or missing type, conversions chosen by the target's kind, then
// a few cases chosen by the source. A break in the switch means "not settled yet", not failure;
// what no stage accepts reaches the throw at the end.
TValor TValor::converterPara(const TTipo* alvo) const
{
    if (!alvo) {
        throw EConversaoInvalida(QStringLiteral("Conversão de tipo inválida"));
    }
    // Compared by pointer, so only the same description takes this shortcut. Integer to Byte
    // shares the kind but still goes through the range check below.
    if (fTipo == alvo) {
        return *this;
    }
    if (!fTipo) {
        return padrao(alvo);
    }
    const TTipoKind origem = fTipo->getKind();
    const bool origemInteira = origem == TTipoKind::Inteiro || origem == TTipoKind::Inteiro64;
    switch (alvo->getKind()) {
    case TTipoKind::Variant:
        return TValor(alvo, paraVariant(*this));
    case TTipoKind::Inteiro:
    case TTipoKind::Inteiro64:
        if (origemInteira) {
            // Fractional sources never get here: a Double is not converted to an integer, even
            // when it holds a whole number.
            return inteiroNoTipo(alvo, numero(*this));
        }
        break;
    case TTipoKind::Flutuante:
        if (origemInteira || origem == TTipoKind::Flutuante) {
            const double d = double(numero(*this));
            if (alvo->getNome() != u"Currency") {
                return TValor(alvo, d);
            }
            // Currency keeps four decimals, within its range
            if (!(std::fabs(d) <= Currency::MAXIMO)) {
                // NaN ends here too: every comparison with it is false, so the negated form
                // catches it where a plain "greater than" would let it pass.
                throw EConversaoInvalida(QStringLiteral("Conversão de tipo inválida"));
            }
            return TValor(alvo, Currency::deDouble(d).paraDouble());
        }
        break;
    case TTipoKind::Texto:
        if (origem == TTipoKind::Texto || origem == TTipoKind::Caractere) {
            return TValor(alvo, getTexto());
        }
        break;
    case TTipoKind::Classe:
        if (origem == TTipoKind::Classe) {
            TObject* o = getObjeto();
            // The object's run-time class decides, not the type this value carried, so a value
            // typed as an ancestor converts to a descendant when the object really is one. Nil
            // fits every class.
            if (!o || alvo->comoClasse()->isInstancia(o)) {
                return TValor(alvo, o);
            }
        }
        break;
    case TTipoKind::ReferenciaClasse:
        if (origem == TTipoKind::ReferenciaClasse) {
            return TValor(alvo, getReferenciaClasse());
        }
        break;
    case TTipoKind::Interface: {
        // another interface of the same object, or an interfaced object held by
        // reference: the value now holds a counted reference to it
        TRef<IInterface> ref;
        if (origem == TTipoKind::Interface) {
            ref = getInterface();
        } else if (origem == TTipoKind::Classe) {
            ref = TRef<IInterface>(dynamic_cast<IInterface*>(getObjeto()));
            // An object that does not implement IInterface is refused, while a nil object goes on
            // and becomes a null interface reference.
            if (!ref && getObjeto()) {
                break;
            }
        } else {
            break;
        }
        // The static_cast relies on every type of kind Interface having been built as
        // TTipoInterface, as tipoInterface does. The kind was checked by the switch, so no
        // run-time check is repeated.
        if (!ref || static_cast<const TTipoInterface*>(alvo)->implementa(ref.get())) {
            return TValor(alvo, std::any(ref));
        }
        break;
    }
    default:
        break;
    }
    if (alvo->getKind() == TTipoKind::Classe && origem == TTipoKind::Interface) {
        // the object behind an interface, by a plain reference
        TObject* o = dynamic_cast<TObject*>(getInterface().get());
        // The result holds a bare pointer and adds no reference. The temporary TRef is gone by
        // now, so some other reference must keep the object alive while the new value is in use.
        if (!o || alvo->comoClasse()->isInstancia(o)) {
            return TValor(alvo, o);
        }
    }
    // deVariant has no case for bytes, so a byte array held in a variant has to be taken out
    // before the general variant step.
    if (alvo->getKind() == TTipoKind::Bytes && origem == TTipoKind::Variant
        && getVariant().metaType().id() == QMetaType::QByteArray) {
        return TValor(alvo, getVariant().toByteArray());
    }
    if (origem == TTipoKind::Variant) {
        TValor saida;
        if (deVariant(getVariant(), alvo, saida)) {
            return saida;
        }
        // deVariant returns false both for null and for content that does not fit, and only null
        // earns the default. A null variant converted to Integer gives 0, while the text "abc"
        // goes on to the throw. A class target is left out, so null does not become a nil object.
        if (Variantes::isNuloOuVazio(getVariant()) && alvo->getKind() != TTipoKind::Classe) {
            return padrao(alvo);
        }
    }
    throw EConversaoInvalida(QStringLiteral("Conversão de tipo inválida"));
}

QString TValor::toString() const
{
    if (!fTipo) {
        return QStringLiteral("(empty)");
    }
    switch (fTipo->getKind()) {
    case TTipoKind::Inteiro:
    case TTipoKind::Inteiro64:
        // UInt64 is read unsigned so that values from 2^63 upwards do not print as negative.
        return fTipo->getNome() == u"UInt64" ? QString::number(getUInt64()) : QString::number(getInt64());
    case TTipoKind::Flutuante: {
        const double d = getDouble();
        const QString& n = fTipo->getNome();
        if (n == u"TDate") {
            return FormatosBR::data(DataHora::getData(d));
        }
        if (n == u"TTime") {
            return FormatosBR::hora(DataHora::getHora(d));
        }
        if (n == u"TDateTime") {
            const QDateTime dt = DataHora::paraQDateTime(d);
            // A TDateTime at exactly midnight prints as a date alone, so its text cannot be told
            // from that of a TDate.
            return dt.time() == QTime(0, 0) ? FormatosBR::data(dt.date()) : FormatosBR::dataHora(dt);
        }
        return Variantes::textoNumero(d);
    }
    case TTipoKind::Caractere:
    case TTipoKind::Texto:
        return getTexto();
    case TTipoKind::Enumeracao:
        // An ordinal outside the enumeration gives an empty text, not an error.
        return fTipo->comoEnumeracao()->getNome(getInt64());
    case TTipoKind::Classe:
        return getObjeto() ? QStringLiteral("(%1 @ %2)")
                                 .arg(getObjeto()->getClasse().getNome())
                                 .arg(quintptr(getObjeto()), 0, 16)
                           : QStringLiteral("(nil)");
    case TTipoKind::ReferenciaClasse:
        return getReferenciaClasse() ? getReferenciaClasse()->getNome() : QStringLiteral("(nil)");
    case TTipoKind::Variant: {
        const QVariant v = getVariant();
        // Doubles in a variant take the same formatter as the floating types, so a number reads
        // the same whether or not it was wrapped.
        if (v.metaType().id() == QMetaType::Double) {
            return Variantes::textoNumero(v.toDouble());
        }
        return v.toString();
    }
    case TTipoKind::Array:
        return QStringLiteral("(array)");
    case TTipoKind::Registro:
        return QStringLiteral("(%1)").arg(fTipo->getNome());
    case TTipoKind::Bytes:
        return QStringLiteral("(%1 bytes)").arg(getBytes().size());
    case TTipoKind::Interface:
        return getInterface() ? QStringLiteral("(%1)").arg(fTipo->getNome()) : QStringLiteral("(nil)");
    case TTipoKind::Ponteiro: {
        // Only an empty std::any counts as nil here; the pointer inside is not examined.
        const std::any* a = getRegistro();
        return a && a->has_value() ? QStringLiteral("(%1)").arg(fTipo->getNome()) : QStringLiteral("(nil)");
    }
    case TTipoKind::Conjunto:
        return QStringLiteral("(%1)").arg(fTipo->getNome());
    }
    return {};
}

// ---------------------------------------------------------------------------

TValor TCampo::getValor(const TObject* objeto) const
{
    // fLer expects the address that ajustar yields, which can differ from the TObject address when
    // a class has several bases. The const_cast only satisfies ajustar's signature. A field with
    // no owning class has no such address and ends in the error.
    void* p = fClasse ? fClasse->ajustar(const_cast<TObject*>(objeto)) : nullptr;
    if (!p) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    return fLer(p);
}

void TCampo::setValor(TObject* objeto, const TValor& valor) const
{
    void* p = fClasse ? fClasse->ajustar(objeto) : nullptr;
    if (!p) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    fEscrever(p, valor);
}

TValor TCampo::getValor(const TValor& registro) const
{
    const std::any* a = registro.getRegistro();
    // The record must carry this very type description, compared by pointer. Passing the contents
    // of another type to the accessor would have fLer read the wrong memory layout.
    const void* p = (a && fRegistro && registro.getTipo() == fRegistro) ? fRegistro->fAcessoConstante(*a) : nullptr;
    if (!p) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    return fLer(p);
}

void TCampo::setValor(TValor& registro, const TValor& valor) const
{
    std::any* a = registro.getRegistro();
    // The field is changed in place, inside the std::any that registro holds. Copies of the value
    // made earlier keep their old contents, so a record read out of an object has to be written
    // back there for the change to show.
    void* p = (a && fRegistro && registro.getTipo() == fRegistro) ? fRegistro->fAcesso(*a) : nullptr;
    if (!p) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    fEscrever(p, valor);
}

TValor TMetodo::invocar(TObject* objeto, std::span<const TValor> argumentos) const
{
    // Arguments are passed on as received; this level neither converts nor counts them.
    return fInvocar(objeto, argumentos);
}

TObject* TConstrutor::criar(std::span<const TValor> argumentos) const
{
    return fCriar(argumentos);
}

// ---------------------------------------------------------------------------

TClasse::TClasse(QString nomeQualificado, const TClasse* pai, const std::type_info& tipoCpp, Ajuste ajuste)
    : TTipo(std::move(nomeQualificado), TTipoKind::Classe), fPai(pai), fTipoCpp(tipoCpp), fAjuste(ajuste)
{}

// Links each field and method to its class. It has to run once the lists are filled: TCampo
// refuses to read or write an object while its fClasse is null.
void TClasse::fixar()
{
    for (auto& c : fCampos) {
        c.fClasse = this;
    }
    for (auto& m : fMetodos) {
        m.fClasse = this;
    }
}

const TCampo* TClasse::getCampo(const QString& nome) const
{
    // Looks only at this class's own fields and compares with exact case. Ancestors and
    // case-insensitive searches are left to the caller.
    for (const auto& c : fCampos) {
        if (c.getNome() == nome) {
            return &c;
        }
    }
    return nullptr;
}

const TMetodo* TClasse::getMetodo(const QString& nome) const
{
    // With overloads, the first one in the list is returned; its parameters play no part.
    for (const auto& m : fMetodos) {
        if (m.getNome() == nome) {
            return &m;
        }
    }
    return nullptr;
}

bool TClasse::herdaDe(const TClasse* outra) const
{
    // The class counts as inheriting from itself. Classes are compared by pointer, which works
    // because registrar allows a single description per name. A null argument gives false, since
    // the loop stops before comparing null.
    for (const TClasse* c = this; c; c = c->fPai) {
        if (c == outra) {
            return true;
        }
    }
    return false;
}

bool TClasse::isInstancia(const TObject* objeto) const
{
    return objeto && objeto->getClasse().herdaDe(this);
}

TObject* TClasse::novaInstancia() const
{
    // A class without a factory can still be described and searched, just not created. The caller
    // receives a plain pointer and owns the object.
    if (!fFabrica) {
        throw EErro(QStringLiteral("A classe \"%1\" não pode ser instanciada.").arg(getNomeQualificado()));
    }
    return fFabrica();
}

TObject* TClasse::criar(const QString& nomeConstrutor, std::span<const TValor> argumentos) const
{
    for (const auto& c : fConstrutores) {
        // Name and number of arguments decide; their types are not looked at. Of two constructors
        // sharing both, the first in the list is called. Ancestors' constructors are not searched.
        if (c.getNome().compare(nomeConstrutor, Qt::CaseInsensitive) == 0
            && size_t(c.getQuantidadeParametros()) == argumentos.size()) {
            return c.criar(argumentos);
        }
    }
    // A class that lists no parameterless constructor can still be made as "Create", in any case,
    // through its factory. This comes after the loop so that a listed constructor takes
    // precedence.
    if (argumentos.empty() && nomeConstrutor.compare(u"Create", Qt::CaseInsensitive) == 0 && fFabrica) {
        return fFabrica();
    }
    throw EErro(QStringLiteral("Construtor \"%1\" não encontrado na classe \"%2\".")
                    .arg(nomeConstrutor, getNomeQualificado()));
}

// ---------------------------------------------------------------------------

TEnumeracao::TEnumeracao(QString nomeQualificado, QStringList nomes, TAnotacoes anotacoes)
    : TTipo(std::move(nomeQualificado), TTipoKind::Enumeracao), fNomes(std::move(nomes)),
      fAnotacoes(std::move(anotacoes))
{}

QString TEnumeracao::getNome(qint64 ordinal) const
{
    return ordinal >= 0 && ordinal < fNomes.size() ? fNomes.at(ordinal) : QString();
}

int TEnumeracao::getOrdinal(const QString& nome) const
{
    for (int i = 0; i < fNomes.size(); ++i) {
        // Case is ignored, so "TRUE" gives 1 for Boolean. getNome in the other direction returns
        // the name as it was declared.
        if (fNomes.at(i).compare(nome, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

TTipoRegistro::TTipoRegistro(QString nomeQualificado, std::any modelo, Acesso acesso, AcessoConstante acessoConstante)
    : TTipo(std::move(nomeQualificado), TTipoKind::Registro), fModelo(std::move(modelo)), fAcesso(acesso),
      fAcessoConstante(acessoConstante)
{}

const TCampo* TTipoRegistro::getCampo(const QString& nome) const
{
    for (const auto& c : fCampos) {
        // Record fields are matched without regard to case, unlike TClasse::getCampo.
        if (c.getNome().compare(nome, Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

namespace Rtti {

const TAnotacao* buscarAnotacao(const TAnotacoes& anotacoes, const std::type_info& classeAnotacao)
{
    for (const auto& a : anotacoes) {
        // Compares the exact dynamic type, so an annotation of a derived class is not found under
        // its base. The first match wins, and the list keeps ownership of the returned object.
        if (typeid(*a) == classeAnotacao) {
            return a.get();
        }
    }
    return nullptr;
}

bool registrar(const TTipo& tipo)
{
    Indice& i = indice();
    std::unique_lock trava(i.trava);
    const auto existente = i.porNome.constFind(tipo.getNomeQualificado());
    if (existente != i.porNome.cend()) {
        // Registering the same description again is harmless, but a second one under the same name
        // stops the program: look-ups would see one of them while pointer comparisons used the
        // other. The address is kept, so the description must live as long as the index.
        if (existente.value() != &tipo) {
            qFatal("Two types registered under the name %s", qUtf8Printable(tipo.getNomeQualificado()));
        }
        return true;
    }
    i.porNome.insert(tipo.getNomeQualificado(), &tipo);
    if (const TClasse* c = tipo.comoClasse()) {
        i.classes.push_back(c);
    }
    return true;
}

const TTipo* getTipo(const QString& nomeQualificado)
{
    primitivo("Integer");  // the primitives are in the index from the first look-up on
    // The lock is taken only after primitivo, whose first call registers the primitives and needs
    // the same lock exclusively. In the opposite order that first call would block itself.
    Indice& i = indice();
    std::shared_lock trava(i.trava);
    return i.porNome.value(nomeQualificado, nullptr);
}

const TClasse* getClasse(const QString& nomeQualificado)
{
    const TTipo* t = getTipo(nomeQualificado);
    return t ? t->comoClasse() : nullptr;
}

const TClasse* TContexto::getType(const TObject* objeto) const
{
    return objeto ? &objeto->getClasse() : nullptr;
}

std::vector<const TClasse*> listarClasses()
{
    Indice& i = indice();
    std::shared_lock trava(i.trava);
    // Returns a copy, so the caller can go through the list without holding the lock while other
    // threads register classes.
    return i.classes;
}

// Takes the short name, with exact case, and gives null for an unknown one. The index holds the
// qualified form instead: primitivo("Byte") finds the type that getTipo finds as "System.Byte",
// while getTipo("Byte") does not.
const TTipo* primitivo(const char* nome)
{
    static const QHash<QString, const TTipo*> primitivos = [] {
        QHash<QString, const TTipo*> p;
        auto add = [&p](const char* curto, TTipoKind kind) {
            const QString n = QString::fromLatin1(curto);
            p.insert(n, new TTipo(QStringLiteral("System.") + n, kind));
        };
        for (const char* n : {"Integer", "SmallInt", "ShortInt", "Byte", "Word", "Cardinal"}) {
            add(n, TTipoKind::Inteiro);
        }
        add("Int64", TTipoKind::Inteiro64);
        add("UInt64", TTipoKind::Inteiro64);
        for (const char* n : {"Double", "Single", "Extended", "Real", "Currency", "TDateTime", "TDate", "TTime"}) {
            add(n, TTipoKind::Flutuante);
        }
        add("Char", TTipoKind::Caractere);
        add("string", TTipoKind::Texto);
        add("Variant", TTipoKind::Variant);
        add("TClass", TTipoKind::ReferenciaClasse);
        p.insert(QStringLiteral("TBytes"), new TTipo(QStringLiteral("System.SysUtils.TBytes"), TTipoKind::Bytes));
        p.insert(QStringLiteral("ArrayVariant"), new TTipo(QStringLiteral("UUtil.ArrayVariant"), TTipoKind::Array));
        // Boolean is an enumeration with False at 0 and True at 1. Code that needs a real bool
        // therefore has to test for the name within the enumeration kind.
        p.insert(QStringLiteral("Boolean"),
                 new TEnumeracao(QStringLiteral("System.Boolean"), {QStringLiteral("False"), QStringLiteral("True")}, {}));
        // Happens inside the initialiser, so it is done once. Nothing called from here may come
        // back to primitivo or getTipo, because the static is not finished yet.
        for (const TTipo* t : p) {
            registrar(*t);
        }
        return p;
    }();
    return primitivos.value(QString::fromLatin1(nome), nullptr);
}

namespace detalhe {

bool registrarClasse(const TClasse& classe)
{
    return registrar(classe);
}

TEnumeracao* novaEnumeracao(const QString& nomeQualificado, QStringList nomes, TAnotacoes anotacoes)
{
    // The result is not in the index yet; the caller has to register it for look-ups by name to
    // find it.
    return new TEnumeracao(nomeQualificado, std::move(nomes), std::move(anotacoes));
}

const TTipo* tipoInterface(const std::type_info& interface, bool (*implementa)(IInterface*))
{
    // Capturing by reference is fine because the lambda runs, if at all, before this call returns.
    // The implementa of the first call is kept, and later calls for the same C++ type get that
    // same description. These types are not added to the name index.
    return tipoPorTipoCpp(interface, [&]() -> TTipo* { return new TTipoInterface(nomeCpp(interface), implementa); });
}

const TTipo* tipoPonteiro(const std::type_info& tipoCpp)
{
    return tipoPorTipoCpp(tipoCpp, [&]() -> TTipo* { return new TTipo(nomeCpp(tipoCpp), TTipoKind::Ponteiro); });
}

TClasse* novaClasseLista(const QString& nomeElemento, const std::type_info& tipoCpp, void* (*ajuste)(TObject*),
                         TObject* (*fabrica)())
{
    // With "TConexao" as the element the short name becomes "TList<TConexao>".
    return novaClasseGenerica(QStringLiteral("System.Generics.Collections.TList<%1>").arg(nomeElemento), tipoCpp,
                              ajuste, fabrica);
}

TClasse* novaClasseGenerica(const QString& nomeQualificado, const std::type_info& tipoCpp,
                            void* (*ajuste)(TObject*), TObject* (*fabrica)())
{
    auto* c = new TClasse(nomeQualificado, &TObject::classeEstatica(), tipoCpp, ajuste);
    // The factory and the links are set before registrar, because from then on another thread can
    // find the class by name and use it. A repeated call for one name would build a second
    // description, which registrar treats as fatal, so callers must keep the result.
    c->fFabrica = fabrica;
    c->fixar();
    registrar(*c);
    return c;
}

void verificarArgumentos(const QString& nome, size_t esperado, size_t recebido)
{
    // Requires an exact match, so surplus arguments are refused as well as missing ones. std::span
    // does not check its index, so a short list has to be stopped before its elements are read.
    if (esperado != recebido) {
        throw EErro(QStringLiteral("Quantidade de parâmetros inválida para \"%1\": esperados %2, informados %3.")
                        .arg(nome)
                        .arg(esperado)
                        .arg(recebido));
    }
}

}  // namespace detalhe

}  // namespace Rtti
