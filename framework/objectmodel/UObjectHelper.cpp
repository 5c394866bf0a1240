/*
 * Works on objects by member name at run time: calls methods, reads and writes fields, dotted
 * property paths and attributes, clones objects and builds their search text. Lookups start at the
 * object's own class and climb through its ancestors, so the nearest declaration wins, and names
 * match regardless of case for methods, fields and properties. Values on their way into a method,
 * field or property are first converted to the type the member declares. Property reads answer an
 * empty value on failure, while field access and all the writes raise. Auxiliary values are kept
 * outside the object, in THelpers, under a key built from the object's hash.
 */
#include "UObjectHelper.h"

#include <functional>

#include <QDate>
#include <QObject>

#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UConversoes.h"
#include "UFormatoDataHora.h"
#include "UHelpersRegistro.h"
#include "UStrings.h"
#include "UTipos.h"

namespace {

// Stands between the object's hash and the identifier in an auxiliary key. Writing, reading and
// removing must all use this same text, or a stored value is no longer found.
const QString SUFIXO_AUXILIAR = QStringLiteral("*Auxiliar*");

bool mesmoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Walks from the class up to its root, so a field declared again in a descendant hides the
// ancestor's. Null when no class in the chain has the name, or when the class itself is null.
const TCampo* campoPorNome(const TClasse* classe, const QString& nome, Qt::CaseSensitivity caso)
{
    for (const TClasse* c = classe; c; c = c->getPai()) {
        for (const TCampo& campo : c->getCampos()) {
            if (campo.getNome().compare(nome, caso) == 0) {
                return &campo;
            }
        }
    }
    return nullptr;
}

// Matching on the exact count keeps overloads apart: a "getX" that takes an index is passed over
// when a getter with 0 parameters is wanted. Parameter types are not looked at.
const TMetodo* metodoComParametros(const TClasse* classe, const QString& nome, int quantidade)
{
    for (const TMetodo* m : TObjectHelperRtti::getMethods(classe, nome)) {
        if (m->getQuantidadeParametros() == quantidade) {
            return m;
        }
    }
    return nullptr;
}

// The property of that name on the class, or none.
std::optional<TPropriedade> propriedade(const TClasse* classe, const QString& nome)
{
    // An empty name would otherwise look for methods called just "get", "is" or "set", and for a
    // field called "f". It also covers empty steps in a path, such as the middle one of "a..b".
    if (nome.isEmpty()) {
        return std::nullopt;
    }
    TPropriedade p;
    p.nome = nome;
    p.obtentor = metodoComParametros(classe, QStringLiteral("get") + nome, 0);
    // "is" is tried only when there is no "get". For the name "Ativo" the order is getAtivo,
    // isAtivo, then the fields fAtivo and Ativo.
    if (!p.obtentor) {
        p.obtentor = metodoComParametros(classe, QStringLiteral("is") + nome, 0);
    }
    p.atribuidor = metodoComParametros(classe, QStringLiteral("set") + nome, 1);
    // The field is looked up even when a getter exists, because TPropriedade::setValor falls back
    // on it when there is no setter.
    p.campo = campoPorNome(classe, QStringLiteral("f") + nome, Qt::CaseInsensitive);
    if (!p.campo) {
        p.campo = campoPorNome(classe, nome, Qt::CaseInsensitive);
    }
    // A setter alone does not make a property: something must be able to read it. The instance is
    // still unset here and is filled in by getPropriedade.
    if (!p.obtentor && !p.campo) {
        return std::nullopt;
    }
    return p;
}

std::vector<TValor> valores(const TObjectHelperRtti::TParametros& parametros)
{
    std::vector<TValor> r;
    r.reserve(parametros.size());
    for (const TValorImplicito& p : parametros) {
        r.push_back(p.getValor());
    }
    return r;
}

const TAnalisador* analisador(const TObject* objeto)
{
    return TAnalisador::getInstancia(&objeto->getClasse());
}

// Called before any getClasse() on a pointer received from outside, so that a null object raises
// EObjetoNulo instead of being dereferenced.
void exigirObjeto(const void* objeto)
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
}

}  // namespace

// ---------------------------------------------------------------------------

const TTipo* TPropriedade::getTipo() const
{
    // Follows the same order as getValor, getter before field, so the type told is the type of the
    // value read. The setter may take another type, which is why setValor converts to the setter's
    // own parameter.
    if (obtentor) {
        return obtentor->getTipoRetorno();
    }
    return campo ? campo->getTipo() : nullptr;
}

// Reads from `instancia`, so it must be set first; getPropriedade does that. The getter takes
// precedence over the field, and whatever it raises passes through.
TValor TPropriedade::getValor() const
{
    if (obtentor) {
        return obtentor->invocar(instancia);
    }
    if (campo) {
        return campo->getValor(instancia);
    }
    throw EErro(QStringLiteral("A propriedade \"%1\" não pode ser lida.").arg(nome));
}

void TPropriedade::setValor(const TValor& valor) const
{
    // The setter goes first so that its own logic runs; the field is written directly only when
    // there is none. The converted value is a named local because the span only points at it, and
    // it must outlive the call.
    if (atribuidor) {
        const TValor convertido = Conversoes::converter(atribuidor->getTipoParametro(0), valor);
        atribuidor->invocar(instancia, std::span<const TValor>(&convertido, 1));
    } else if (campo) {
        campo->setValor(instancia, Conversoes::converter(campo->getTipo(), valor));
    } else {
        throw EErro(QStringLiteral("A propriedade \"%1\" não pode ser alterada.").arg(nome));
    }
}

// ---------------------------------------------------------------------------
// Methods

std::vector<const TMetodo*> TObjectHelperRtti::getMethods(const TClasse* classe, const QString& nomeMetodo)
{
    // Methods of the class come before those of its ancestors, and callers that take the first
    // match rely on this order. A redeclared method appears once for each class that declares it.
    // An empty name selects every method.
    std::vector<const TMetodo*> r;
    for (const TClasse* c = classe; c; c = c->getPai()) {
        for (const TMetodo& m : c->getMetodos()) {
            if (nomeMetodo.isEmpty() || mesmoNome(m.getNome(), nomeMetodo)) {
                r.push_back(&m);
            }
        }
    }
    return r;
}

// Ignores parameters: with several overloads, the first one listed by the nearest class is
// returned. Use the versions with types or values to choose among overloads.
const TMetodo* TObjectHelperRtti::getMetodo(const TClasse* classe, const QString& nomeMetodo)
{
    try {
        const auto metodos = getMethods(classe, nomeMetodo);
        return metodos.empty() ? nullptr : metodos.front();
    } catch (const std::exception&) {
        return nullptr;
    }
}

namespace {

// The first method of that name whose parameters take the given types; with
// `soMetodosClasse`, class methods only. Nil on any failure.
const TMetodo* selecionarMetodo(const TClasse* classe, const QString& nomeMetodo,
                                const std::vector<const TTipo*>& tiposParametros, bool soMetodosClasse)
{
    try {
        for (const TMetodo* m : TObjectHelperRtti::getMethods(classe, nomeMetodo)) {
            // The count is checked first, so that the loop below can index both lists with the
            // same `i`. The first compatible overload wins, with no ranking: if two accept the
            // same types, the one nearest the object's class, then the one listed first, is taken.
            if (size_t(m->getQuantidadeParametros()) != tiposParametros.size()
                || (soMetodosClasse && !m->isMetodoClasse())) {
                continue;
            }
            bool compativel = true;
            for (int i = 0; compativel && i < m->getQuantidadeParametros(); ++i) {
                compativel = Tipos::isCompativel(m->getTipoParametro(i), tiposParametros[size_t(i)]);
            }
            if (compativel) {
                return m;
            }
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

std::vector<const TTipo*> tiposDe(const TObjectHelperRtti::TParametros& parametros)
{
    std::vector<const TTipo*> tipos;
    for (const TValorImplicito& p : parametros) {
        tipos.push_back(p.getValor().getTipo());
    }
    return tipos;
}

}  // namespace

// Takes instance methods and class methods alike; only executarMetodoEstatico restricts the search
// to class methods.
const TMetodo* TObjectHelperRtti::getMetodo(const TClasse* classe, const QString& nomeMetodo,
                                            const std::vector<const TTipo*>& tiposParametros)
{
    return selecionarMetodo(classe, nomeMetodo, tiposParametros, false);
}

const TMetodo* TObjectHelperRtti::getMetodo(const TClasse* classe, const QString& nomeMetodo,
                                            const TParametros& parametros)
{
    return getMetodo(classe, nomeMetodo, tiposDe(parametros));
}

// Looks only at the kind of each declared parameter; a null method answers false.
bool TObjectHelperRtti::hasArrayParams(const TMetodo* metodo)
{
    for (int i = 0; metodo && i < metodo->getQuantidadeParametros(); ++i) {
        if (metodo->getTipoParametro(i)->getKind() == TTipoKind::Array) {
            return true;
        }
    }
    return false;
}

// Converts by position and neither adds nor drops values: values past the last declared parameter
// stay as given, and a short list stays short. The method must not be null.
std::vector<TValor> TObjectHelperRtti::normalizeParams(const TMetodo* metodo, const TParametros& parametros)
{
    std::vector<TValor> r = valores(parametros);
    for (size_t i = 0; i < r.size() && int(i) < metodo->getQuantidadeParametros(); ++i) {
        r[i] = Conversoes::converter(metodo->getTipoParametro(int(i)), r[i]);
    }
    return r;
}

namespace {

// Calls the method found (none: "Método … não encontrado.") with the parameters converted to
// its own types; a failure is raised, or answers an empty value when silenced.
TValor invocarEncontrado(const std::function<const TMetodo*()>& encontrar, TObject* objeto, const QString& nomeMetodo,
                         const TObjectHelperRtti::TParametros& parametros, bool silenciarExcecoes)
{
    // The lookup arrives as a function so that it runs inside this try. Silencing therefore covers
    // a null object, a method not found, a failed conversion and an exception from the method
    // itself; all of them answer the same empty value.
    try {
        const TMetodo* metodo = encontrar();
        if (!metodo) {
            throw EErro(QStringLiteral("Método \"%1\" não encontrado.").arg(nomeMetodo));
        }
        return metodo->invocar(objeto, TObjectHelperRtti::normalizeParams(metodo, parametros));
    } catch (const std::exception&) {
        if (silenciarExcecoes) {
            return TValor();
        }
        throw;
    }
}

}  // namespace

TValor TObjectHelperRtti::executarMetodo(TObject* objeto, const QString& nomeMetodo, const TParametros& parametros,
                                         bool silenciarExcecoes)
{
    return invocarEncontrado(
        [&] {
            // Must come before getClasse(), which needs a real object.
            exigirObjeto(objeto);
            return getMetodo(&objeto->getClasse(), nomeMetodo, parametros);
        },
        objeto, nomeMetodo, parametros, silenciarExcecoes);
}

TValor TObjectHelperRtti::executarMetodoEstatico(const TClasse* classe, const QString& nomeMetodo,
                                                 const TObjectHelperRtti::TParametros& parametros, bool silenciarExcecoes)
{
    // No instance exists here, so nullptr is passed on; that is why the search accepts class
    // methods only.
    return invocarEncontrado([&] { return selecionarMetodo(classe, nomeMetodo, tiposDe(parametros), true); }, nullptr,
                             nomeMetodo, parametros, silenciarExcecoes);
}


// ---------------------------------------------------------------------------
// Fields and properties

const TCampo* TObjectHelperRtti::getField(const TClasse* classe, const QString& fieldName)
{
    return campoPorNome(classe, fieldName, Qt::CaseInsensitive);
}

// Unlike getValorPropriedade, a missing field raises, as does a null object. No getter is
// involved: the stored value is read as it is.
TValor TObjectHelperRtti::getValorField(const TObject* objeto, const QString& fieldName)
{
    exigirObjeto(objeto);
    const TCampo* campo = getField(&objeto->getClasse(), fieldName);
    if (!campo) {
        throw EErro(QStringLiteral("Campo \"%1\" não encontrado na classe \"%2\".")
                        .arg(fieldName, objeto->getClasse().getNomeQualificado()));
    }
    return campo->getValor(objeto);
}

void TObjectHelperRtti::setValorField(TObject* objeto, const QString& fieldName, const TValorImplicito& valor)
{
    exigirObjeto(objeto);
    const TCampo* campo = getField(&objeto->getClasse(), fieldName);
    if (!campo) {
        throw EErro(QStringLiteral("Campo \"%1\" não encontrado na classe \"%2\".")
                        .arg(fieldName, objeto->getClasse().getNomeQualificado()));
    }
    // Writes the field directly, bypassing any setter; only the conversion to the field's type
    // takes place.
    campo->setValor(objeto, Conversoes::converter(campo->getTipo(), valor.getValor()));
}

// Resolves a path one step at a time. For "cliente.nome", step 0 finds "cliente" on the object and
// reads the object it holds, and step 1 finds "nome" on that one. The result is bound to the last
// object reached, not to the one passed in. Getters of the intermediate steps do run; the last one
// does not.
std::optional<TPropriedade> TObjectHelperRtti::getPropriedade(TObject* objeto, const QString& caminho)
{
    try {
        TObject* instancia = objeto;
        const QStringList passos = caminho.split(QLatin1Char('.'));
        for (qsizetype i = 0; i < passos.size(); ++i) {
            // Reached when the object passed in is null or when an intermediate property holds no
            // object. Either way there is nowhere to look further, and the answer is the same as
            // for an unknown name.
            if (!instancia) {
                return std::nullopt;
            }
            std::optional<TPropriedade> p = propriedade(&instancia->getClasse(), passos[i]);
            if (!p) {
                return std::nullopt;
            }
            p->instancia = instancia;
            if (i == passos.size() - 1) {
                return p;
            }
            const TTipo* tipo = p->getTipo();
            if (tipo && tipo->getKind() == TTipoKind::Classe) {
                instancia = p->getValor().getObjeto();
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A missing property, a broken path and a getter that raises all give the same empty value, so
// callers cannot tell them apart from a property that is really empty.
TValor TObjectHelperRtti::getValorPropriedade(TObject* objeto, const QString& caminho)
{
    try {
        const auto p = getPropriedade(objeto, caminho);
        return p ? p->getValor() : TValor();
    } catch (const std::exception&) {
        return TValor();
    }
}

// Tests for a value rather than for a declaration: a property that exists but is empty, holds a
// null object or fails to be read answers false. The empty check comes first, before the type is
// dereferenced.
bool TObjectHelperRtti::temPropriedade(TObject* objeto, const QString& caminho)
{
    const TValor valor = getValorPropriedade(objeto, caminho);
    if (valor.isVazio()) {
        return false;
    }
    return valor.getTipo()->getKind() != TTipoKind::Classe || valor.getObjeto() != nullptr;
}

void TObjectHelperRtti::setValorPropriedade(TObject* objeto, const QString& caminho, const TValorImplicito& valor)
{
    try {
        const auto p = getPropriedade(objeto, caminho);
        if (!p) {
            throw EErro(QStringLiteral("Propriedade não localizada no objeto."));
        }
        p->setValor(valor.getValor());
    } catch (const std::exception& e) {
        // Every failure leaves as EErro with the path in front of the original message, including
        // the one raised just above. Both texts go in a single arg() call, so a "%1" inside the
        // path or message is not substituted again.
        throw EErro(QStringLiteral("Falha ao setar o valor para a propriedade \"%1\".\r%2")
                        .arg(caminho, QString::fromUtf8(e.what())));
    }
}

// ---------------------------------------------------------------------------
// Attributes

const TAtributo* TObjectHelperRtti::getAtributo(const TObject* objeto, const QString& nomeAtributo)
{
    exigirObjeto(objeto);
    return analisador(objeto)->getAtributo(nomeAtributo);
}

void TObjectHelperRtti::setValorAtributo(TObject* objeto, const QString& nomeAtributo, const TValorImplicito& valor)
{
    // getAtributo already raises for a null object, so the message below can use the object's
    // class. A null result here means only that the name is unknown.
    const TAtributo* atributo = getAtributo(objeto, nomeAtributo);
    if (!atributo) {
        throw EAtributoNaoEncontrado(QStringLiteral("Atributo \"%1\" não encontrado na classe \"%2\".")
                                         .arg(nomeAtributo, objeto->getClasse().getNomeQualificado()));
    }
    atributo->setValor(objeto, valor);
}

QString TObjectHelperRtti::getComponentName(const QObject* componente, bool subirException)
{
    // A null component goes to the other overload, which raises or answers an empty text according
    // to `subirException`, so the rule for invalid components lives in one place.
    if (!componente) {
        return getComponentName(static_cast<const TObject*>(nullptr), subirException);
    }
    return componente->objectName();
}

QString TObjectHelperRtti::getComponentName(const TObject*, bool subirException)
{
    if (subirException) {
        throw EErro(QStringLiteral("O Objeto não é um componente válido."));
    }
    return QString();
}

// Decides by the class's own name, with the opening "<" included, so a class that descends from a
// list but has another name is not recognised. Null answers false.
bool TObjectHelperRtti::isLista(const TObject* objeto)
{
    return objeto && objeto->getClasse().getNome().startsWith(u"TList<");
}

bool TObjectHelperRtti::isMapa(const TObject* objeto)
{
    return objeto && objeto->getClasse().getNome().startsWith(u"TDictionary<");
}

// ---------------------------------------------------------------------------
// Copy, clone, reset, search

TObject* TObjectHelperRtti::clone(const TObject* objeto)
{
    exigirObjeto(objeto);
    // The unique_ptr frees the new instance if copying raises; after release() it belongs to the
    // caller. Passing false makes attributes that hold objects be copied as well.
    std::unique_ptr<TObject> novo(objeto->getClasse().novaInstancia());
    copiarAtributos(novo.get(), objeto, false);
    return novo.release();
}

void TObjectHelperRtti::copiarAtributos(TObject* destino, const TObject* objeto, bool ignorarAtributosTipoObjeto)
{
    exigirObjeto(destino);
    exigirObjeto(objeto);
    const TAnalisador* origem = analisador(objeto);
    for (const TAtributo* a : analisador(destino)->listarAtributos()) {
        if (ignorarAtributosTipoObjeto && a->isTipoObjeto()) {
            continue;
        }
        // Matches by name, so the two objects may be of different classes: attributes the source
        // lacks keep the destination's value. Types must be the very same descriptor, since
        // nothing is converted here.
        const TAtributo* b = origem->getAtributo(a->getNome());
        if (b && b->getTipo() == a->getTipo()) {
            a->setValor(destino, b->getValor(objeto));
        }
    }
}

void TObjectHelperRtti::inicializarVariaveis(TObject* objeto)
{
    exigirObjeto(objeto);
    // Goes through the declared attributes only and skips those without a field. Types outside the
    // tests below keep their current value.
    for (const TAtributo* a : analisador(objeto)->listarAtributosDeclarados()) {
        const TCampo* campo = a->getField();
        if (!campo) {
            continue;
        }
        const TTipo* tipo = campo->getTipo();
        const QString nome = tipo->getNomeQualificado();
        if (tipo->getKind() == TTipoKind::Classe || Tipos::isTexto(nome) || Tipos::isInteiro(nome)
            || Tipos::isDecimal(nome) || Tipos::isBoolean(nome) || Tipos::isDataHora(nome)) {
            // For a class type this replaces the reference held by the field; the object it
            // pointed to is not freed here.
            campo->setValor(objeto, TValor::padrao(tipo));
        } else if (nome == Tipos::NOME_TIPO_VARIANT) {
            // Variants are set to an explicit null instead of the type's default.
            campo->setValor(objeto, TValor::de(Variantes::nulo()));
        }
    }
}

QString TObjectHelperRtti::getTextoPesquisa(const TObject* objeto)
{
    exigirObjeto(objeto);
    QString texto;
    for (const TAtributo* a : analisador(objeto)->listarAtributos()) {
        // The comma is added before the attribute is known to give any text, so booleans and null
        // objects leave an empty slot. "Ana", a boolean and "Rui" give "ana,,rui". Only while the
        // text is still empty is no comma added.
        if (!texto.isEmpty()) {
            texto += QLatin1Char(',');
        }
        if (a->isTipoObjeto()) {
            // A referred object contributes just its display value, not its own search text, so
            // the search does not follow references deeper and cycles are harmless.
            if (const TObject* referido = a->getValorObjeto(objeto)) {
                texto += analisador(referido)->getValorExibicao(referido).toLower();
            }
        } else if (!Tipos::isBoolean(a->getTipo())) {
            texto += Conversoes::varToStr(a->getValorVariant(objeto)).toLower();
        }
        texto = Strings::removerDiacriticos(texto);
    }
    return texto;
}

bool TObjectHelperRtti::isCorrespondentePesquisa(const TObject* objeto, const QString& textoPesquisado)
{
    // The term gets the same lower-casing and accent removal as the searched text, or the two
    // would not match. A blank term becomes empty, which every text contains, so it matches any
    // object.
    const QString termo = Strings::removerDiacriticos(textoPesquisado.toLower().trimmed());
    return getTextoPesquisa(objeto).contains(termo);
}

// ---------------------------------------------------------------------------
// Auxiliary values

QString TObjectHelperRtti::getReferenciaAuxiliar(const TObject* objeto, const QString& identificador)
{
    // Builds the full key under which reads and removals look; the setters below hand over the
    // object and the rest of the key separately.
    return THelpers::getHash(objeto) + SUFIXO_AUXILIAR + identificador;
}

QString TObjectHelperRtti::getReferenciaAuxiliar(const QObject* objeto, const QString& identificador)
{
    return THelpers::getHash(objeto) + SUFIXO_AUXILIAR + identificador;
}

void TObjectHelperRtti::setValorAuxiliar(const TObject* objeto, const QString& identificador,
                                         const TValorImplicito& valor)
{
    THelpers::setValor(objeto, SUFIXO_AUXILIAR + identificador, valor);
}

void TObjectHelperRtti::setValorAuxiliar(const QObject* objeto, const QString& identificador,
                                         const TValorImplicito& valor)
{
    THelpers::setValor(objeto, SUFIXO_AUXILIAR + identificador, valor);
}

TValorImplicito TObjectHelperRtti::getValorAuxiliar(const TObject* objeto, const QString& identificador)
{
    // A value never stored reads as a null variant, so it looks the same as a stored null.
    return THelpers::getValor(getReferenciaAuxiliar(objeto, identificador)).value_or(Variantes::nulo());
}

TValorImplicito TObjectHelperRtti::getValorAuxiliar(const QObject* objeto, const QString& identificador)
{
    return THelpers::getValor(getReferenciaAuxiliar(objeto, identificador)).value_or(Variantes::nulo());
}

void TObjectHelperRtti::removerValorAuxiliar(const TObject* objeto, const QString& identificador)
{
    THelpers::removerValor(getReferenciaAuxiliar(objeto, identificador));
}

void TObjectHelperRtti::removerValorAuxiliar(const QObject* objeto, const QString& identificador)
{
    THelpers::removerValor(getReferenciaAuxiliar(objeto, identificador));
}

// ---------------------------------------------------------------------------

QString RttiEnumerationHelper::getNome(const TEnumeracao& tipo, qint64 valor)
{
    return tipo.getNome(valor);
}

int RttiEnumerationHelper::getValor(const TEnumeracao& tipo, const QString& nome)
{
    return tipo.getOrdinal(nome);
}

QString RttiEnumerationHelper::getTitulo(const TEnumeracao& tipo, qint64 valor)
{
    return Anotacoes::getTituloEnumeracao(tipo, valor);
}

QString RttiEnumerationHelper::getTitulo(const TEnumeracao& tipo, const QString& nome)
{
    // Goes through the ordinal, so a title found by name is the same as the one found by value.
    return getTitulo(tipo, qint64(getValor(tipo, nome)));
}

TDateTime DateTimeHelper::firstDay(TDateTime valor)
{
    // Only the date part is taken and rebuilt with day 1, so 15 March at 10:30 gives 1 March
    // without the 10:30.
    const QDate data = DataHora::getData(valor.valor);
    return TDateTime(DataHora::codificar(QDate(data.year(), data.month(), 1)));
}

QString DateTimeHelper::toString(TDateTime valor, const QString& formato)
{
    return FormatoDataHora::formatar(DataHora::paraQDateTime(valor.valor),
                                     formato.isEmpty() ? QStringLiteral("DD/MM/YYYY") : formato);
}

bool VariantHelper::isNullOrEmpty(const QVariant& valor)
{
    // Judged by the text the variant converts to, so an empty string counts as empty too, not just
    // a variant without a value.
    return Conversoes::varToStr(valor).isEmpty();
}
