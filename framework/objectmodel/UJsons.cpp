/*
 * Turns typed run-time values into JSON text and back, driven by the Rtti description of each
 * type. serialize hands the value to a TEscritor, whose escrever and json call each other down the
 * graph; a part that fails is logged and left out, and the rest is still written. deserialize
 * parses the text, then a TLeitor walks the tree with the expected type at hand and creates the
 * objects; there a failure frees them and is raised to the caller. A text should be read with the
 * same useGennericConverter it was written with, because that flag decides whether type names
 * travel in it.
 */
#include "UJsons.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>

#include "UAnalisadorObjeto.h"
#include "UColecoes.h"
#include "UConjunto.h"
#include "UConversoes.h"
#include "UDicionario.h"
#include "UExcecoes.h"
#include "ULog.h"
#include "UTipos.h"

namespace Jsons {

namespace {

using Json = nlohmann::ordered_json;

const QString LOG_CONVERSOR = QStringLiteral("Json Converter");
const QString LOG_TOKENS = QStringLiteral("JsonLog");
// The reader looks for this name in the first member alone, so the writer puts it in before the
// others; ordered_json keeps that order in both directions.
const std::string MEMBRO_TIPO = "__Type";
const std::string MEMBRO_VALOR = "value";
const std::string MEMBRO_ITENS = "itens";
// Nesting deeper than this is refused while reading (a hostile text must not
// exhaust the stack), and never written: what is written can be read back.
constexpr int PROFUNDIDADE_MAXIMA = 64;

EErro profundidadeExcedida()
{
    return EErro(QStringLiteral("Profundidade máxima de %1 níveis excedida.").arg(PROFUNDIDADE_MAXIMA));
}

std::string u8(const QString& texto)
{
    const QByteArray b = texto.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString q(const std::string& texto)
{
    return QString::fromUtf8(texto.data(), qsizetype(texto.size()));
}

bool isTipoData(const TTipo* t)
{
    const QString& n = t->getNome();
    return n == u"TDate" || n == u"TDateTime" || n == u"TTime";
}

QString textoData(double valor)
{
    // No zone is written, and milliseconds are the finest part kept. A plain date goes out at
    // midnight, ending in T00:00:00.000.
    return DataHora::paraQDateTime(valor).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The date and time as written: a zone in the text is dropped, so that the
// reading never passes through the machine's zone (a date written at a zone's
// midnight stays that date).
double lerData(const QString& texto)
{
    // A text that names a zone gives a time specification other than LocalTime; its date and clock
    // time are encoded as they stand, without shifting.
    QDateTime dt = DataHora::deIso8601(texto);
    if (dt.isValid() && dt.timeSpec() != Qt::LocalTime) {
        return DataHora::codificar(dt);
    }
    // Without a zone, Qt would take the text as local time. The added "Z" makes it UTC, so the
    // clock time cannot fall into a daylight-saving gap of the machine's zone.
    dt = DataHora::deIso8601(texto + QLatin1Char('Z'));
    if (!dt.isValid()) {
        // Last attempt, for a text that holds a date but no time; what fails here too is refused.
        const QDate d = QDate::fromString(texto, Qt::ISODate);
        if (!d.isValid()) {
            throw EErro(QStringLiteral("\"%1\" não é uma data válida.").arg(texto));
        }
        return DataHora::codificar(d);
    }
    return DataHora::codificar(dt);
}

// The fields of a class, its ancestors' first, each class's in declaration
// order; a name a descendant declares again keeps its place with the
// descendant's field.
std::vector<const TCampo*> camposDe(const TClasse* classe)
{
    std::vector<const TClasse*> cadeia;
    for (const TClasse* c = classe; c; c = c->getPai()) {
        cadeia.insert(cadeia.begin(), c);
    }
    std::vector<const TCampo*> campos;
    for (const TClasse* c : cadeia) {
        for (const TCampo& campo : c->getCampos()) {
            // An ancestor with A and B and a descendant with B and C give A, the descendant's B,
            // C. One member name thus stands for one field in both directions, and the ancestor's
            // hidden B is neither written nor read.
            auto igual = std::find_if(campos.begin(), campos.end(),
                                      [&](const TCampo* outro) { return outro->getNome() == campo.getNome(); });
            if (igual != campos.end()) {
                *igual = &campo;
            } else {
                campos.push_back(&campo);
            }
        }
    }
    return campos;
}

const TCampo* campoDe(const std::vector<const TCampo*>& campos, const QString& nome)
{
    // The comparison is case-sensitive; null tells the caller to skip the member.
    for (const TCampo* c : campos) {
        if (c->getNome() == nome) {
            return c;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Writing

class TEscritor {
public:
    explicit TEscritor(bool generico) : fGenerico(generico) {}

    // The JSON of the value; none when it could not be written (logged).
    std::optional<Json> escrever(const TValor& valor)
    {
        // Filled in by json with the name of what it reached, for the log; kinds that set nothing,
        // such as a number, leave it at this text.
        QString nota = QStringLiteral("indefinido");
        try {
            // Inside the try, so that a value too deep is refused here and costs its holder just
            // that member or item.
            const TNivel nivel(fProfundidade);
            return json(valor, nota);
        } catch (const std::exception& e) {
            Sistema::salvarLog(LOG_CONVERSOR, QStringLiteral("Erro ao escrever ") + nota + QLatin1Char('\r')
                                                  + QString::fromUtf8(e.what()));
            // The holder leaves the member out, or its list becomes one item shorter; at the top,
            // serialize answers "null".
            return std::nullopt;
        }
    }

private:
    // One level deeper for the values written meanwhile, counted as the reader counts
    // them (each member, item or entry one level below its holder); a value deeper
    // than the reader takes is refused.
    class TNivel {
    public:
        explicit TNivel(int& profundidade) : fProfundidade(profundidade)
        {
            // The root is checked at 0 and values at level 64 pass; level 65 is refused, as in
            // TLeitor::ler. The throw comes before the increment because a constructor that throws
            // gets no destructor call to undo it.
            if (fProfundidade > PROFUNDIDADE_MAXIMA) {
                throw profundidadeExcedida();
            }
            ++fProfundidade;
        }
        ~TNivel() { --fProfundidade; }
        TNivel(const TNivel&) = delete;
        TNivel& operator=(const TNivel&) = delete;

    private:
        int& fProfundidade;
    };

    // A text as UTF-8. A lone surrogate has no UTF-8 form and goes out as "?": the
    // change is logged, naming the member being written.
    std::string texto(const QString& valor) const
    {
        if (!valor.isValidUtf16()) {
            Sistema::salvarLog(LOG_CONVERSOR, QStringLiteral("Texto de %1 com caractere inválido (substituto UTF-16 "
                                                             "sem par), escrito como \"?\".")
                                                  .arg(fMembro.isEmpty() ? QStringLiteral("indefinido") : fMembro));
        }
        return u8(valor);
    }

    Json json(const TValor& valor, QString& nota)
    {
        const TTipo* tipo = valor.getTipo();
        // A value without a type, such as the one deserialize gives for an empty text, becomes
        // JSON null.
        if (!tipo) {
            return nullptr;
        }
        switch (tipo->getKind()) {
        case TTipoKind::Classe:
            return objeto(valor.getObjeto(), nota);
        case TTipoKind::Interface:
            // An interface reference is written as the object behind it. An empty reference, or
            // one whose object is not a TObject, reaches objeto as null and becomes JSON null.
            return objeto(dynamic_cast<TObject*>(valor.getInterface().get()), nota);
        case TTipoKind::Registro: {
            nota = tipo->getNome();
            Json o = Json::object();
            if (fGenerico) {
                o[MEMBRO_TIPO] = u8(tipo->getNomeQualificado());
            }
            for (const TCampo& campo : tipo->comoRegistro()->getCampos()) {
                fMembro = campo.getNome();
                // Fields go through escrever one by one, so a field that fails is missing from the
                // record while its siblings stay.
                if (auto j = escrever(campo.getValor(valor))) {
                    o[u8(campo.getNome())] = std::move(*j);
                }
            }
            return o;
        }
        case TTipoKind::Conjunto: {
            nota = tipo->getNome();
            Json nomes = Json::array();
            // The value of a set is a bit mask, one bit per element ordinal; bitsConjunto in the
            // reader builds it again from the names.
            for (const QString& n :
                 static_cast<const TTipoConjunto*>(tipo)->getNomes(quint64(valor.getInt64()))) {
                nomes.push_back(u8(n));
            }
            if (!fGenerico) {
                return nomes;
            }
            Json o = Json::object();
            o[MEMBRO_TIPO] = u8(tipo->getNomeQualificado());
            o[MEMBRO_VALOR] = std::move(nomes);
            return o;
        }
        case TTipoKind::Variant:
            nota = QStringLiteral("variant");
            return variante(valor.getVariant());
        case TTipoKind::Array: {
            nota = QStringLiteral("array");
            Json a = Json::array();
            // An element that fails is dropped, and those after it move up a place.
            for (const QVariant& v : valor.getArray()) {
                if (auto j = escrever(TValor::de(v))) {
                    a.push_back(std::move(*j));
                }
            }
            return a;
        }
        case TTipoKind::Inteiro:
            return valor.getInt64();
        case TTipoKind::Inteiro64:
            // Values above 9223372036854775807 do not fit the signed read used for the other
            // 64-bit integers.
            if (tipo->getNome() == u"UInt64") {
                return valor.getUInt64();
            }
            return valor.getInt64();
        case TTipoKind::Flutuante:
            // Dates share the floating-point kind; the type's name tells them apart, and they go
            // out as text.
            if (isTipoData(tipo)) {
                return u8(textoData(valor.getDouble()));
            }
            return numero(valor.getDouble());
        case TTipoKind::Caractere:
        case TTipoKind::Texto:
            return texto(valor.getTexto());
        case TTipoKind::Enumeracao: {
            // Boolean is an enumeration in Rtti; JSON's own true and false are used in place of
            // its element names.
            if (tipo->getNome() == u"Boolean") {
                return valor.getInt64() != 0;
            }
            const QString nome = tipo->comoEnumeracao()->getNome(valor.getInt64());
            // An ordinal with no element name goes out as a number, so that the value is not lost.
            if (nome.isEmpty()) {
                return valor.getInt64();
            }
            return u8(nome);
        }
        case TTipoKind::Bytes:
            return u8(QString::fromLatin1(valor.getBytes().toBase64()));
        case TTipoKind::ReferenciaClasse: {
            const TClasse* c = valor.getReferenciaClasse();
            return c ? Json(u8(c->getNomeQualificado())) : Json(nullptr);
        }
        // An address means nothing outside the process, so pointers leave the switch for the error
        // below and their member is left out.
        case TTipoKind::Ponteiro:
            break;
        }
        throw EErro(QStringLiteral("Tipo não suportado: ") + tipo->getNomeQualificado());
    }

    static Json numero(double d)
    {
        // JSON has no form for infinity or NaN, and the library would silently write null; raising
        // makes the loss visible in the log.
        if (!std::isfinite(d)) {
            throw EErro(QStringLiteral("Número inválido para JSON: ") + QString::number(d));
        }
        return d;
    }

    Json objeto(TObject* objeto, QString& nota)
    {
        if (!objeto) {
            return nullptr;
        }
        const TClasse& classe = objeto->getClasse();
        nota = classe.getNome();
        // fCaminho holds the objects between the root and here, not those already finished. An
        // object shared by two fields is thus written twice, while a loop is refused: with A
        // holding B and B pointing back to A, B is written without that member.
        if (fCaminho.count(objeto)) {
            throw EErro(QStringLiteral("Referência circular a um objeto ") + classe.getNomeQualificado());
        }
        fCaminho.insert(objeto);
        // Takes the object off the path on each way out, exceptions included. It is set up after
        // the circular test, so refusing a repeated object does not remove the entry of the one
        // still being written.
        struct TSaida {
            std::set<const TObject*>& c;
            const TObject* o;
            ~TSaida() { c.erase(o); }
        } saida{fCaminho, objeto};

        // Lists and maps are recognised before the fields are walked: what they hold goes out as
        // items, and the fields of their class do not.
        if (auto* lista = dynamic_cast<TListaGenerica*>(objeto)) {
            Json itens = Json::array();
            for (int i = 0; i < lista->quantidade(); ++i) {
                if (auto j = escrever(lista->getItem(i))) {
                    itens.push_back(std::move(*j));
                }
            }
            if (!fGenerico) {
                return itens;
            }
            Json o = Json::object();
            o[MEMBRO_TIPO] = u8(classe.getNomeQualificado());
            o[MEMBRO_ITENS] = std::move(itens);
            return o;
        }
        if (const auto* mapa = dynamic_cast<const TMapaGenerico*>(objeto)) {
            Json entradas = mapaJson(*mapa);
            if (!fGenerico) {
                return entradas;
            }
            Json o = Json::object();
            o[MEMBRO_TIPO] = u8(classe.getNomeQualificado());
            o[MEMBRO_ITENS] = std::move(entradas);
            return o;
        }
        Json o = Json::object();
        if (fGenerico) {
            o[MEMBRO_TIPO] = u8(classe.getNomeQualificado());
        }
        for (const TCampo* campo : camposDe(&classe)) {
            fMembro = campo->getNome();
            if (auto j = escrever(campo->getValor(objeto))) {
                o[u8(campo->getNome())] = std::move(*j);
            }
        }
        return o;
    }

    // A map as one JSON object: a member per entry, named by the key's text. A
    // key type with no text (objects, records) fails the whole map; a value that
    // cannot be written leaves its entry out.
    Json mapaJson(const TMapaGenerico& mapa)
    {
        // Both vectors come in key order, so the same index pairs a key with its value.
        const std::vector<TValor> chaves = mapa.getChaves();
        const std::vector<TValor> valores = mapa.getValores();
        Json entradas = Json::object();
        for (size_t i = 0; i < chaves.size(); ++i) {
            QString nota;
            // Called directly and not through escrever, so that a failing key is not swallowed but
            // ends the whole map.
            const Json chave = json(chaves[i], nota);
            std::string nome;
            if (chave.is_string()) {
                nome = chave.get<std::string>();
            } else if (chave.is_number() || chave.is_boolean()) {
                // The JSON text of the number becomes the name, 7 as "7"; valorChave parses it
                // again when reading.
                nome = chave.dump();
            } else {
                throw EErro(QStringLiteral("Tipo não suportado como chave de mapa: ")
                            + mapa.getTipoChave()->getNomeQualificado());
            }
            if (auto j = escrever(valores[i])) {
                entradas[nome] = std::move(*j);
            }
        }
        return entradas;
    }

    Json variante(const QVariant& v)
    {
        if (Variantes::isNuloOuVazio(v)) {
            return nullptr;
        }
        // Currency and dates are tested before the switch, because its cases do not cover them and
        // they would go out as the text of toString.
        if (Variantes::isCurrency(v)) {
            return numero(v.value<Currency>().paraDouble());
        }
        if (Variantes::isData(v)) {
            return u8(textoData(Variantes::getData(v)));
        }
        // Signed types are widened to a signed 64-bit number and unsigned ones to an unsigned, so
        // that neither range is cut.
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return qint64(v.toLongLong());
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return quint64(v.toULongLong());
        case QMetaType::Float:
        case QMetaType::Double:
            return numero(v.toDouble());
        case QMetaType::QVariantList: {
            Json a = Json::array();
            for (const QVariant& e : v.toList()) {
                // These elements do not pass through escrever, so their level is counted here. A
                // failure in one of them leaves the loop and costs the whole variant, unlike a
                // failing item of a list.
                const TNivel nivel(fProfundidade);
                a.push_back(variante(e));
            }
            return a;
        }
        default:
            return texto(v.toString());
        }
    }

    // Generic form: "__Type" is added, the names of a set move into "value", and the contents of
    // lists and maps into "itens".
    bool fGenerico;
    // the objects being written, to refuse a graph that refers back to itself
    std::set<const TObject*> fCaminho;
    // The level of the value about to be written; TNivel alone changes it.
    int fProfundidade = 0;
    QString fMembro;  // the member whose value is being written
};

// ---------------------------------------------------------------------------
// Reading

class TLeitor {
public:
    TLeitor(bool generico, bool rastrear) : fGenerico(generico), fRastrear(rastrear) {}

    // Frees what was made when reading failed: the objects not yet handed to
    // another one, a list with its items (an object handed over goes with its
    // holder, as the holder's class decides). Interfaced objects still
    // referenced are left to their references.
    void descartar()
    {
        // Passed on newest first. fSoltos is emptied beforehand, so a second call would find
        // nothing to free.
        std::vector<TObject*> soltos(fSoltos.rbegin(), fSoltos.rend());
        fSoltos.clear();
        Objetos::destruir(soltos, true);
    }

    // The last member name reached, for the log in deserialize; empty when the failure comes
    // before a member was read, as with invalid JSON.
    const QString& getMembro() const { return fMembro; }

    // A nested call gets the type its holder declares for the value and a depth one greater. With
    // a null type a scalar keeps the type JSON gives it. Depth counts from 0, so level 64 is read
    // and level 65 raises.
    TValor ler(const Json& j, const TTipo* esperado, int profundidade = 0)
    {
        if (profundidade > PROFUNDIDADE_MAXIMA) {
            throw profundidadeExcedida();
        }
        switch (j.type()) {
        case Json::value_t::object:
            return objeto(j, esperado, profundidade);
        case Json::value_t::array:
            return array(j, esperado, profundidade);
        case Json::value_t::string: {
            const QString s = q(j.get_ref<const std::string&>());
            rastrear(QLatin1Char('"') + s + QLatin1Char('"'));
            return texto(s, esperado);
        }
        case Json::value_t::number_integer:
            rastrear(QString::number(j.get<qint64>()));
            return converter(TValor::de(j.get<qint64>()), esperado);
        case Json::value_t::number_unsigned: {
            const quint64 n = j.get<quint64>();
            rastrear(QString::number(n));
            // The parser gives non-negative integers as unsigned. Those that fit are turned to
            // signed, so 5 and -5 are converted from the same type; 9223372036854775808 and above
            // stay unsigned.
            return converter(n <= quint64(std::numeric_limits<qint64>::max()) ? TValor::de(qint64(n)) : TValor::de(n),
                             esperado);
        }
        case Json::value_t::number_float:
            // Seventeen significant digits tell two different doubles apart, so the trace shows
            // the value really held: 0.1 appears as 0.10000000000000001.
            rastrear(QString::number(j.get<double>(), 'g', 17));
            return converter(TValor::de(j.get<double>()), esperado);
        case Json::value_t::boolean:
            rastrear(j.get<bool>() ? QStringLiteral("true") : QStringLiteral("false"));
            return converter(TValor::de(j.get<bool>()), esperado);
        case Json::value_t::null:
            rastrear(QStringLiteral("null"));
            return nulo(esperado);
        default:
            rastrear(QStringLiteral("<TOKEN:%1>").arg(int(j.type())));
            throw EErro(QStringLiteral("Token não suportado: %1").arg(int(j.type())));
        }
    }

private:
    void rastrear(const QString& texto, Sistema::TTipoDeslocamento tipo = Sistema::tdDetectar)
    {
        if (fRastrear) {
            Sistema::salvarLog(LOG_TOKENS, texto, tipo);
        }
    }

    // Objects made here are recorded so a failure frees them.
    TObject* novo(const TClasse* classe)
    {
        if (!classe->temNovaInstancia()) {
            throw EErro(QStringLiteral("Tipo não suportado: ") + classe->getNomeQualificado());
        }
        TObject* o = classe->novaInstancia();
        fSoltos.push_back(o);
        return o;
    }

    // The object of a value now belongs to the one it was handed to.
    void entregue(const TValor& valor)
    {
        // To be called once the hand-over has succeeded. Called earlier, a failing setValor or
        // inserirItem would leave the object without an owner; not called at all, descartar would
        // free an object that its holder has too. Values that hold no object need nothing here.
        if (TObject* o = valor.getObjeto()) {
            fSoltos.erase(std::remove(fSoltos.begin(), fSoltos.end(), o), fSoltos.end());
        }
    }

    // The type a "__Type" names: only what the registry knows, and only what
    // fits where the value goes.
    const TTipo* tipoNomeado(const QString& nome, const TTipo* esperado)
    {
        const TTipo* tipo = Rtti::getTipo(nome);
        if (!tipo) {
            throw EErro(QStringLiteral("Tipo %1 não encontrado via RTTI").arg(nome));
        }
        const TTipoKind kind = tipo->getKind();
        if (kind != TTipoKind::Classe && kind != TTipoKind::Registro && kind != TTipoKind::Conjunto) {
            throw EErro(QStringLiteral("Tipo não suportado: ") + nome);
        }
        if (esperado && esperado->getKind() != TTipoKind::Variant) {
            bool cabe = false;
            if (kind == TTipoKind::Classe && esperado->getKind() == TTipoKind::Classe) {
                // A descendant fits where its ancestor is declared; the other way round is
                // refused.
                cabe = tipo->comoClasse()->herdaDe(esperado->comoClasse());
            } else if (kind == TTipoKind::Classe && esperado->getKind() == TTipoKind::Interface) {
                cabe = true;  // checked when the reference is taken
            } else {
                // Records and sets have no descendants to accept, so the type must be the very
                // same.
                cabe = tipo == esperado;
            }
            if (!cabe) {
                throw EErro(QStringLiteral("Tipo não suportado: ") + nome);
            }
        }
        return tipo;
    }

    TValor objeto(const Json& j, const TTipo* esperado, int profundidade)
    {
        rastrear(QStringLiteral("{"), Sistema::tdDireita);
        auto membro = j.begin();
        const TTipo* tipo = esperado;
        // The name counts in the first place alone. Further down, or in the plain form, it is
        // treated as an ordinary member; a plain map would take it as an entry.
        if (fGenerico && membro != j.end() && membro.key() == MEMBRO_TIPO) {
            rastrear(QStringLiteral("\"__Type\":"));
            if (!membro.value().is_string()) {
                throw EErro(QStringLiteral("Tipo não suportado: ") + q(membro.value().dump()));
            }
            const QString nome = q(membro.value().get_ref<const std::string&>());
            rastrear(QLatin1Char('"') + nome + QLatin1Char('"'));
            tipo = tipoNomeado(nome, esperado);
            ++membro;
        }
        if (!tipo || tipo->getKind() == TTipoKind::Variant) {
            throw EErro(QStringLiteral("Tipo não suportado: objeto sem \"__Type\""));
        }
        TValor resultado;
        switch (tipo->getKind()) {
        case TTipoKind::Conjunto: {
            // Stays 0, the empty set, when the object has no "value" member.
            qint64 bits = 0;
            for (; membro != j.end(); ++membro) {
                fMembro = q(membro.key());
                rastrear(QLatin1Char('"') + fMembro + QStringLiteral("\":"));
                if (membro.key() != MEMBRO_VALOR) {
                    continue;
                }
                if (!membro.value().is_array()) {
                    throw EErro(QStringLiteral("Esperado StartArray para o set"));
                }
                bits = bitsConjunto(membro.value(), static_cast<const TTipoConjunto*>(tipo));
            }
            resultado = TValor(tipo, bits);
            break;
        }
        case TTipoKind::Classe:
        case TTipoKind::Interface: {
            // The class comes from "__Type" or from the declared type; where neither gives one,
            // there is nothing to create.
            const TClasse* classe = tipo->comoClasse();
            if (!classe) {
                throw EErro(QStringLiteral("Tipo não suportado: ") + tipo->getNomeQualificado());
            }
            TObject* o = novo(classe);
            if (auto* mapa = dynamic_cast<TMapaGenerico*>(o)) {
                // the plain form is the entries themselves; the generic one holds them in "itens"
                if (!fGenerico) {
                    lerEntradas(*mapa, membro, j.end(), profundidade);
                }
                // lerEntradas works on a copy of membro, so in the plain form membro still stands
                // at the first entry; the fGenerico test keeps this loop from walking the entries
                // again.
                for (; fGenerico && membro != j.end(); ++membro) {
                    fMembro = q(membro.key());
                    rastrear(QLatin1Char('"') + fMembro + QStringLiteral("\":"));
                    if (membro.key() != MEMBRO_ITENS) {
                        continue;
                    }
                    if (!membro.value().is_object()) {
                        throw EErro(QStringLiteral("Esperado StartObject para o mapa"));
                    }
                    rastrear(QStringLiteral("{"), Sistema::tdDireita);
                    // The "itens" wrapper is not counted as a level, which matches the writer: in
                    // both, an entry lies one level below its map.
                    lerEntradas(*mapa, membro.value().begin(), membro.value().end(), profundidade);
                    rastrear(QStringLiteral("}"), Sistema::tdEsquerda);
                }
                resultado = TValor::deObjeto(o);
                break;
            }
            // Taken from the created object's own class, so that the fields of a descendant named
            // by "__Type" are found.
            const auto campos = camposDe(&o->getClasse());
            for (; membro != j.end(); ++membro) {
                fMembro = q(membro.key());
                rastrear(QLatin1Char('"') + fMembro + QStringLiteral("\":"));
                // In the object form a list keeps its items in this member; its other members go
                // on to the fields of the class.
                if (auto* lista = dynamic_cast<TListaGenerica*>(o); lista && membro.key() == MEMBRO_ITENS) {
                    lerItens(*lista, membro.value(), profundidade);
                    continue;
                }
                const TCampo* campo = campoDe(campos, fMembro);
                // An unknown member is skipped without a look inside, so what it holds cannot fail
                // the reading, however deep or unsupported.
                if (!campo) {
                    continue;  // a member the class does not have
                }
                const TValor v = ler(membro.value(), campo->getTipo(), profundidade + 1);
                campo->setValor(o, v);
                entregue(v);
            }
            resultado = TValor::deObjeto(o);
            break;
        }
        case TTipoKind::Registro: {
            // Fields with no member in the text stay as novoValor made them.
            resultado = tipo->comoRegistro()->novoValor();
            for (; membro != j.end(); ++membro) {
                fMembro = q(membro.key());
                rastrear(QLatin1Char('"') + fMembro + QStringLiteral("\":"));
                const TCampo* campo = tipo->comoRegistro()->getCampo(fMembro);
                if (!campo) {
                    continue;
                }
                const TValor v = ler(membro.value(), campo->getTipo(), profundidade + 1);
                campo->setValor(resultado, v);
                entregue(v);
            }
            break;
        }
        default:
            throw EErro(QStringLiteral("Tipo não suportado: ") + tipo->getNomeQualificado());
        }
        rastrear(QStringLiteral("}"), Sistema::tdEsquerda);
        return resultado;
    }

    void lerItens(TListaGenerica& lista, const Json& itens, int profundidade)
    {
        if (!itens.is_array()) {
            throw EErro(QStringLiteral("Esperado StartArray para a lista"));
        }
        rastrear(QStringLiteral("["), Sistema::tdDireita);
        // Starts from empty, whatever the new instance put into the list.
        lista.limpar();
        for (const Json& item : itens) {
            const TValor v = ler(item, lista.getTipoElemento(), profundidade + 1);
            lista.inserirItem(lista.quantidade(), v);
            entregue(v);
        }
        rastrear(QStringLiteral("]"), Sistema::tdEsquerda);
    }

    // A member name as a key of the type: numbers as the JSON numbers they were
    // written as, every other type as a text value of that type.
    TValor valorChave(const QString& nome, const TTipo* tipo)
    {
        const TTipoKind kind = tipo ? tipo->getKind() : TTipoKind::Texto;
        // Dates are left out because the writer gives them as text. For a numeric key type the
        // name "7" becomes the number 7; for a text key type it stays the text "7".
        if (kind == TTipoKind::Inteiro || kind == TTipoKind::Inteiro64
            || (kind == TTipoKind::Flutuante && !isTipoData(tipo))) {
            // The last argument turns parse exceptions off: a name that is not JSON gives a
            // discarded value, is_number answers false, and the name is tried as text below.
            const Json numero = Json::parse(u8(nome), nullptr, false);
            if (numero.is_number()) {
                return ler(numero, tipo);
            }
        }
        return texto(nome, tipo);
    }

    // Each member an entry: its name read as the key's type, its value as the value's type.
    void lerEntradas(TMapaGenerico& mapa, Json::const_iterator membro, Json::const_iterator fim, int profundidade)
    {
        mapa.limpar();
        for (; membro != fim; ++membro) {
            fMembro = q(membro.key());
            rastrear(QLatin1Char('"') + fMembro + QStringLiteral("\":"));
            const TValor chave = valorChave(fMembro, mapa.getTipoChave());
            const TValor v = ler(membro.value(), mapa.getTipoValor(), profundidade + 1);
            mapa.adicionarItem(chave, v);
            entregue(v);
        }
    }

    qint64 bitsConjunto(const Json& nomes, const TTipoConjunto* tipo)
    {
        rastrear(QStringLiteral("["), Sistema::tdDireita);
        quint64 bits = 0;
        for (const Json& n : nomes) {
            if (!n.is_string()) {
                rastrear(q(n.dump()));
                continue;
            }
            const QString nome = q(n.get_ref<const std::string&>());
            rastrear(QLatin1Char('"') + nome + QLatin1Char('"'));
            const int ordinal = tipo->getBase().getOrdinal(nome);
            if (ordinal >= 0) {
                // The 1 is widened before the shift, since a 32-bit int cannot be shifted by 32
                // places or more. Ordinals 0 and 2 add 1 and 4, giving bits 5.
                bits |= quint64(1) << ordinal;  // other names are skipped
            }
        }
        rastrear(QStringLiteral("]"), Sistema::tdEsquerda);
        return qint64(bits);
    }

    TValor array(const Json& j, const TTipo* esperado, int profundidade)
    {
        const TTipoKind kind = esperado ? esperado->getKind() : TTipoKind::Array;
        if (kind == TTipoKind::Conjunto) {
            return TValor(esperado, bitsConjunto(j, static_cast<const TTipoConjunto*>(esperado)));
        }
        if (kind == TTipoKind::Classe) {
            const TClasse* classe = esperado->comoClasse();
            // A bare array is accepted for a list in the generic form too. Classes that are not
            // lists are refused before an object is made.
            if (!Tipos::isLista(classe)) {
                throw EErro(QStringLiteral("Tipo não suportado: ") + classe->getNomeQualificado());
            }
            TObject* o = novo(classe);
            auto* lista = dynamic_cast<TListaGenerica*>(o);
            // The object just made is already in fSoltos, so this error does not lose it.
            if (!lista) {
                throw EErro(QStringLiteral("Tipo não suportado: ") + classe->getNomeQualificado());
            }
            lerItens(*lista, j, profundidade);
            return TValor::deObjeto(o);
        }
        // an array of run-time values: numbers, texts, Booleans, nulls as they are
        rastrear(QStringLiteral("["), Sistema::tdDireita);
        QVariantList itens;
        for (const Json& item : j) {
            // Elements are read as Variants. In the plain form an object among them ends the
            // reading, since a Variant names no class to create.
            itens << ler(item, Rtti::primitivo("Variant"), profundidade + 1).getVariant();
        }
        rastrear(QStringLiteral("]"), Sistema::tdEsquerda);
        return converter(TValor::de(itens), esperado);
    }

    TValor texto(const QString& s, const TTipo* esperado)
    {
        if (!esperado) {
            return TValor::de(s);
        }
        switch (esperado->getKind()) {
        case TTipoKind::Flutuante:
            if (isTipoData(esperado)) {
                // a TDate keeps the date alone, a TTime the time of day alone
                const double valor = lerData(s);
                if (esperado->getNome() == u"TDate") {
                    return TValor(esperado, TDate(DataHora::getData(valor)).valor);
                }
                if (esperado->getNome() == u"TTime") {
                    return TValor(esperado, TTime(DataHora::getHora(valor)).valor);
                }
                return TValor(esperado, valor);
            }
            break;
        case TTipoKind::Enumeracao: {
            // A set skips names it does not know, but a single enumeration would be left without a
            // value, so an unknown name raises.
            const int ordinal = esperado->comoEnumeracao()->getOrdinal(s);
            if (ordinal < 0) {
                throw EErro(QStringLiteral("Valor \"%1\" inválido para %2").arg(s, esperado->getNomeQualificado()));
            }
            return TValor(esperado, qint64(ordinal));
        }
        case TTipoKind::Bytes:
            // Qt skips characters outside the Base64 alphabet here; they raise no error.
            return TValor(esperado, QByteArray::fromBase64(s.toLatin1()));
        case TTipoKind::ReferenciaClasse: {
            const TClasse* c = Rtti::getClasse(s);
            if (!c) {
                throw EErro(QStringLiteral("Tipo %1 não encontrado via RTTI").arg(s));
            }
            return TValor(esperado, c);
        }
        default:
            break;
        }
        // Reached by numbers, plain texts and the other kinds without a case above: the general
        // conversion decides whether the text fits the type.
        return converter(TValor::de(s), esperado);
    }

    static TValor nulo(const TTipo* esperado)
    {
        // A Variant can hold Null itself; other types get their default value.
        if (!esperado || esperado->getKind() == TTipoKind::Variant) {
            return TValor::de(Variantes::nulo());
        }
        return TValor::padrao(esperado);
    }

    static TValor converter(const TValor& valor, const TTipo* esperado)
    {
        if (!esperado || valor.getTipo() == esperado) {
            return valor;
        }
        if (esperado->getKind() == TTipoKind::Variant) {
            return valor.converterPara(esperado);
        }
        return Conversoes::converter(esperado, valor);
    }

    bool fGenerico;
    bool fRastrear;
    QString fMembro;
    // Objects made by novo and not yet handed over. After a successful reading the root object is
    // still listed here; nothing frees it, since TLeitor has no destructor of its own and the
    // object goes to the caller.
    std::vector<TObject*> fSoltos;
};

// JSON members of entities are written in the plain form.
const bool serializadorInstalado = [] {
    TAtributo::definirSerializadorJson([](const TObject* objeto) { return serialize(objeto, false); });
    return true;
}();

}  // namespace

QString serialize(const TValor& valor, bool useGennericConverter)
{
    TEscritor escritor(useGennericConverter);
    const std::optional<Json> j = escritor.escrever(valor);
    // The text is compact, on one line. "null" stands both for a null value and for a root that
    // could not be written; the log tells them apart.
    return j ? q(j->dump()) : QStringLiteral("null");
}

QString serialize(const TObject* objeto, bool useGennericConverter)
{
    // TValor takes a non-const pointer, hence the cast; the writer reads the object and does not
    // change it.
    return serialize(TValor::deObjeto(const_cast<TObject*>(objeto)), useGennericConverter);
}

TValor deserialize(const TTipo* tipo, const QString& json, bool useGennericConverter)
{
    // An empty text gives a value without a type and no error; a text of blanks goes on to the
    // parser and is refused as invalid.
    if (json.isEmpty()) {
        return TValor();
    }
    (void)serializadorInstalado;
    TLeitor leitor(useGennericConverter, Sistema::isModoDepuracao());
    try {
        Json j;
        try {
            j = Json::parse(u8(json));
        } catch (const Json::exception& e) {
            // The parser's own exception is turned into EErro, so that callers need not know the
            // JSON library.
            throw EErro(QStringLiteral("JSON inválido: ") + QString::fromUtf8(e.what()));
        }
        return leitor.ler(j, tipo);
    } catch (const std::exception& e) {
        // getMembro still answers after descartar, which touches the objects alone. The bare throw
        // below passes on the same exception once it has been logged.
        leitor.descartar();
        Sistema::salvarLog(LOG_CONVERSOR, QStringLiteral("Erro ao ler ") + leitor.getMembro() + QLatin1Char('\r')
                                              + QString::fromUtf8(e.what()));
        throw;
    }
}

TObject* deserialize(const TClasse* classe, const QString& json, bool useGennericConverter)
{
    // The cast picks the TTipo overload; without it the call would come back to this same function
    // without end.
    const TValor v = deserialize(static_cast<const TTipo*>(classe), json, useGennericConverter);
    return v.getObjeto();
}

QString toJson(const TObject* objeto, bool useGennericConverter)
{
    return serialize(objeto, useGennericConverter);
}

TObject* fromJson(const TClasse* classe, const QString& json, bool useGennericConverter)
{
    if (json.isEmpty()) {
        return nullptr;
    }
    return deserialize(classe, json, useGennericConverter);
}

}  // namespace Jsons
