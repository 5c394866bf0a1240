/*
 * Builds an SQL condition by appending text to one string, fCondicao. Each step returns the same
 * object under another interface, so every reference held to a chain sees the text added later.
 * Column names pass through nomeCampo; the values of comparisons and ranges pass through
 * textoValor, which writes them into the text or registers them as parameters. Whoever runs the
 * condition takes the text from getCondicao and binds the registered values with
 * configurarParametros.
 */
#include "UCondicao.h"

#include "UAnalisadorObjeto.h"
#include "UConversoes.h"
#include "UFbConsulta.h"
#include "UIdentificadorSql.h"

KESTRO_DESCREVER(TParametro, "UCondicao.TParametro", TObject) {}

// "id" becomes ":ID", but ":id" keeps its case. The two are different keys in a condition's
// parameter map.
TParametro::TParametro(const QString& nomeParametro, const QVariant& valorParametro)
    : nome(nomeParametro.startsWith(QLatin1Char(':')) ? nomeParametro : QLatin1Char(':') + nomeParametro.toUpper()),
      valor(valorParametro)
{
    // the name goes into the text as it is: it must be a name
    IdentificadorSql::verificar(nome.mid(1));
}

// ---- construction ---------------------------------------------------------------

void TCondicao::Create(const TClasse* classeCondicao)
{
    classe = classeCondicao;
}

void TCondicao::Create(const QString& condicaoLivre)
{
    fCondicao = condicaoLivre;
}

void TCondicao::finalizar()
{
    parametrosMap.clear();
    TObjetoInterface::finalizar();
}

TRef<ICondicaoOperador> TCondicao::nova(const TClasse* classeCondicao)
{
    return TRef<ICondicaoOperador>(criarObjeto<TCondicao>(classeCondicao));
}

// A free condition has no class, so attributes added later are only put in upper case: livre("A =
// 1")->ou()->atributo("b") gives "A = 1 OR B".
TRef<ICondicaoComparador> TCondicao::livre(const QString& condicaoLivre)
{
    return TRef<ICondicaoComparador>(criarObjeto<TCondicao>(condicaoLivre));
}

// Keys A and B with values 1 and 2 give "A = 1 AND B = 2". A null object throws, whereas a class
// without key attributes gives an empty reference that the caller has to test for.
TRef<ICondicao> TCondicao::newInstanciaChavePrimaria(const TObject* objeto, const QString& chaveAnalisador)
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    const TAnalisador* analisador = TAnalisador::getInstancia(&objeto->getClasse(), chaveAnalisador);
    if (!analisador->temAtributoChavePrimaria()) {
        return {};
    }
    TRef<ICondicaoOperador> inicio = nova(&objeto->getClasse());
    TRef<ICondicaoComparador> condicao;
    for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
        // Only the first pass finds no condition yet and starts from inicio; later passes append
        // AND first, so the text neither begins nor ends with one.
        TRef<ICondicaoOperador> operador = condicao ? condicao->e() : inicio;
        condicao = operador->atributo(chave->getNomeConsulta())
                       ->igual(TValorImplicito(chave->getValorPersistencia(objeto)), true);
    }
    return condicao;
}

// ---- reading ----------------------------------------------------------------------

TRef<ICondicao> TCondicao::clone() const
{
    // A ":NOME" in the copied text has no value in the clone until definirParametro is called on
    // it.
    return TRef<ICondicao>(criarObjeto<TCondicao>(fCondicao));
}

bool TCondicao::equals(const ICondicao* condicao) const
{
    // Parameter values are not compared: two conditions "ID = :ID" are equal even when one binds 1
    // and the other 2.
    return condicao && getCondicao(false) == condicao->getCondicao(false);
}

QString TCondicao::getCondicao(bool incluirWhere) const
{
    // Free text may already carry its own WHERE, in any case, and must not get a second one.
    // Removing it cuts five characters, so "WHERE ID = 1" gives " ID = 1" with the blank kept.
    const bool comWhere = fCondicao.toUpper().startsWith(QLatin1String("WHERE"));
    if (incluirWhere) {
        return comWhere ? fCondicao : QStringLiteral("WHERE ") + fCondicao;
    }
    return comWhere ? fCondicao.mid(5) : fCondicao;
}

void TCondicao::configurarParametros(TFbConsulta& query) const
{
    for (const auto& [nome, parametro] : parametrosMap) {
        query.setParametro(nome.mid(1), parametro.getValor());
    }
}

void TCondicao::definirParametro(const QString& nome, const QVariant& valor)
{
    registrar(TParametro(nome, valor));
}

void TCondicao::registrar(const TParametro& parametro)
{
    // A name has one value per condition: registering it again replaces the earlier value for
    // every place where the text uses that name.
    parametrosMap.insert_or_assign(parametro.getNome(), parametro);
}

// ---- steps ------------------------------------------------------------------------

QString TCondicao::nomeCampo(const QString& nomeAtributo) const
{
    // The upper-case name stays when there is no class or the class has no such attribute.
    // "razaoSocial" is then RAZAOSOCIAL, not the mapped RAZAO_SOCIAL. Either way the result is
    // checked, because it enters the text unquoted.
    QString nome = nomeAtributo.toUpper();
    if (classe) {
        if (const TAtributo* a = TAnalisador::getInstancia(classe)->getAtributo(nomeAtributo)) {
            nome = a->getNomeBanco();
        }
    }
    return IdentificadorSql::verificarQualificado(nome);
}

// A parameter takes precedence over converterSql: its name is written and its value kept for
// binding. With converterSql false the value goes in without SQL quoting, so the caller answers
// for it being valid SQL.
QString TCondicao::textoValor(const TValorImplicito& valor, bool converterSql)
{
    if (const auto* parametro = dynamic_cast<const TParametro*>(valor.asObject())) {
        // a copy: the parameter handed in is its maker's, who may hand it to another condition
        registrar(*parametro);
        return parametro->getNome();
    }
    if (converterSql) {
        return valor.getValorSql();
    }
    return Conversoes::varToStr(valor.getValorVariant());
}

TRef<ICondicaoComparador> TCondicao::comparar(const QString& operador, const TValorImplicito& valor,
                                              bool converterSql)
{
    // The blanks around the operator come with it: "ID", " = " and "5" join to "ID = 5".
    fCondicao += operador + textoValor(valor, converterSql);
    return TRef<ICondicaoComparador>(this);
}

TRef<ICondicaoGrupoInicio> TCondicao::grupoInicio()
{
    fCondicao += QLatin1Char('(');
    return TRef<ICondicaoGrupoInicio>(this);
}

TRef<ICondicaoAtributo> TCondicao::atributo(const QString& nome)
{
    fCondicao += nomeCampo(nome);
    return TRef<ICondicaoAtributo>(this);
}

TRef<ICondicaoGrupoInicio> TCondicao::_not()
{
    fCondicao += QStringLiteral(" NOT ");
    return TRef<ICondicaoGrupoInicio>(this);
}

TRef<ICondicaoAtributo> TCondicao::coalesce(const QString& nomeAtributo, const TValorImplicito& valorPadrao)
{
    // The default value is written through getValorSql, not textoValor, so this step registers no
    // parameter.
    fCondicao += QStringLiteral(" COALESCE(") + nomeCampo(nomeAtributo) + QStringLiteral(", ")
                 + valorPadrao.getValorSql() + QStringLiteral(") ");
    return TRef<ICondicaoAtributo>(this);
}

TRef<ICondicaoGrupoFim> TCondicao::grupoFim()
{
    fCondicao += QLatin1Char(')');
    return TRef<ICondicaoGrupoFim>(this);
}

TRef<ICondicaoOperador> TCondicao::e()
{
    fCondicao += QStringLiteral(" AND ");
    return TRef<ICondicaoOperador>(this);
}

// AND binds tighter than OR in SQL, and no step adds parentheses by itself. A, ou(), B, e(), C
// therefore means A OR (B AND C); use grupoInicio and grupoFim for the other reading. The same
// holds for a free condition whose text contains OR and is continued with e().
TRef<ICondicaoOperador> TCondicao::ou()
{
    fCondicao += QStringLiteral(" OR ");
    return TRef<ICondicaoOperador>(this);
}

TRef<ICondicaoComparador> TCondicao::igual(const TValorImplicito& valor, bool converterSql)
{
    return comparar(QStringLiteral(" = "), valor, converterSql);
}

TRef<ICondicaoComparador> TCondicao::diferente(const TValorImplicito& valor, bool converterSql)
{
    return comparar(QStringLiteral(" <> "), valor, converterSql);
}

TRef<ICondicaoComparador> TCondicao::maior(const TValorImplicito& valor, bool converterSql)
{
    return comparar(QStringLiteral(" > "), valor, converterSql);
}

TRef<ICondicaoComparador> TCondicao::maiorIgual(const TValorImplicito& valor, bool converterSql)
{
    return comparar(QStringLiteral(" >= "), valor, converterSql);
}

TRef<ICondicaoComparador> TCondicao::menor(const TValorImplicito& valor, bool converterSql)
{
    return comparar(QStringLiteral(" < "), valor, converterSql);
}

TRef<ICondicaoComparador> TCondicao::menorIgual(const TValorImplicito& valor, bool converterSql)
{
    return comparar(QStringLiteral(" <= "), valor, converterSql);
}

// SQL includes both ends in the range. Ends given as parameters need different names unless they
// share a value: with ":DATA" at both ends, the final value replaces the initial one in the map.
TRef<ICondicaoComparador> TCondicao::between(const TValorImplicito& valorInicial, const TValorImplicito& valorFinal,
                                             bool formatoSql)
{
    const QString inicial = textoValor(valorInicial, formatoSql);
    const QString final = textoValor(valorFinal, formatoSql);
    fCondicao += QStringLiteral(" between ") + inicial + QStringLiteral(" and ") + final;
    return TRef<ICondicaoComparador>(this);
}

TRef<ICondicaoComparador> TCondicao::contenha(const TValorImplicito& valor)
{
    const QString texto = Conversoes::varToStr(valor.getValorVariant());
    // The percent signs are added before the conversion so that they fall inside the quoted
    // literal: "abc" gives LIKE '%abc%'. An empty text gives '%%', which matches every value
    // except NULL.
    fCondicao += QStringLiteral(" LIKE ") + TValorImplicito(QLatin1Char('%') + texto + QLatin1Char('%')).getValorSql();
    return TRef<ICondicaoComparador>(this);
}

// A step of its own is needed because in SQL a comparison "= NULL" is never true.
TRef<ICondicaoComparador> TCondicao::isNull()
{
    fCondicao += QStringLiteral(" IS NULL ");
    return TRef<ICondicaoComparador>(this);
}

// Rows holding NULL do not match; to include them, add ou() and an isNull() on the same attribute.
TRef<ICondicaoComparador> TCondicao::isEmpty()
{
    fCondicao += QStringLiteral(" = '' ");
    return TRef<ICondicaoComparador>(this);
}

TRef<ICondicaoComparador> TCondicao::_in(const QVariantList& valores)
{
    // The values go into the text and none is registered as a parameter. The list's parentheses
    // have to come from toSql, as none are added here.
    fCondicao += QStringLiteral(" in ") + Conversoes::toSql(valores, true);
    return TRef<ICondicaoComparador>(this);
}
