/*
 * Builds Firebird SQL text from mapped classes or from table names, fills query parameters from an
 * object's attributes, and runs a few small statements and script exports. Builders that start
 * from a class take their analyser through getAnalisadorAtualizado, so the table is brought up to
 * date before its names are read; inserts and updates then meet the table-based builders in
 * montarInsert and montarUpdate. Without values, a column is written as a parameter of its own
 * name, which configurarParametros later maps back to an attribute; with values, literals are
 * written instead. The caches exist only between inicializar and finalizar, and fTravaCatalogo
 * guards the shared next-value query and the deferred classes.
 */
#include "USql.h"


#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UConversoes.h"
#include "UDataSet.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UIdentificadorSql.h"
#include "URegistro.h"
#include "UTipos.h"

namespace {

// A single character, which clausulaWhere counts on when it cuts its first separator; SQL reads it
// as plain white space between clauses.
const QChar CR = QChar(13);

using IdentificadorSql::verificar;
using IdentificadorSql::verificarQualificado;

// The one conversion the builders share for a value written straight into the statement text
// instead of bound as a parameter.
QString literal(const QVariant& valor)
{
    return Conversoes::toSql(valor);
}

// A null condition gives empty text, so callers can append the result or test it for emptiness
// without checking the reference first.
QString textoCondicao(const TCondicaoRef& condicao, bool incluirWhere)
{
    return condicao ? condicao->getCondicao(incluirWhere) : QString();
}

// "a, b" or "a;b" as a list of trimmed names.
QStringList separarNomes(const QString& nomes)
{
    // "A; B,,C" gives A, B and C. Empty pieces are dropped, so an empty text gives an empty list,
    // which montarInsert reads as all the columns of the table.
    QStringList r;
    for (const QString& parte : QString(nomes).replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','))) {
        if (!parte.trimmed().isEmpty()) {
            r << parte.trimmed();
        }
    }
    return r;
}

// The matching list of an UPDATE OR INSERT: ";" becomes "," and every name is checked.
QString listaMatching(const QString& camposMatching)
{
    // Names are trimmed only for the check: the returned text keeps its blanks, so "ID; COD" comes
    // back as "ID, COD". Unlike separarNomes, an empty piece is not dropped but goes to the check
    // as well.
    const QString lista = QString(camposMatching).replace(QLatin1Char(';'), QLatin1Char(','));
    for (const QString& nome : lista.split(QLatin1Char(','))) {
        verificar(nome.trimmed());
    }
    return lista;
}

// No values at all is a valid call and means that the columns become parameters. Once any value is
// given, there must be one per column, because the builders pair the two lists by position.
void exigirQuantidadeValores(const QStringList& campos, const QVariantList& valores)
{
    if (!valores.isEmpty() && valores.size() != campos.size()) {
        throw EExcecao(QStringLiteral("A quantidade de valores informados não coincide com a quantidade de campos."));
    }
}

// "WHERE " and each column equal to its value's literal, joined by a carriage return and "AND ".
QString clausulaWhere(const QList<std::pair<QString, QVariant>>& colunasValores)
{
    QString sql;
    for (const auto& [coluna, valor] : colunasValores) {
        sql += CR + QStringLiteral("AND ") + verificar(coluna.toUpper()) + QStringLiteral(" = ") + literal(valor);
    }
    // Each pair was added with a separator in front, and the first one has to go: the carriage
    // return and "AND" are 4 characters, so the text continues with the blank before the first
    // column.
    return QStringLiteral("WHERE ") + sql.mid(4);
}

QString textoParametro(const QVariant& valor)
{
    // A string is taken as it is and other types go through varToStr, so that the length limit in
    // configurarParametros can be measured on text whatever the type of the value.
    return valor.metaType().id() == QMetaType::QString ? valor.toString() : Conversoes::varToStr(valor);
}

}  // namespace

// ---- instance -----------------------------------------------------------------------

void TSql::inicializar()
{
    // The base part is set up first and, in finalizar, torn down last, so the caches of this class
    // live entirely within its lifetime.
    TAcessoDadosEstatico::inicializar();
    cacheCampos = std::make_unique<std::map<QString, std::vector<TInfoCampo>>>();
    cacheCamposPK = std::make_unique<std::map<QString, QStringList>>();
    cacheChavesEstrangeiras = std::make_unique<std::map<QString, std::vector<TCampoLigacao>>>();
}

void TSql::finalizar()
{
    // Everything tied to the database structure is dropped together, including the record of
    // updated and deferred classes; keeping one of them would carry old knowledge of the tables
    // into the next inicializar.
    fCatalogo.reset();
    cacheCampos.reset();
    cacheCamposPK.reset();
    cacheChavesEstrangeiras.reset();
    classesAtualizadas.clear();
    classesAdiadas.clear();
    TAcessoDadosEstatico::finalizar();
}

// A null configuration stands for the one BancoDados::getConfiguracao() returns. exists counts on
// this when the configuration of its connection is not found.
TSql* TSql::getInstancia(BancoDados::TConfiguracao* configuracao)
{
    BancoDados::TConfiguracao* alvo = configuracao ? configuracao : BancoDados::getConfiguracao();
    return TAcessoDadosEstatico::getInstancia<TSql>(alvo->getIdentidade(), alvo);
}

// Only looks up, with no configuration at hand to create an instance from. The static_cast holds
// because the key is made with nomeQualificado(), so it has to stay in step with the key under
// which instances are registered.
TSql* TSql::getInstanciaExistente(const QString& identidade)
{
    return static_cast<TSql*>(buscarInstancia(chaveInstancia(nomeQualificado(), identidade, identidade)));
}

// Finds a configuration by what it connects to: each named configuration is applied to a scratch
// connection and the two connection strings are compared in lower case. The first match wins, so
// two names for the same database give the one listed first. The result is null for a null
// connection or when nothing matches.
BancoDados::TConfiguracao* TSql::getConfiguracao(TFbConexao* conexao)
{
    if (!conexao) {
        return nullptr;
    }
    const QString alvo = conexao->getStringConexao().toLower();
    for (const QString& nome : BancoDados::listarNomesConfiguracoes()) {
        // A fresh object for each name, so that no setting from the previous configuration remains
        // in the string being compared.
        TFbConexao rascunho;
        BancoDados::configurarConexao(&rascunho, nome);
        if (rascunho.getStringConexao().toLower() == alvo) {
            return BancoDados::getConfiguracao(nome);
        }
    }
    return nullptr;
}

TSql::TChaveEstrangeira TSql::TChaveEstrangeira::newChaveEstrangeira(const QString& nomePK, const QString& nomeFK,
                                                                     const QString& nomeTabela,
                                                                     const QString& nomeTabelaLigacao,
                                                                     const QString& updateRule,
                                                                     const QString& deleteRule)
{
    return {nomePK, nomeFK, nomeTabela, nomeTabelaLigacao, updateRule, deleteRule};
}

// Keeps the value both as a literal, ready for the statement text, and in its original form beside
// the blob flag.
TSql::TCampo TSql::TCampo::valorFixo(const QString& nome, const QVariant& valor, bool blob)
{
    return {nome, literal(valor), valor, blob};
}

// The instruction goes into the SELECT list of an insert-select as it stands, so it has to be an
// SQL expression, such as a column name or a calculation, and not a raw value that needs quoting.
TSql::TCampo TSql::TCampo::valorPorInstrucao(const QString& nome, const QString& instrucao)
{
    return {nome, instrucao, QVariant(), false};
}

TRef<TRegistro> TSql::newRegistro(const QString& tabela)
{
    return criar<TRegistro>(tabela);
}

// The entry point for builders that start from a class. When the analyser asks for it, the table
// is updated first and the analyser returned by that update is used, so callers must work with the
// returned pointer and not with one obtained earlier. A null class throws EClasseNula.
const TAnalisador* TSql::getAnalisadorAtualizado(const TClasse* classe)
{
    if (!classe) {
        throw EClasseNula(QStringLiteral("Classe não informada."));
    }
    const TAnalisador* analisador = TAnalisador::getInstancia(classe, getChaveAnalisador());
    return analisador->isAtualizarDdl() ? atualizarDdl(analisador) : analisador;
}

// Called by the insert, update and update-or-insert builders before any text is made, so a class
// whose table lacks a column is refused as a whole.
void TSql::exigirColunas(const TAnalisador* analisador)
{
    // The columns the table update makes for the class are those it persists: one the table does
    // not hold would be left out of the statement, and the object stored without its value.
    if (!analisador->isAtualizarDdl() || analisador->temAnotacao<Transiente>()) {
        return;
    }
    for (const TAtributo* atributo : analisador->listarAtributosDeclarados()) {
        // Skips the attributes that are persisted, and those left out on purpose: marked
        // Transiente themselves, read from another table, or declared in a class marked
        // Transiente. What remains is transient with no such reason, which here means that its
        // column is missing from the table.
        if (!atributo->isTransiente() || atributo->temAnotacao<Transiente>() || atributo->temTabelaOrigem()
            || analisador->temAnotacao<Transiente>(atributo->getClasse())) {
            continue;
        }
        bool adiada = false;
        {
            // The lock covers just the lookup in the shared set; the message is put together after
            // it is released.
            std::lock_guard trava(fTravaCatalogo);
            adiada = classesAdiadas.count(analisador->getClasse()) > 0;
        }
        throw EExcecao(QStringLiteral("Gravação recusada: a tabela \"%1\" não tem a coluna \"%2\" do atributo \"%3\", "
                                      "e o objeto não é gravado pela metade.%4")
                           .arg(analisador->getNomeTabela(), atributo->getNomeBanco(), atributo->getNome(),
                                adiada ? QStringLiteral("\rA estrutura da tabela será atualizada na próxima vez "
                                                        "que o programa iniciar.")
                                       : QString()));
    }
}

// The columns of an insert. Key columns that the persisted list lacks are put in front: with key
// ID and persisted NOME and VALOR, the result is ID, NOME, VALOR. The comparison ignores case, so
// a key already in the list is not written twice.
QStringList TSql::getCamposGravacao(const TAnalisador* analisador)
{
    QStringList campos;
    if (analisador->temAtributoChavePrimaria()) {
        for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
            if (!analisador->getCamposPersistencia().contains(chave->getNomeBanco(), Qt::CaseInsensitive)) {
                campos << chave->getNomeBanco();
            }
        }
    }
    return campos + analisador->getCamposPersistencia();
}

// ---- statements from a class ------------------------------------------------------------

QString TSql::getInstrucaoSelect(const TClasse* classe, const TCondicaoRef& condicao, bool utilizarPaginacao)
{
    // The analyser is obtained once and handed on to getFimSelect, so the column list and the
    // joins come from the same description of the class.
    const TAnalisador* analisador = getAnalisadorAtualizado(classe);
    QString sql = QStringLiteral("SELECT ");
    if (utilizarPaginacao) {
        // Pages count from 1: with 20 records a page, page 3 skips (3 - 1) * 20 = 40 rows and page
        // 1 skips none. REGISTROS_PAGINA occurs twice in the text, and both places need the same
        // value.
        sql += QStringLiteral("FIRST :REGISTROS_PAGINA SKIP ((:PAGINA - 1) * :REGISTROS_PAGINA) ");
    }
    bool primeiro = true;
    for (const TAtributo* atributo : analisador->listarAtributos()) {
        // A key attribute is selected even when it is transient, since without it the row read
        // could not be identified.
        if (atributo->isTransiente() && !atributo->isChavePrimaria()) {
            continue;
        }
        if (!primeiro) {
            sql += CR + QStringLiteral(", ");
        }
        primeiro = false;
        // "APELIDO.COLUNA" or "APELIDO.COLUNA as atributo_N"
        const QString consulta = atributo->getNomeConsulta();
        // Only the part before the first blank is a name to check: for "A.NOME as atributo_2" that
        // is "A.NOME".
        verificarQualificado(consulta.section(QLatin1Char(' '), 0, 0));
        sql += consulta;
    }
    return sql + CR + getFimSelect(classe, condicao, analisador);
}

// Writes everything from FROM onwards: the table or procedure, the joins to ancestor tables, the
// links declared by annotations, and the condition. The select and the count share it, so a count
// covers the same rows as the unpaged select. Callers without an analyser may leave it null.
QString TSql::getFimSelect(const TClasse* classe, const TCondicaoRef& condicao, const TAnalisador* analisador)
{
    if (!analisador) {
        analisador = getAnalisadorAtualizado(classe);
    }
    // Taken again from the analyser, because the loop below compares this pointer with the classes
    // that same analyser lists.
    classe = analisador->getClasse();
    const QString tabela = verificar(analisador->getNomeTabela());
    const QString apelido = verificar(analisador->getApelido());
    QString sql = QStringLiteral("FROM ") + tabela;
    // A class mapped to a selectable procedure passes its parameters in the FROM clause: P with
    // parameters A and B becomes "P(:A, :B) ".
    if (const auto* procedure = analisador->getAnotacao<TipoProcedure>()) {
        sql += QStringLiteral("(:") + verificar(procedure->getParametros()).join(QStringLiteral(", :"))
               + QStringLiteral(") ");
    } else {
        sql += QLatin1Char(' ');
    }
    sql += apelido + CR;

    // When the table of the class holds the columns of its ancestors too, there is nothing to join
    // from their tables. Their link annotations are still read further down.
    const bool gravaAncestrais = analisador->isGravarCamposAncestrais();
    const QString tabelaClasse = tabela;
    for (const TClasse* ancestral : analisador->getAncestrais()) {
        if (ancestral != classe && !gravaAncestrais) {
            // Such an ancestor has no table to join, and the continue also passes over the links
            // declared on it.
            if (analisador->temAnotacao<Transiente>(ancestral)) {
                continue;
            }
            const QString apelidoAncestral = verificar(analisador->getApelido(ancestral));
            sql += QStringLiteral("JOIN ") + verificar(analisador->getNomeTabela(ancestral)) + QLatin1Char(' ')
                   + apelidoAncestral + QStringLiteral(" ON (");
            // The tables are matched on every key column, under the same name on both sides: key
            // ID gives "B.ID = A.ID" for ancestor alias B and class alias A. An ancestor table
            // must therefore carry the key columns of the class.
            bool primeiro = true;
            if (analisador->temAtributoChavePrimaria()) {
                for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
                    if (!primeiro) {
                        sql += QStringLiteral(" AND ");
                    }
                    primeiro = false;
                    const QString coluna = verificar(chave->getNomeBanco());
                    sql += apelidoAncestral + QLatin1Char('.') + coluna + QStringLiteral(" = ") + apelido
                           + QLatin1Char('.') + coluna;
                }
            }
            sql += QLatin1Char(')') + CR;
        }
        for (const LeftJoin* ligacao : analisador->getAnotacoes<LeftJoin>(ancestral)) {
            const QString tabelaLigacao = verificar(ligacao->getTabela());
            // A linked table for which the catalogue gives no columns is left out, instead of
            // making the whole statement fail. The other kind of link below follows the same rule.
            if (getInfoCampos(tabelaLigacao).empty()) {
                continue;
            }
            const QStringList chaves = getCamposPK(tabelaLigacao);
            // The annotation names a single local column, so it can only be matched with a key of
            // exactly one column.
            if (chaves.size() != 1) {
                throw EExcecao(QStringLiteral("Falha ao criar o left join com a tabela \"%1\".").arg(tabelaLigacao));
            }
            sql += QStringLiteral("LEFT JOIN ") + tabelaLigacao + QStringLiteral(" ON(") + tabelaLigacao
                   + QLatin1Char('.') + verificar(chaves.first()) + QStringLiteral(" = ") + apelido
                   + QLatin1Char('.') + verificar(ligacao->getCampoLocal()) + QLatin1Char(')') + CR;
        }
        for (const Join* ligacao : analisador->getAnotacoes<Join>(ancestral)) {
            const QString tabelaLigacao = verificar(ligacao->getTabela());
            if (getInfoCampos(tabelaLigacao).empty()) {
                continue;
            }
            if (!ligacao->getInstrucaoLigacao().isEmpty()) {
                // the link as the class's code writes it
                sql += ligacao->getInstrucaoLigacao() + CR;
                continue;
            }
            switch (ligacao->getTipoLigacao()) {
            case TTipoLigacao::tlSimples:
                sql += QStringLiteral("JOIN ");
                break;
            case TTipoLigacao::tlLeft:
                sql += QStringLiteral("LEFT JOIN ");
                break;
            case TTipoLigacao::tlRight:
                sql += QStringLiteral("RIGHT JOIN ");
                break;
            }
            const QString apelidoLigacao = verificar(ligacao->getApelido());
            sql += tabelaLigacao + QLatin1Char(' ') + apelidoLigacao + QStringLiteral(" on(");
            QStringList pares;
            // First looks for a foreign key from the class's table to the linked one. If table
            // PEDIDO, alias P, holds CLIENTE_ID pointing to ID in the linked table, alias C, the
            // pair is "C.ID = P.CLIENTE_ID".
            for (const TCampoLigacao& par : getCamposChaveEstrangeira(tabelaClasse, tabelaLigacao)) {
                pares << apelidoLigacao + QLatin1Char('.') + par.campoLigado + QStringLiteral(" = ") + apelido
                             + QLatin1Char('.') + par.campoLocal;
            }
            if (pares.isEmpty()) {
                // Otherwise the foreign key may point the other way, from the linked table to the
                // class's table. The call swaps the tables, so campoLocal now belongs to the
                // linked side and campoLigado to the class; the two must be swapped here as well.
                for (const TCampoLigacao& par : getCamposChaveEstrangeira(tabelaLigacao, tabelaClasse)) {
                    pares << apelidoLigacao + QLatin1Char('.') + par.campoLocal + QStringLiteral(" = ") + apelido
                                 + QLatin1Char('.') + par.campoLigado;
                }
            }
            sql += pares.join(QStringLiteral(" and ")) + QLatin1Char(')') + CR;
        }
    }
    if (condicao) {
        sql += CR + condicao->getCondicao(true);
    }
    return sql;
}

// The single column is named QUANTIDADE_REGISTRO, the name by which a reader of the result has to
// ask for it.
QString TSql::getInstrucaoCount(const TClasse* classe, const TCondicaoRef& condicao)
{
    const TAnalisador* analisador = getAnalisadorAtualizado(classe);
    return QStringLiteral("SELECT COUNT(*) AS QUANTIDADE_REGISTRO") + CR + getFimSelect(classe, condicao, analisador);
}

QString TSql::getInstrucaoInsert(const TClasse* classe, bool retornarChaves)
{
    // The order matters: the table is updated, then checked for missing columns, and only then is
    // the column list read.
    const TAnalisador* analisador = getAnalisadorAtualizado(classe);
    exigirColunas(analisador);
    return getInstrucaoInsertRetornando(analisador->getNomeTabela(), getCamposGravacao(analisador),
                                        retornarChaves ? getCamposRetorno(analisador) : QStringList());
}

QString TSql::getInstrucaoUpdate(const TClasse* classe, const TCondicaoRef& condicao)
{
    const TAnalisador* analisador = getAnalisadorAtualizado(classe);
    exigirColunas(analisador);
    // With a condition, the table-based overload takes over. Either way only the persisted columns
    // are set; key columns are not added as they are for an insert.
    if (condicao) {
        return getInstrucaoUpdate(analisador->getNomeTabela(), analisador->getCamposPersistencia(), QVariantList(),
                                  condicao);
    }
    // the row of the class's own key columns: the table may list its key in another order, or have none
    const QStringList chaves = getColunasChave(analisador);
    // Refused only when neither side has a key. If the class has none but the table does, the
    // empty list passed below makes montarUpdate use the key of the table.
    if (chaves.isEmpty() && getCamposPK(analisador->getNomeTabela()).isEmpty()) {
        throw EExcecao(QStringLiteral("A tabela \"%1\" e a classe não têm chave primária: não há como localizar o "
                                      "registro a alterar.")
                           .arg(analisador->getNomeTabela()));
    }
    return montarUpdate(analisador->getNomeTabela(), analisador->getCamposPersistencia(), QVariantList(), QString(),
                        nullptr, chaves);
}

QString TSql::getInstrucaoUpdateOrInsert(const TClasse* classe, const QString& camposMatching)
{
    const TAnalisador* analisador = getAnalisadorAtualizado(classe);
    exigirColunas(analisador);
    return getInstrucaoUpdateOrInsertRetornando(analisador->getNomeTabela(), getCamposGravacao(analisador),
                                                camposMatching, getCamposRetorno(analisador));
}

// The key columns in the order the class lists them, which can differ from the order of
// getCamposPK. Values paired with this list must come from the class too, not from a row of the
// table.
QStringList TSql::getColunasChave(const TAnalisador* analisador)
{
    QStringList colunas;
    if (analisador->temAtributoChavePrimaria()) {
        for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
            colunas << chave->getNomeBanco();
        }
    }
    return colunas;
}

// The key of the class comes first and that of the table is the fallback; with neither, the list
// is empty and clausulaReturning adds nothing.
QStringList TSql::getCamposRetorno(const TAnalisador* analisador)
{
    const QStringList colunas = getColunasChave(analisador);
    return colunas.isEmpty() ? getCamposPK(analisador->getNomeTabela()) : colunas;
}

// ---- statements from a table ---------------------------------------------------------------

QString TSql::getInstrucaoSelect(const QString& tabela, const TCondicaoRef& condicao, const QStringList& campos)
{
    // An empty list asks for all the columns the catalogue knows, named one by one instead of by
    // an asterisk.
    const QStringList lista = campos.isEmpty() ? getCampos(tabela) : campos;
    QString sql = QStringLiteral("SELECT ") + verificar(lista).join(QLatin1Char(',')) + CR + QStringLiteral("FROM ")
                  + verificar(tabela);
    if (condicao) {
        sql += CR + condicao->getCondicao(true);
    }
    return sql;
}

QString TSql::getInstrucaoSelect(const QString& tabela, const TCondicaoRef& condicao)
{
    return getInstrucaoSelect(tabela, condicao, QStringList());
}

QString TSql::getInstrucaoExists(const QString& tabela, const TCondicaoRef& condicao)
{
    // RDB$DATABASE is Firebird's one-row system table, so the result is always a single row
    // holding 1 or 0, and the caller needs no test for an empty result.
    return QStringLiteral("SELECT IIF(EXISTS(SELECT 1 FROM ") + verificar(tabela) + QLatin1Char(' ')
           + textoCondicao(condicao, true) + QStringLiteral("), 1, 0) AS EXISTE FROM RDB$DATABASE");
}

QString TSql::getInstrucaoInsert(const QString& tabela, const QStringList& campos, bool retornarChaves,
                                 const QVariantList& valores)
{
    // a table without a key in the catalogue has nothing to give back
    return montarInsert(tabela, campos, valores)
           + (retornarChaves ? clausulaReturning(getCamposPK(tabela.toUpper().trimmed()), QString())
                             : QString());
}

QString TSql::getInstrucaoInsertRetornando(const QString& tabela, const QStringList& campos,
                                           const QStringList& camposRetorno)
{
    return montarInsert(tabela, campos, QVariantList()) + clausulaReturning(camposRetorno, QString());
}

// antes is the separator the text before it may need. montarInsert already ends in a blank, so
// inserts pass an empty one; an update-or-insert can end in the closing parenthesis of MATCHING
// and passes a blank.
QString TSql::clausulaReturning(const QStringList& colunas, const QString& antes)
{
    return colunas.isEmpty() ? QString() : antes + QStringLiteral("RETURNING ") + verificar(colunas).join(QStringLiteral(", "));
}

// Shared by the insert and update-or-insert builders. Columns ID and NOME without values give
// "INSERT INTO T(ID, NOME) VALUES(:ID, :NOME) "; with values, the literals take the places of the
// parameters. The trailing blank is relied on by what callers append.
QString TSql::montarInsert(const QString& tabela, const QStringList& campos, const QVariantList& valores)
{
    const QStringList lista = campos.isEmpty() ? getCampos(tabela) : campos;
    verificar(lista);
    exigirQuantidadeValores(lista, valores);
    const QString nomeTabela = verificar(tabela.toUpper().trimmed());
    QString sql = QStringLiteral("INSERT INTO ") + nomeTabela + QLatin1Char('(') + lista.join(QStringLiteral(", "))
                  + QStringLiteral(") VALUES(");
    for (qsizetype i = 0; i < lista.size(); ++i) {
        // The parameter bears the exact name of the column, which is how configurarParametros
        // finds the attribute for it.
        sql += (valores.isEmpty() ? QLatin1Char(':') + lista.at(i) : literal(valores.at(i))) + QStringLiteral(", ");
    }
    if (sql.endsWith(QStringLiteral(", "))) {
        sql.chop(2);
    }
    return sql + QStringLiteral(") ");
}

// Copies rows of a table into the same table, with some columns changed. For columns ID, NOME,
// VALOR, key ID and VALOR given as "VALOR * 2", the SELECT list becomes ":ID,NOME,VALOR * 2":
// unnamed columns copy themselves and the key waits for a new value.
QString TSql::getInstrucaoInsertSelectInterna(const QString& tabela, const std::vector<TCampo>& campos,
                                              const QString& condicao, bool copiarValoresChave)
{
    verificar(tabela);
    const QStringList colunas = getCampos(tabela);
    const QStringList chaves = getCamposPK(tabela);
    QStringList itens;
    for (const QString& coluna : colunas) {
        QString item = coluna;
        for (const TCampo& campo : campos) {
            // The comparison ignores case, and the first entry for a column wins over later ones
            // for the same column.
            if (campo.nome.compare(coluna, Qt::CaseInsensitive) == 0) {
                item = campo.instrucao;
                break;
            }
        }
        // Comes after the replacement on purpose: unless key values are to be copied, a key column
        // becomes a parameter even if campos gave an instruction for it. Copying the key unchanged
        // would collide with the source row.
        if (!copiarValoresChave && chaves.contains(coluna)) {
            item = QLatin1Char(':') + coluna;
        }
        itens << item;
    }
    QString sql = QStringLiteral("INSERT INTO ") + tabela + QLatin1Char('(') + colunas.join(QLatin1Char(','))
                  + QLatin1Char(')') + CR + QStringLiteral("SELECT ") + itens.join(QLatin1Char(',')) + CR
                  + QStringLiteral("FROM ") + tabela;
    if (!condicao.isEmpty()) {
        // The condition may come with or without the word WHERE; it is added only when missing.
        sql += CR
               + (condicao.toUpper().startsWith(QLatin1String("WHERE")) ? condicao : QStringLiteral("WHERE ") + condicao);
    }
    return sql;
}

QString TSql::getInstrucaoInsertSelect(const QString& tabela, const std::vector<TCampo>& campos,
                                       const QString& condicao, bool copiarValoresChave)
{
    return getInstrucaoInsertSelectInterna(tabela, campos, condicao, copiarValoresChave);
}

QString TSql::getInstrucaoInsertSelect(const QString& tabela, const std::vector<TCampo>& campos,
                                       const QVariantList& valoresChave)
{
    // Copies the one row with this key. The new key is left as parameters, and RETURNING gives
    // back the key the copy was stored with.
    const QString where = getClausulaWhere(tabela, valoresChave);
    return getInstrucaoInsertSelectInterna(tabela, campos, where, false) + CR + QStringLiteral("RETURNING ")
           + getCamposPK(tabela).join(QLatin1Char(','));
}

// The row is chosen in this order: a condition text, if not empty, ends the statement as it is;
// otherwise the columns of colunasChave or, failing those, the key of the table in the catalogue.
// Key values, when given, are written as literals in the order of those columns; without them each
// key column is a parameter.
QString TSql::montarUpdate(const QString& tabela, const QStringList& campos, const QVariantList& valores,
                           const QString& condicao, const QVariantList* valoresChave, const QStringList& colunasChave)
{
    const QStringList lista = campos.isEmpty() ? getCampos(tabela) : campos;
    verificar(lista);
    exigirQuantidadeValores(lista, valores);
    const QString nomeTabela = verificar(tabela.toUpper().trimmed());
    QString sql = QStringLiteral("UPDATE ") + nomeTabela + QStringLiteral(" SET ");
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const QString& campo = lista.at(i);
        // Without values, a column becomes "NOME = :NOME", so a key column that is also among the
        // fields shares one parameter name with the WHERE clause.
        sql += campo + (valores.isEmpty() ? QStringLiteral(" = :") + campo : QStringLiteral(" = ") + literal(valores.at(i)))
               + QStringLiteral(", ");
    }
    if (sql.endsWith(QStringLiteral(", "))) {
        sql.chop(2);
    }
    if (!condicao.isEmpty()) {
        return sql + QLatin1Char(' ') + condicao;
    }
    const QStringList chaves = colunasChave.isEmpty() ? getCamposPK(nomeTabela) : colunasChave;
    const bool comValores = valoresChave && !valoresChave->isEmpty();
    // The values are paired with the key columns by position: a shorter list would be read past
    // its end, and a longer one would lose values unnoticed.
    if (comValores && valoresChave->size() != chaves.size()) {
        throw EExcecao(QStringLiteral("A quantidade de valores informados não coincide com a quantidade de campos "
                                      "\"PK\" da tabela \"%1\".")
                           .arg(tabela));
    }
    sql += QStringLiteral(" WHERE ");
    for (qsizetype i = 0; i < chaves.size(); ++i) {
        const QString& chave = verificar(chaves.at(i));
        sql += chave + (comValores ? QStringLiteral(" = ") + literal(valoresChave->at(i)) : QStringLiteral(" = :") + chave)
               + QStringLiteral(" and ");
    }
    if (sql.endsWith(QStringLiteral(" and "))) {
        // Removes the last " and ", which is 5 characters long.
        sql.chop(5);
    }
    return sql;
}

// An empty valoresChave is accepted and leaves the key columns as parameters.
QString TSql::getInstrucaoUpdate(const QString& tabela, const QStringList& campos, const QVariantList& valores,
                                 const QVariantList& valoresChave)
{
    return montarUpdate(tabela, campos, valores, QString(), &valoresChave);
}

QString TSql::getInstrucaoUpdate(const QString& tabela, const QStringList& campos, const QVariantList& valores,
                                 const QVariant& valorChave)
{
    // For tables with a key of one column: a composite key fails the count check in montarUpdate.
    const QVariantList valoresChave{valorChave};
    return montarUpdate(tabela, campos, valores, QString(), &valoresChave);
}

QString TSql::getInstrucaoUpdate(const QString& tabela, const QStringList& campos, const QVariantList& valores,
                                 const TCondicaoRef& condicao)
{
    // A null or empty condition does not widen the update to the whole table: montarUpdate then
    // falls back to the key columns, written as parameters.
    return montarUpdate(tabela, campos, valores, textoCondicao(condicao, true), nullptr);
}

QString TSql::getInstrucaoUpdateOrInsert(const QString& tabela, const QStringList& campos,
                                         const QString& camposMatching, const QVariantList& valores)
{
    // The name is put in upper case and trimmed, as montarInsert does, so that the catalogue is
    // asked about the same table the statement names.
    return montarUpdateOrInsert(tabela, campos, camposMatching, valores)
           + clausulaReturning(getCamposPK(tabela.toUpper().trimmed()), QStringLiteral(" "));
}

QString TSql::getInstrucaoUpdateOrInsertRetornando(const QString& tabela, const QStringList& campos,
                                                   const QString& camposMatching, const QStringList& camposRetorno)
{
    return montarUpdateOrInsert(tabela, campos, camposMatching, QVariantList())
           + clausulaReturning(camposRetorno, QStringLiteral(" "));
}

// Puts "UPDATE OR " in front of the insert text, since Firebird's two statements agree up to the
// end of VALUES. Without MATCHING, Firebird finds the row by the primary key of the table, so a
// table without one needs camposMatching.
QString TSql::montarUpdateOrInsert(const QString& tabela, const QStringList& campos, const QString& camposMatching,
                                   const QVariantList& valores)
{
    QString sql = QStringLiteral("UPDATE OR ") + montarInsert(tabela, campos, valores);
    if (!camposMatching.isEmpty()) {
        sql += QStringLiteral(" MATCHING(") + listaMatching(camposMatching).toUpper() + QLatin1Char(')');
    }
    return sql;
}

QString TSql::getInstrucaoUpdateOrInsert(const QString& tabela, const QString& campos, const QString& camposMatching,
                                         const QVariantList& valores)
{
    // An empty text becomes an empty list, and so all the columns of the table.
    return getInstrucaoUpdateOrInsert(tabela, separarNomes(campos), camposMatching, valores);
}

QString TSql::getInstrucaoDelete(const QString& tabela, const QVariantList& valoresChave)
{
    // The values must follow the key order of the table, and their number is checked in
    // getClausulaWhere.
    return QStringLiteral("DELETE FROM ") + verificar(tabela.toUpper()) + CR + getClausulaWhere(tabela, valoresChave);
}

QString TSql::getInstrucaoDelete(const QString& tabela, const QVariant& valorChave)
{
    return getInstrucaoDelete(tabela, QVariantList{valorChave});
}

QString TSql::getInstrucaoDelete(const QString& tabela, const TObject* objeto)
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    const TAnalisador* analisador = getAnalisadorAtualizado(&objeto->getClasse());
    // each value with its own key attribute's column: the class may list its keys in another order
    // than the table's key, and the table may have no key of its own
    const QVariantList valores = analisador->getValoresChavePrimariaPersistencia(objeto);
    const QStringList colunas = getColunasChave(analisador);
    QList<std::pair<QString, QVariant>> pares;
    // Both lists have to run over the key attributes of the class in the same order, because value
    // i is taken as belonging to column i.
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        pares.append({colunas.at(i), valores.at(i)});
    }
    return QStringLiteral("DELETE FROM ") + verificar(tabela.toUpper()) + CR + clausulaWhere(pares);
}

// Guards statements that would otherwise reach a whole table. The condition is asked for without
// its WHERE, so that the word alone cannot make an empty condition look filled; a null condition
// counts as empty.
void TSql::exigirCondicao(const QString& instrucao, const QString& tabela, const TCondicaoRef& condicao)
{
    if (textoCondicao(condicao, false).trimmed().isEmpty()) {
        throw EExcecao(QStringLiteral("A instrução %1 sem condição foi recusada: ela alcançaria todos os registros da "
                                      "tabela \"%2\".")
                           .arg(instrucao, tabela));
    }
}

QString TSql::getInstrucaoDelete(const QString& tabela, const TCondicaoRef& condicao)
{
    // Has to come before the text is built: with an empty condition, what is left would be a
    // DELETE of every row.
    exigirCondicao(QStringLiteral("DELETE"), tabela, condicao);
    return QStringLiteral("DELETE FROM ") + verificar(tabela.toUpper()) + CR + textoCondicao(condicao, true);
}

QString TSql::getClausulaWhere(const QString& tabela, const QVariantList& valoresChave)
{
    const QStringList chaves = getCamposPK(tabela);
    // The loop below reads valoresChave by the index of the key column, so the sizes must agree; a
    // composite key also has to be complete to single out one row.
    if (valoresChave.size() != chaves.size()) {
        throw EExcecao(QStringLiteral("A quantidade de valores informados não coincide com a quantidade de campos "
                                      "\"PK\" da tabela \"%1\".")
                           .arg(tabela));
    }
    // the values come in the table's key order (a row of the table, getValoresPK)
    QList<std::pair<QString, QVariant>> pares;
    for (qsizetype i = 0; i < chaves.size(); ++i) {
        pares.append({chaves.at(i), valoresChave.at(i)});
    }
    return clausulaWhere(pares);
}

// ---- parameters and values --------------------------------------------------------------------

void TSql::configurarParametros(TFbConsulta& query, const TObject* objeto)
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    // Asks for the analyser directly, without the table update of getAnalisadorAtualizado: the
    // statement has already been built by now, and filling it does not need to touch the
    // structure.
    const TAnalisador* analisador = TAnalisador::getInstancia(&objeto->getClasse(), getChaveAnalisador());
    const TAtributo* atual = nullptr;
    try {
        for (const QString& nomeParametro : query.listarParametros()) {
            const QString nome = nomeParametro.toLower();
            // Cleared on each turn, so that a failure during the lookup is not reported under the
            // name of the previous attribute.
            atual = nullptr;
            // For ":PAR_NOME" the column "nome" is tried first and then the full name "par_nome",
            // so a column whose own name starts with the prefix is still found.
            if (nome.startsWith(QLatin1String("par_"))) {
                atual = analisador->getAtributoPorNomeBanco(nome.mid(4));
            }
            if (!atual) {
                atual = analisador->getAtributoPorNomeBanco(nome);
            }
            if (!atual) {
                // A parameter that matches no attribute is set to null. Callers with values of
                // their own for such parameters, the page number for instance, must set them after
                // this call or they are overwritten.
                query.setParametro(nomeParametro, QVariant());
                continue;
            }
            QVariant valor;
            try {
                valor = atual->getValorPersistencia(objeto);
                // An empty value is replaced: an automatic attribute takes the next number from
                // its table, others their default. The object is const here, so a generated number
                // reaches only the query and is not stored back in the object.
                if (Variantes::isNuloOuVazio(valor)) {
                    if (atual->isValorAutomatico()) {
                        // The number must come from the table that holds the column: the class's
                        // own when it also stores the columns of its ancestors, otherwise the
                        // table of the class that declares the attribute.
                        const TClasse* dona = analisador->isGravarCamposAncestrais() ? analisador->getClasse()
                                                                                     : atual->getClasse();
                        valor = getProximoValorCampo(analisador->getNomeTabela(dona), atual->getNomeBanco(),
                                                     query.getConexao(), QString(), 1);
                    } else {
                        valor = atual->getValorPadraoPersistencia();
                    }
                }
                // Text longer than the attribute allows is cut instead of refused: with size 5,
                // "ABCDEFG" is stored as "ABCDE". The length counts QString characters, not bytes,
                // and a size of zero means no limit.
                if (!Variantes::isNuloOuVazio(valor) && Tipos::isTexto(atual->getTipo()) && atual->getTamanho() > 0) {
                    const QString texto = textoParametro(valor);
                    if (texto.size() > atual->getTamanho()) {
                        valor = texto.left(atual->getTamanho());
                    }
                }
                // Booleans are stored as 1 or 0. An empty value stays as it is, so unknown does
                // not turn into false.
                if (atual->getTipo() == Tipos::NOME_TIPO_BOOLEAN && !Variantes::isNuloOuVazio(valor)) {
                    valor = valor.toBool() ? 1 : 0;
                }
            } catch (const std::exception& e) {
                throw EExcecao(QStringLiteral("Falha ao configurar o parametro para o atributo \"%1\"\rMsg: %2")
                                   .arg(atual->getNome(), mensagemDe(e)));
            }
            // Blob contents are sent as bytes: a byte array unchanged, anything else by way of its
            // text. An empty blob takes the ordinary path below.
            if (atual->isBlob() && !Variantes::isNuloOuVazio(valor)) {
                query.setParametroBytes(nomeParametro, valor.metaType().id() == QMetaType::QByteArray
                                                           ? valor.toByteArray()
                                                           : Conversoes::toMemoryStream(valor.toString()));
            } else {
                query.setParametro(nomeParametro, valor);
            }
        }
    } catch (const std::exception& e) {
        // Wraps the inner message, so the final text names the column first and then the attribute
        // with the cause. The name is empty when the failure came before an attribute was found.
        throw EExcecao(QStringLiteral("Falha ao definir o valor para o atributo %1\r%2")
                           .arg(atual ? atual->getNomeBanco() : QString(), mensagemDe(e)));
    }
}

qint64 TSql::getProximoValorCampo(const QString& tabela, const QString& campo, TFbConexao* conexaoConsulta,
                                  const QString& condicao, int incremento)
{
    // The key for the cached query holds everything its text depends on, except the condition.
    // That is why only calls without a condition may use the cache.
    const QString identificador = QStringLiteral("proximoValor*") + tabela.toUpper() + QLatin1Char('*') + campo
                                  + QLatin1Char('*') + QString::number(incremento);
    // the cached query is this builder's, shared by every thread that inserts
    std::lock_guard trava(fTravaCatalogo);
    try {
        verificar(tabela);
        verificar(campo);
        std::unique_ptr<TFbConsulta> propria;
        TFbConsulta* query = nullptr;
        if (condicao.isEmpty()) {
            query = getQuery(identificador);
        } else {
            // A query of its own, freed on return: kept under the identifier, its condition would
            // be applied to later calls for the same column.
            propria = newQuery(true);
            query = propria.get();
        }
        // Set on every call, because a cached query may last have run on another connection.
        query->setConexao(conexaoConsulta ? conexaoConsulta : conexao);
        if (query->getSql().isEmpty()) {
            // If the highest value is 41 and incremento is 1, the result is 42; in an empty table
            // max is null, coalesce makes it 0 and the result is 1.
            QString sql = QStringLiteral("select coalesce(max(") + campo + QStringLiteral(") ,0) + ")
                          + QString::number(incremento) + QStringLiteral(" as proximo_valor") + CR
                          + QStringLiteral("from ") + tabela;
            if (!condicao.isEmpty()) {
                sql += CR
                       + (condicao.toLower().startsWith(QLatin1String("where")) ? condicao
                                                                               : QStringLiteral("where ") + condicao);
            }
            query->setSql(sql);
        }
        // A query found still open is refreshed, since its row could hold an earlier maximum.
        if (query->isAberta()) {
            query->atualizar();
        } else {
            abrirCatalogo(*query);
        }
        const qint64 valor = query->getInteiro(QStringLiteral("proximo_valor"));
        // The value is read first and the query closed after it, so that the next call runs the
        // statement again.
        query->fechar();
        return valor;
    } catch (const std::exception&) {
        // a statement that failed is not kept
        if (condicao.isEmpty()) {
            destruirQuery(identificador);
        }
        // The caller gets this one message whatever the cause was, and the original error text is
        // not passed on.
        throw EExcecao(QStringLiteral("O campo não pode ser incrementado."));
    }
}

QVariant TSql::getProximoId(TFbConexao* conexaoConsulta, const QString& tabela, int indiceCampoChave,
                            const TCondicaoRef& condicao)
{
    const QStringList chaves = getCamposPK(tabela);
    // Tested before the list is indexed; a table without a key fails here for any index.
    if (indiceCampoChave < 0 || indiceCampoChave >= chaves.size()) {
        throw EExcecao(QStringLiteral("O campo não pode ser incrementado."));
    }
    // The condition goes without its WHERE, which getProximoValorCampo adds. When it is empty, the
    // call uses the cached query.
    return getProximoValorCampo(tabela, chaves.at(indiceCampoChave), conexaoConsulta, textoCondicao(condicao, false),
                                1);
}

void TSql::executar(TFbConexao* conexaoConsulta, const QString& instrucao)
{
    auto query = newQuery(true, conexaoConsulta);
    query->setSql(instrucao);
    query->executar();
}

bool TSql::exists(TFbConexao* conexaoConsulta, const QString& tabela, const TCondicaoRef& condicao)
{
    // The statement is built by the instance that belongs to the given connection, since catalogue
    // knowledge is kept per instance; an unknown connection falls back to the default
    // configuration.
    TSql* sql = getInstancia(getConfiguracao(conexaoConsulta));
    auto query = sql->newQuery(true, conexaoConsulta);
    query->setSql(sql->getInstrucaoExists(tabela, condicao));
    if (condicao) {
        // The parameters exist only once the SQL text is set, and need their values before the
        // query opens, so this step has to stay between the two.
        condicao->configurarParametros(*query);
    }
    query->abrir();
    return query->getInteiro(QStringLiteral("existe")) == 1;
}

void TSql::setVariavelContextoTransacao(TFbConexao* conexaoConsulta, const QString& nome, const QVariant& valor)
{
    auto query = newQuery(true, conexaoConsulta);
    // RDB$SET_CONTEXT is a function, so it is called through a one-row SELECT and the query is
    // opened, not executed. Variables in USER_TRANSACTION last as long as the transaction, so the
    // readers of this one have to run in the same transaction.
    query->setSql(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', ") + literal(nome) + QStringLiteral(", ")
                  + literal(valor) + QStringLiteral(") FROM RDB$DATABASE"));
    query->abrir();
}

void TSql::ajustarGenerator(TFbConexao* conexaoConsulta)
{
    // The procedure has to exist in the connected database; the overload with a generator name
    // builds its own block and does not need it.
    executar(conexaoConsulta, QStringLiteral("EXECUTE PROCEDURE AJUSTA_GENERATORS"));
}

QString TSql::getInstrucaoAjustarGenerator(const QString& generator, const QString& condicao, const QString& campo,
                                           const QString& tabela)
{
    // As in the insert-select, the word WHERE is optional in the condition, and a blank condition
    // leaves the maximum to be taken over the whole table.
    QString where = condicao.trimmed();
    if (!where.isEmpty() && !where.toUpper().startsWith(QLatin1String("WHERE"))) {
        where = QStringLiteral("WHERE ") + where;
    }
    // SET GENERATOR takes a constant, not a variable, so the block reads the maximum and joins it
    // to the text of an inner statement: a maximum of 120 runs "SET GENERATOR G TO 120;", and an
    // empty table sets it to 0.
    return QStringLiteral("EXECUTE BLOCK AS   DECLARE VARIABLE valor_maximo INTEGER; BEGIN   SELECT MAX(")
           + verificar(campo) + QStringLiteral(") FROM ") + verificar(tabela)
           + (where.isEmpty() ? QString() : QLatin1Char(' ') + where) + QStringLiteral(" INTO :valor_maximo; ")
           + QStringLiteral("  EXECUTE STATEMENT 'SET GENERATOR ") + verificar(generator)
           + QStringLiteral(" TO ' || coalesce(valor_maximo,0) || ';'; ") + QStringLiteral("END ");
}

void TSql::ajustarGenerator(TFbConexao* conexaoConsulta, const QString& generator, const QString& condicao,
                            const QString& campo, const QString& tabela)
{
    executar(conexaoConsulta, getInstrucaoAjustarGenerator(generator, condicao, campo, tabela));
}

// ---- scripts from data ---------------------------------------------------------------------------

QString TSql::gerarScriptsUpdateOrInsert(const QString& tabela, const QString& condicao,
                                         const QString& camposExcluidos, const QString& camposMatching)
{
    auto query = newQuery(true);
    // The condition is appended unchanged, so here it must bring its own WHERE; that also lets it
    // carry an ORDER BY, which then sets the order of the scripts.
    query->setSql(QStringLiteral("SELECT * FROM ") + verificar(tabela) + QLatin1Char(' ') + condicao);
    query->abrir();
    QList<TCampoDataSet> campos;
    for (const QString& nome : query->listarCampos()) {
        // The scripts need just names and values, so type and size are left unknown.
        campos.append({nome, TTipoCampo::Desconhecido, 0});
    }
    std::vector<QVariantList> linhas;
    for (; !query->isEof(); query->proximo()) {
        QVariantList linha;
        for (qsizetype i = 0; i < campos.size(); ++i) {
            linha << query->getValor(int(i));
        }
        linhas.push_back(linha);
    }
    TDataSet dados;
    // The rows are moved into a data set, so that both overloads produce their scripts through the
    // same code.
    dados.carregar(campos, std::move(linhas));
    return gerarScriptsUpdateOrInsert(dados, tabela, camposExcluidos, camposMatching);
}

QString TSql::gerarScriptsUpdateOrInsert(TDataSet& dados, const QString& tabela, const QString& camposExcluidos,
                                         const QString& camposMatching)
{
    // Blanks are removed and both separators accepted, but the comparison below is case-sensitive:
    // an excluded name must be written as the data set spells it.
    const QStringList excluidos =
        QString(camposExcluidos).replace(QLatin1Char(';'), QLatin1Char(',')).remove(QLatin1Char(' ')).split(QLatin1Char(','));
    const QString matching = camposMatching.isEmpty() ? QString() : listaMatching(camposMatching);
    QStringList campos;
    TInfoCampo info;
    for (const TCampoDataSet& campo : dados.campos()) {
        // Fields the table does not have, such as a calculated column of the query, are left out,
        // as the script could not store them.
        if (!excluidos.contains(campo.nome) && tryGetInfoCampo(tabela, campo.nome, info)) {
            campos << verificar(campo.nome);
        }
    }
    // each row's VALUES list is made of its literals in field order, never by replacing
    // placeholders in a text that already holds other fields' values
    const QString inicio = QStringLiteral("UPDATE OR INSERT INTO ") + verificar(tabela.toUpper()) + QLatin1Char('(')
                           + campos.join(QLatin1Char(',')).toUpper() + QStringLiteral(") VALUES(");
    // Constant for all rows: with MATCHING on ID, each script ends in ") MATCHING(ID);".
    const QString fim =
        QLatin1Char(')') + (matching.isEmpty() ? QString() : QStringLiteral(" MATCHING(") + matching.toUpper() + QLatin1Char(')'))
        + QLatin1Char(';');
    // Kept so that the caller's data set is left on the record where it stood; a negative position
    // means there is none to go back to.
    const int atual = dados.registroAtual();
    QStringList scripts;
    for (int registro = 0; registro < dados.quantidadeRegistros(); ++registro) {
        QStringList literais;
        for (const QString& campo : campos) {
            // The index is looked up by name, because campos leaves some fields out and its
            // positions no longer agree with those of the data set.
            literais << literal(dados.valor(registro, dados.indiceCampo(campo)));
        }
        scripts << inicio + literais.join(QLatin1Char(',')) + fim;
    }
    if (atual >= 0) {
        dados.posicionar(atual);
    }
    // One statement per row, with no separator after the last; a data set without rows gives empty
    // text.
    return scripts.join(CR);
}

QVariantList TSql::getValoresPK(const QString& tabela, const TDataSet& dados)
{
    // Reads the current row of the data set in the key order of the table, which is the order
    // getClausulaWhere and the delete by key values expect. The data set must contain the key
    // columns.
    QVariantList valores;
    for (const QString& chave : getCamposPK(tabela)) {
        valores << dados.valor(chave);
    }
    return valores;
}
