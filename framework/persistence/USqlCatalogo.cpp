/*
 * Reads the Firebird system tables for TSql and keeps a class's table in step with its attributes.
 * The lerX methods run a catalogue statement and return plain rows; the getX methods over columns,
 * primary keys and foreign keys put a cache keyed by upper-case names in front of them, under
 * fTravaCatalogo. The class analyser reaches the same answers through TCatalogoSql, which
 * TFornecedorCatalogoSql hands out per configuration. atualizarDdl compares the declared
 * attributes with those answers, runs the missing DDL on a separate connection, erases the cached
 * columns and key of the table and only then has the analyser rebuilt. That order matters, because
 * a rebuild over the old cache would still miss the new columns.
 */
#include "USql.h"

#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UArquivos.h"
#include "UBancoDados.h"
#include "UAnexoMantido.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UIdentificadorSql.h"
#include "UTipos.h"

// The catalogue half of TSql: the system tables read once per table and run, and the
// automatic tables of the "TELVORAN.FDB" databases.

namespace {

const QChar CR = QChar(13);

using IdentificadorSql::verificar;

// A text column of the catalogue comes padded with blanks (CHAR(31)).
QString textoCatalogo(const QVariant& valor)
{
    // A null QVariant comes out as an empty text, so callers need no null test of their own.
    return valor.toString().trimmed();
}

// Works on the text getTipoCampo wrote, not on the type code. Types written with a size are
// matched by their beginning, so "NUMERIC(15,2)" gives Decimal and "VARCHAR(60)" gives Texto.
TTipoCampo tipoCampoCatalogo(const QString& tipo)
{
    if (tipo.startsWith(u"SMALLINT") || tipo.startsWith(u"INTEGER") || tipo.startsWith(u"BIGINT")) {
        return TTipoCampo::Inteiro;
    }
    if (tipo.startsWith(u"NUMERIC") || tipo.startsWith(u"DECIMAL") || tipo.startsWith(u"FLOAT")
        || tipo.startsWith(u"DOUBLE")) {
        return TTipoCampo::Decimal;
    }
    // Compared whole, as are the next two: these types carry no size, and "TIME" is also the
    // beginning of "TIMESTAMP".
    if (tipo == u"DATE") {
        return TTipoCampo::Data;
    }
    if (tipo == u"TIME") {
        return TTipoCampo::Hora;
    }
    if (tipo == u"TIMESTAMP") {
        return TTipoCampo::DataHora;
    }
    if (tipo.startsWith(u"CHAR") || tipo.startsWith(u"VARCHAR")) {
        return TTipoCampo::Texto;
    }
    if (tipo.startsWith(u"BLOB")) {
        return TTipoCampo::Blob;
    }
    // Reached with the empty type text of a code getTipoCampo does not know, and with the empty
    // record of a column that was not found.
    return TTipoCampo::Desconhecido;
}

// What the class analyser reads of a TSql.
class TCatalogoSql : public ICatalogo {
public:
    explicit TCatalogoSql(TSql* sql) : fSql(sql) {}
    bool conectar() override { return fSql->conectarCatalogo(); }
    // A missing column, or a table that cannot be read, arrives as an empty record: nomeCampo is
    // empty and the type is Desconhecido. The read failure itself stops in tryGetInfoCampo.
    TInfoCampo getInfoCampo(const QString& tabela, const QString& campo) override
    {
        const TSql::TInfoCampo info = fSql->getInfoCampo(tabela, campo);
        TInfoCampo r;
        r.nomeCampo = info.nomeCampo;
        r.tamanhoCampo = info.tamanhoCampo;
        r.escalaCampo = info.escalaCampo;
        r.chavePrimaria = info.chavePrimaria;
        r.chaveEstrangeira = info.chaveEstrangeira;
        r.tipoCampo = tipoCampoCatalogo(info.tipoCampo);
        return r;
    }
    std::vector<TCampoLigacao> getCamposChaveEstrangeira(const QString& tabela,
                                                         const QString& tabelaReferenciada) override
    {
        // An empty name means "any table" to the statement underneath, so passing one on would
        // bring links the analyser did not ask about.
        if (tabela.isEmpty() || tabelaReferenciada.isEmpty()) {
            return {};
        }
        return fSql->getCamposChaveEstrangeira(tabela, tabelaReferenciada);
    }

private:
    TSql* fSql;  // lives for the whole run, like the catalogue it hands out
};

}  // namespace

// ---- catalogue statements ----------------------------------------------------------------

QString TSql::getInstrucaoCamposPK(const QString& tabela)
{
    // the segments are those of the constraint's index: an unnamed key ("INTEG_n") has an
    // index of another name ("RDB$PRIMARYn")
    return QStringLiteral("select s.rdb$field_name nome_campo from rdb$relation_constraints c left join "
                          "rdb$index_segments s on(s.rdb$index_name = c.rdb$index_name) where "
                          "c.rdb$constraint_type = 'PRIMARY KEY'   and c.rdb$relation_name = upper(")
           + Conversoes::toSql(QVariant(tabela)) + QStringLiteral(") order by s.rdb$field_position");
}

// The size is the first positive value of precision, segment length and field length. The
// catalogue keeps the scale negative, hence the sign change: NUMERIC(15,2) has precision 15 and
// scale -2 and comes back as 15 and 2. A VARCHAR(60) in a single-byte character set has neither
// precision nor segment length and falls through to its field length, 60.
QString TSql::getInstrucaoInfoCampos()
{
    return QStringLiteral(
        "select info.rdb$field_name as nome_campo , iif(coalesce(field.rdb$field_precision, 0) > 0, "
        "field.rdb$field_precision, iif(coalesce(field.rdb$segment_length, 0) > 0, field.rdb$segment_length, "
        "field.rdb$field_length)) as tamanho_campo , field.rdb$field_scale * -1 as escala , field.rdb$field_type as "
        "tipo , field.rdb$field_sub_type as subtipo from rdb$fields field join rdb$relation_fields info on "
        "(info.rdb$field_source = field.rdb$field_name) where info.rdb$relation_name = upper(:nome_tabela)");
}

// Goes from the foreign key to the constraint on each side, then to the index segments of each,
// paired by position. For a key (A, B) that references (X, Y) this gives A-X and B-Y; without the
// position in the join every column would meet every other, four rows instead of two. A null or
// empty parameter switches its own filter off.
QString TSql::getInstrucaoCamposChaveEstrangeira()
{
    return QStringList{
        QStringLiteral("select campo_tabela.rdb$field_name as nome_campo"),
        QStringLiteral(", campo_tabela_ligacao.rdb$field_name as nome_campo_ligacao"),
        QStringLiteral("from rdb$ref_constraints fk"),
        // each side's segments are those of its constraint's index (unnamed constraints
        // have indexes of other names)
        QStringLiteral("join rdb$relation_constraints tabela on (tabela.rdb$constraint_name = fk.rdb$constraint_name)"),
        QStringLiteral("join rdb$relation_constraints tabela_ligacao on (tabela_ligacao.rdb$constraint_name = "
                       "fk.rdb$const_name_uq)"),
        QStringLiteral("join rdb$index_segments campo_tabela on (campo_tabela.rdb$index_name = tabela.rdb$index_name)"),
        QStringLiteral("join rdb$index_segments campo_tabela_ligacao on (campo_tabela_ligacao.rdb$index_name = "
                       "tabela_ligacao.rdb$index_name and campo_tabela_ligacao.rdb$field_position = "
                       "campo_tabela.rdb$field_position)"),
        QStringLiteral("where ((coalesce(cast(:nome_fk as char(31)), '') = '') or (fk.rdb$constraint_name = "
                       "upper(:nome_fk)))"),
        QStringLiteral("  and ((coalesce(cast(:nome_tabela as char(31)), '') = '') or (tabela.rdb$relation_name = "
                       "upper(:nome_tabela)))"),
        QStringLiteral("  and ((coalesce(cast(:nome_tabela_ligacao as char(31)), '') = '') or "
                       "(tabela_ligacao.rdb$relation_name = upper(:nome_tabela_ligacao)))"),
        QStringLiteral("order by campo_tabela.rdb$field_position")}
        .join(CR);
}

// The filter is on the referenced side (dados_pk): nome_tabela is the table that holds the foreign
// key, and nome_tabela_ligacao the one it points to, which is the table asked about.
QString TSql::getInstrucaoChavesEstrangeiras()
{
    return QStringList{
        QStringLiteral("select distinct fk.rdb$const_name_uq as nome_pk"),
        QStringLiteral(", fk.rdb$constraint_name as nome_fk"),
        QStringLiteral(", dados_fk.rdb$relation_name as nome_tabela"),
        QStringLiteral(", dados_pk.rdb$relation_name as nome_tabela_ligacao"),
        QStringLiteral(", fk.rdb$update_rule as update_rule"),
        QStringLiteral(", fk.rdb$delete_rule as delete_rule"),
        QStringLiteral("from rdb$ref_constraints fk"),
        QStringLiteral("left join rdb$relation_constraints dados_fk on(dados_fk.rdb$constraint_name = "
                       "fk.rdb$constraint_name)"),
        QStringLiteral("left join rdb$relation_constraints dados_pk on(dados_pk.rdb$constraint_name = "
                       "fk.rdb$const_name_uq)"),
        QStringLiteral("where ((coalesce(cast(:tabela as char(31)),'') = '') or (dados_pk.rdb$relation_name = "
                       "upper(:tabela)))")}
        .join(CR);
}

// rdb$relations is joined for its flag and type, which keep system tables and other kinds of
// relation out of the answer.
QString TSql::getInstrucaoTabelasPorNomeCampo()
{
    return QStringList{QStringLiteral("select distinct f.rdb$relation_name as nome_tabela"),
                       QStringLiteral("from rdb$relation_fields f"),
                       QStringLiteral("join rdb$relations r on(r.rdb$relation_name = f.rdb$relation_name)"),
                       QStringLiteral("where f.rdb$field_name = upper(:nome_campo)"),
                       QStringLiteral("and r.rdb$system_flag = 0"),
                       QStringLiteral("and r.rdb$relation_type in(0,4,5)")}
        .join(CR);
}

// No filter by kind: the name of a view or of a system table is found as well.
QString TSql::getInstrucaoExisteTabela()
{
    return QStringList{QStringLiteral("SELECT TABELA.RDB$RELATION_NAME"), QStringLiteral("FROM RDB$RELATIONS TABELA"),
                       QStringLiteral("WHERE TABELA.RDB$RELATION_NAME = UPPER(:NOME_TABELA)")}
        .join(CR);
}

// Size and scale must already be in their final form, as getInstrucaoInfoCampos returns them: code
// 8 with sub-type 1, size 9 and scale 2 gives "NUMERIC(9,2)", while code 16 with sub-type 0 gives
// "BIGINT" and ignores both. An unknown code gives an empty text.
QString TSql::getTipoCampo(int tipo, int subtipo, int tamanho, int escala)
{
    const QString numerico = QStringLiteral("(%1,%2)").arg(tamanho).arg(escala);
    switch (tipo) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
    case 16:
        if (subtipo == 1) {
            return QStringLiteral("NUMERIC") + numerico;
        }
        if (subtipo == 2) {
            return QStringLiteral("DECIMAL") + numerico;
        }
        // Sub-type 0 is the plain integer; a sub-type other than 0, 1 and 2 gives an empty text,
        // which tipoCampoCatalogo turns into Desconhecido.
        return subtipo == 0 ? (tipo == 8 ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT")) : QString();
    case 10:
        return QStringLiteral("FLOAT");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 14:
        // For the two text types the size goes straight into the parentheses, with no scale.
        return QStringLiteral("CHAR(%1)").arg(tamanho);
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(tamanho);
    case 261:
        return QStringLiteral("BLOB SUB_TYPE %1 SEGMENT SIZE %2").arg(subtipo).arg(tamanho);
    default:
        return {};
    }
}

// ---- readers -----------------------------------------------------------------------------------

void TSql::abrirCatalogo(TFbConsulta& query)
{
    // A query on some other connection is simply opened: the renewal below concerns this
    // instance's own attachment only.
    if (!conexao || query.getConexao() != conexao) {
        query.abrir();
        return;
    }
    // the builder keeps its attachment for the whole run
    AnexoMantido::ler(*conexao, getNomeConfiguracaoConexao(), [&query] { query.abrir(); });
}

// Leaves chavePrimaria and chaveEstrangeira false; getInfoCampos fills them in afterwards from the
// two other readers. A table that does not exist gives no rows and so an empty list, not an error.
std::vector<TSql::TInfoCampo> TSql::lerInfoCampos(const QString& tabela)
{
    auto query = newQuery(true);
    query->setSql(getInstrucaoInfoCampos());
    query->setParametro(QStringLiteral("nome_tabela"), tabela);
    // The statement and its parameters have to be complete before this call, since the opening may
    // be repeated on a new attachment.
    abrirCatalogo(*query);
    std::vector<TInfoCampo> campos;
    for (; !query->isEof(); query->proximo()) {
        TInfoCampo info;
        info.nomeCampo = textoCatalogo(query->getValor(QStringLiteral("nome_campo")));
        info.tamanhoCampo = query->getValor(QStringLiteral("tamanho_campo")).toInt();
        info.escalaCampo = query->getValor(QStringLiteral("escala")).toInt();
        info.tipoCampo = getTipoCampo(query->getValor(QStringLiteral("tipo")).toInt(),
                                      query->getValor(QStringLiteral("subtipo")).toInt(), info.tamanhoCampo,
                                      info.escalaCampo);
        campos.push_back(info);
    }
    return campos;
}

// Gives the key columns in key order and goes to the database on each call. isChaveDevida and
// getInstrucoesChave call it directly for that reason: they decide about DDL and must see the key
// as it is now, not as getCamposPK remembers it.
QStringList TSql::lerCamposPK(const QString& tabela)
{
    auto query = newQuery(true);
    query->setSql(getInstrucaoCamposPK(tabela));
    abrirCatalogo(*query);
    QStringList chaves;
    for (; !query->isEof(); query->proximo()) {
        chaves << textoCatalogo(query->getValor(QStringLiteral("nome_campo")));
    }
    return chaves;
}

// The pairs are ordered by position in the key alone. When several foreign keys match, the first
// columns of all of them come before the second ones, so neighbouring pairs may belong to
// different keys.
std::vector<TSql::TCampoLigacao> TSql::lerCamposChaveEstrangeira(const QString& tabela, const QString& tabelaLigacao,
                                                                 const QString& nomeChaveEstrangeira)
{
    auto query = newQuery(true);
    query->setSql(getInstrucaoCamposChaveEstrangeira());
    query->setParametro(QStringLiteral("nome_fk"), nomeChaveEstrangeira);
    query->setParametro(QStringLiteral("nome_tabela"), tabela);
    query->setParametro(QStringLiteral("nome_tabela_ligacao"), tabelaLigacao);
    abrirCatalogo(*query);
    std::vector<TCampoLigacao> pares;
    for (; !query->isEof(); query->proximo()) {
        pares.push_back({textoCatalogo(query->getValor(QStringLiteral("nome_campo"))),
                         textoCatalogo(query->getValor(QStringLiteral("nome_campo_ligacao")))});
    }
    return pares;
}

// ---- cached answers ----------------------------------------------------------------------------------

std::vector<TSql::TInfoCampo> TSql::getInfoCampos(const QString& tabela)
{
    // The mutex has to be recursive: getCamposPK and getCamposChaveEstrangeira, called below, take
    // it again on the same thread, and atualizarDdl arrives here already holding it.
    std::lock_guard trava(fTravaCatalogo);
    // Upper case makes "Cliente" and "CLIENTE" share one entry; atualizarDdl erases with the same
    // form.
    const QString chave = tabela.toUpper();
    const auto it = cacheCampos->find(chave);
    if (it != cacheCampos->end()) {
        return it->second;
    }
    // An empty answer is cached too. A table that does not exist yet therefore stays without
    // columns here until atualizarDdl creates it and erases the entry.
    std::vector<TInfoCampo> campos;
    try {
        campos = lerInfoCampos(tabela);
        const QStringList chaves = getCamposPK(tabela);
        QStringList estrangeiras;
        // The empty linked table asks for the links to any table, so a column is flagged whichever
        // foreign key it belongs to.
        for (const TCampoLigacao& par : getCamposChaveEstrangeira(tabela, QString())) {
            estrangeiras << par.campoLocal.toUpper();
        }
        for (TInfoCampo& info : campos) {
            info.chavePrimaria = chaves.contains(info.nomeCampo);
            info.chaveEstrangeira = estrangeiras.contains(info.nomeCampo.toUpper());
        }
    } catch (const std::exception&) {
        // Thrown before the cache is written, so a failure leaves no entry and the next call reads
        // the table again.
        throw EExcecao(QStringLiteral("Falha ao buscar os campos da tabela \"%1\".").arg(tabela));
    }
    (*cacheCampos)[chave] = campos;
    return campos;
}

TSql::TInfoCampo TSql::getInfoCampo(const QString& tabela, const QString& campo)
{
    TInfoCampo info;
    tryGetInfoCampo(tabela, campo, info);
    return info;
}

TSql::TInfoCampo TSql::getInfoCampo(const TClasse* classe, const QString& campo)
{
    // The table name comes from the class's analyser under this configuration's key, and the rest
    // is the lookup by table.
    return getInfoCampo(TAnalisador::getInstancia(classe, getChaveAnalisador())->getNomeTabela(), campo);
}

bool TSql::tryGetInfoCampo(const QString& tabela, const QString& campo, TInfoCampo& info)
{
    // Cleared before the search, so a record reused from call to call, as in the loop of
    // atualizarDdl, never keeps the data of the column before it.
    info = TInfoCampo();
    try {
        const QString procurado = campo.toUpper();
        for (const TInfoCampo& candidato : getInfoCampos(tabela)) {
            if (candidato.nomeCampo.toUpper() == procurado) {
                info = candidato;
                return true;
            }
        }
    } catch (const std::exception&) {
        // an unreadable table answers the empty record
    }
    return false;
}

// A read failure goes on to the caller here, whereas tryGetInfoCampo turns it into "no such
// column".
QStringList TSql::getCampos(const QString& tabela)
{
    QStringList nomes;
    for (const TInfoCampo& info : getInfoCampos(tabela)) {
        nomes << info.nomeCampo;
    }
    return nomes;
}

QStringList TSql::getCamposPK(const QString& tabela)
{
    std::lock_guard trava(fTravaCatalogo);
    const QString chave = tabela.toUpper();
    const auto it = cacheCamposPK->find(chave);
    // An empty entry is not trusted: a table without a key is read again each time, so a key added
    // to it later is noticed. Only a key that was found stays cached.
    if (it != cacheCamposPK->end() && !it->second.isEmpty()) {
        return it->second;
    }
    QStringList chaves;
    try {
        chaves = lerCamposPK(tabela);
    } catch (const std::exception& e) {
        // getInfoCampos catches this one too and replaces it with its own message, so the server's
        // text reaches only those who ask for the key directly.
        throw EExcecao(QStringLiteral("Falha ao buscar as chaves primárias da tabela \"%1\".\rMsg: %2")
                           .arg(tabela, mensagemDe(e)));
    }
    (*cacheCamposPK)[chave] = chaves;
    return chaves;
}

std::vector<TSql::TCampoLigacao> TSql::getCamposChaveEstrangeira(const QString& tabela, const QString& tabelaLigacao,
                                                                 const QString& nomeChaveEstrangeira)
{
    std::lock_guard trava(fTravaCatalogo);
    // The "*" keeps the two names apart: without it, "AB" with "C" and "A" with "BC" would share
    // an entry. An empty linked table gives a key such as "CLIENTE*", the entry for all links of
    // that table.
    const QString chave = tabela.toUpper() + QLatin1Char('*') + tabelaLigacao.toUpper();
    // Without a table the search spans the whole database; such an answer is neither looked up in
    // the cache nor kept in it.
    if (!tabela.isEmpty()) {
        const auto it = cacheChavesEstrangeiras->find(chave);
        if (it != cacheChavesEstrangeiras->end()) {
            return it->second;
        }
    }
    std::vector<TCampoLigacao> pares = lerCamposChaveEstrangeira(tabela, tabelaLigacao, nomeChaveEstrangeira);
    if (!tabela.isEmpty()) {
        (*cacheChavesEstrangeiras)[chave] = pares;
    }
    return pares;
}

QString TSql::getCampoLigacao(const QString& tabela, const QString& tabelaLigacao, const QString& campo)
{
    // When the column takes part in more than one foreign key between the two tables, the first
    // pair in key position order wins.
    for (const TCampoLigacao& par : getCamposChaveEstrangeira(tabela, tabelaLigacao)) {
        if (par.campoLocal == campo) {
            return par.campoLigado;
        }
    }
    return {};
}

std::vector<TSql::TChaveEstrangeira> TSql::getChavesEstrangeiras(const QVariant& tabela)
{
    auto query = newQuery(true);
    query->setSql(getInstrucaoChavesEstrangeiras());
    // Null and empty both become a null parameter, which the statement's coalesce reads as "no
    // filter".
    query->setParametro(QStringLiteral("tabela"), Variantes::isNuloOuVazio(tabela) ? QVariant() : tabela);
    // Nothing is cached here: each call reads the constraints again.
    abrirCatalogo(*query);
    std::vector<TChaveEstrangeira> chaves;
    for (; !query->isEof(); query->proximo()) {
        chaves.push_back(TChaveEstrangeira::newChaveEstrangeira(
            textoCatalogo(query->getValor(QStringLiteral("nome_pk"))),
            textoCatalogo(query->getValor(QStringLiteral("nome_fk"))),
            textoCatalogo(query->getValor(QStringLiteral("nome_tabela"))),
            textoCatalogo(query->getValor(QStringLiteral("nome_tabela_ligacao"))),
            textoCatalogo(query->getValor(QStringLiteral("update_rule"))),
            textoCatalogo(query->getValor(QStringLiteral("delete_rule")))));
    }
    return chaves;
}

// Reads the database on each call. The case of the column name does not matter, since the
// statement puts it in upper case.
QStringList TSql::getTabelasPorNomeCampo(const QString& campo)
{
    auto query = newQuery(true);
    query->setSql(getInstrucaoTabelasPorNomeCampo());
    query->setParametro(QStringLiteral("nome_campo"), campo);
    abrirCatalogo(*query);
    QStringList tabelas;
    for (; !query->isEof(); query->proximo()) {
        tabelas << textoCatalogo(query->getValor(QStringLiteral("nome_tabela")));
    }
    return tabelas;
}

QStringList TSql::getCountPorNomeCampo(const QString& campo, const QString& /*condicao*/)
{
    return getTabelasPorNomeCampo(campo);
}

bool TSql::existeTabela(const QString& tabela)
{
    try {
        auto query = newQuery(true);
        query->setSql(getInstrucaoExisteTabela());
        query->setParametro(QStringLiteral("NOME_TABELA"), tabela);
        abrirCatalogo(*query);
        return !query->isEof();
    } catch (const std::exception&) {
        // A failed read also answers false, so false does not prove that the table is missing. In
        // atualizarDdl it leads to a CREATE TABLE, which the server refuses when the table is
        // there after all.
        return false;
    }
}

bool TSql::conectarCatalogo()
{
    // Holds the lock while connecting, so two threads that find the connection closed do not both
    // try to open it.
    std::lock_guard trava(fTravaCatalogo);
    if (!conexao) {
        return false;
    }
    try {
        if (!conexao->isConectado()) {
            conexao->conectar();
        }
        return conexao->isConectado();
    } catch (const std::exception&) {
        // A failure to connect becomes a plain false; the analyser learns that there is no
        // catalogue, not why.
        return false;
    }
}

std::shared_ptr<ICatalogo> TSql::getCatalogo()
{
    std::lock_guard trava(fTravaCatalogo);
    // Made once and then shared. It only points back to this TSql, which has to outlive whoever
    // holds the pointer.
    if (!fCatalogo) {
        fCatalogo = std::make_shared<TCatalogoSql>(this);
    }
    return fCatalogo;
}

// ---- automatic tables -----------------------------------------------------------------------------------

QString TSql::getTipoBancoDados(const TAtributo* atributo)
{
    // Tested before the type, so a string attribute marked as blob becomes a BLOB and not a
    // VARCHAR. The text stops at "SEGMENT SIZE" on purpose: getTamanhoBancoDados supplies the
    // number, giving "BLOB SUB_TYPE 1 SEGMENT SIZE 80".
    if (atributo->isBlob()) {
        return QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE");
    }
    const QString tipo = Tipos::getNomeTipo(atributo->getTipo());
    if (tipo == Tipos::NOME_TIPO_CHAR) {
        return QStringLiteral("CHAR");
    }
    // A JSON attribute is stored as text whatever its own type is, unless it was already taken as
    // a blob or a char above.
    if (tipo == Tipos::NOME_TIPO_STRING || atributo->isJSON()) {
        return QStringLiteral("VARCHAR");
    }
    // a Word holds up to 65535: more than a SMALLINT takes
    if (tipo == Tipos::NOME_TIPO_INTEGER || tipo == Tipos::NOME_TIPO_WORD) {
        return QStringLiteral("INTEGER");
    }
    if (tipo == Tipos::NOME_TIPO_INT64) {
        return QStringLiteral("BIGINT");
    }
    // Integer, Word and Int64 have returned above, so only the remaining integer types and the
    // enumerations get a SMALLINT. Moving this test up would narrow their columns.
    if (Tipos::TIPOS_INTEIROS().contains(tipo) || atributo->isEnum()) {
        return QStringLiteral("SMALLINT");
    }
    if (Tipos::TIPOS_DECIMAIS().contains(tipo)) {
        return QStringLiteral("DECIMAL");
    }
    if (tipo == Tipos::NOME_TIPO_BOOLEAN) {
        return QStringLiteral("SMALLINT");
    }
    if (tipo == Tipos::NOME_TIPO_DATE) {
        return QStringLiteral("DATE");
    }
    if (tipo == Tipos::NOME_TIPO_DATE_TIME) {
        return QStringLiteral("TIMESTAMP");
    }
    if (tipo == Tipos::NOME_TIPO_TIME) {
        return QStringLiteral("TIME");
    }
    if (tipo == Tipos::NOME_TIPO_VARIANT) {
        // A Variant fixes no column type. Raising here makes atualizarDdl fail before it sends
        // anything to the database.
        throw EExcecao(QStringLiteral("Tipo de atributo não previsto."));
    }
    return {};
}

// Gives the part that follows the type name, ready to be appended to getTipoBancoDados: "(60)" for
// text, "(15,2)" for decimals, " 80" for a blob, and nothing for types that take no size.
QString TSql::getTamanhoBancoDados(const TAtributo* atributo)
{
    const QString tipo = getTipoBancoDados(atributo);
    int tamanho = atributo->getTamanho();
    int escala = atributo->getEscala();
    const bool numerico = tipo == u"NUMERIC" || tipo == u"DECIMAL";
    const bool blob = tipo.startsWith(u"BLOB");
    // Size 0 means the attribute gives none. The defaults then make a string VARCHAR(255), a JSON
    // text VARCHAR(2000) and a decimal DECIMAL(15,2).
    if (tamanho == 0) {
        if (numerico) {
            tamanho = 15;
        } else if (tipo == u"CHAR") {
            tamanho = 10;
        } else if (tipo == u"VARCHAR") {
            tamanho = atributo->isJSON() ? 2000 : 255;
        } else if (blob) {
            tamanho = 80;
        }
    }
    // Scale 0 also counts as not given: a decimal of size 10 and scale 0 becomes "(10,2)".
    if (escala == 0 && numerico) {
        escala = 2;
    }
    if (tipo == u"CHAR" || tipo == u"VARCHAR") {
        return QStringLiteral("(%1)").arg(tamanho);
    }
    if (numerico) {
        return QStringLiteral("(%1,%2)").arg(tamanho).arg(escala);
    }
    if (blob) {
        // The leading blank separates the number from "SEGMENT SIZE", since the caller joins the
        // two texts directly.
        return QLatin1Char(' ') + QString::number(tamanho);
    }
    return {};
}

QString TSql::getGeradorChave(TFbConexao* conexaoConsulta, const QString& tabela, const QString& coluna)
{
    // Upper case first, because the digest in a shortened name depends on the spelling;
    // getInstrucoesChave builds the name the same way, so both arrive at the same generator.
    const QString regra = QStringLiteral("GEN_") + tabela.toUpper() + QLatin1Char('_') + coluna.toUpper();
    const QString nome = getNomeObjetoTabela(regra);
    TFbConsulta query(conexaoConsulta);
    query.setUnidirecional(true);
    query.setSql(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) AS NOME FROM RDB$GENERATORS "
                                "WHERE RDB$GENERATOR_NAME IN (:NOME, :CORTADO)"));
    query.setParametro(QStringLiteral("NOME"), nome);
    // For a rule name of up to 31 characters both parameters are the same text; they differ only
    // when the name had to be shortened.
    query.setParametro(QStringLiteral("CORTADO"), regra.left(31));
    query.abrir();
    QString achado;
    for (; !query.isEof(); query.proximo()) {
        achado = query.getTexto(QStringLiteral("NOME"));
        // The rows come in no set order, so the loop goes on until the current name turns up; the
        // cut name is the answer only when the current one is not there.
        if (achado == nome) {
            break;
        }
    }
    return achado.isEmpty() ? QString() : verificar(achado);
}

QString TSql::getMarcaTabela()
{
    // isTabelaMarcada compares the stored description with this text. If the wording changes,
    // tables created with the old one are no longer recognised and are not completed.
    return QStringLiteral("Criada pela atualização automática de tabelas.");
}

bool TSql::isTabelaMarcada(const QString& tabela)
{
    auto descricao = newQuery(true);
    descricao->setSql(QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                     "UPPER(:TABELA)"));
    descricao->setParametro(QStringLiteral("TABELA"), tabela);
    abrirCatalogo(*descricao);
    // A table that does not exist, or one without a description, counts as not marked.
    return !descricao->isEof() && descricao->getTexto(QStringLiteral("RDB$DESCRIPTION")).trimmed() == getMarcaTabela();
}

bool TSql::isChaveDevida(const QString& tabela, const std::vector<const TAtributo*>& chaves)
{
    // Only what this framework can show it made is completed: a table the update created carries
    // its mark, written in the same transaction. Names show nothing ("GEN_<tabela>_ID" and
    // "<tabela>_BI" are a common convention): a table without the mark, or with a trigger of its
    // own, belongs to someone else and stays as it is.
    if (chaves.size() != 1 || !isTabelaMarcada(tabela)) {
        return false;
    }
    const QString coluna = chaves.front()->getNomeBanco();
    auto gatilhos = newQuery(true);
    // Looks for two things at once: a user trigger on this table, whatever its name, and a trigger
    // on any table under the name the update would use. The second would make the CREATE TRIGGER
    // fail.
    gatilhos->setSql(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE (RDB$RELATION_NAME = UPPER(:TABELA) "
                                    "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0) OR RDB$TRIGGER_NAME = UPPER(:NOME)"));
    gatilhos->setParametro(QStringLiteral("TABELA"), tabela);
    gatilhos->setParametro(QStringLiteral("NOME"), getNomeGatilho(tabela));
    abrirCatalogo(*gatilhos);
    if (!gatilhos->isEof()) {
        return false;
    }
    // With a key in place only the trigger, and perhaps the generator, is owed; getInstrucoesChave
    // then leaves the constraint out.
    if (!lerCamposPK(tabela).isEmpty()) {
        return true;
    }
    // the key goes only on a column that takes no null, as the update makes it
    auto naoNula = newQuery(true);
    naoNula->setSql(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = UPPER(:TABELA) "
                                   "AND RDB$FIELD_NAME = UPPER(:CAMPO) AND RDB$NULL_FLAG = 1"));
    naoNula->setParametro(QStringLiteral("TABELA"), tabela);
    naoNula->setParametro(QStringLiteral("CAMPO"), coluna);
    abrirCatalogo(*naoNula);
    return !naoNula->isEof();
}

QString TSql::getNomeGatilho(const QString& tabela)
{
    // A table name of up to 28 characters keeps the whole suffix (28 + 3 = 31). A longer one loses
    // the end of it: 30 characters leave only the "_".
    return (tabela.toUpper() + QStringLiteral("_BI")).left(31);
}

// The order of the list is the order of execution: the constraint, then the generator, then the
// trigger, whose body names the generator and so needs it to exist.
QStringList TSql::getInstrucoesChave(const QString& tabela, const std::vector<const TAtributo*>& chaves)
{
    QStringList instrucoes;
    if (lerCamposPK(tabela).isEmpty()) {
        // every key column: a key of the first column alone would refuse rows the class tells apart
        QStringList colunasChave;
        for (const TAtributo* chave : chaves) {
            colunasChave << verificar(chave->getNomeBanco());
        }
        instrucoes << QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD CONSTRAINT ")
                          + getNomeObjetoTabela(QStringLiteral("PK_") + tabela) + QStringLiteral(" PRIMARY KEY (")
                          + colunasChave.join(QStringLiteral(", ")) + QStringLiteral(");");
    }
    // A key of several columns gets the constraint only; the generator and trigger number a single
    // column.
    if (chaves.size() != 1) {
        return instrucoes;
    }
    const QString colunaChave = verificar(chaves.front()->getNomeBanco());
    // one made before (under the earlier cut name among them) is kept
    QString generator = getGeradorChave(conexao, tabela, colunaChave);
    if (generator.isEmpty()) {
        // For table CLIENTE and column ID this is GEN_CLIENTE_ID, the name getGeradorChave looks
        // for first.
        generator = getNomeObjetoTabela(QStringLiteral("GEN_") + tabela.toUpper() + QLatin1Char('_') + colunaChave.toUpper());
        instrucoes << QStringLiteral("CREATE GENERATOR ") + generator + QLatin1Char(';');
    }
    // never CREATE OR ALTER: a trigger of that name is someone else's, and the update fails rather than replace it
    instrucoes << QStringLiteral("CREATE TRIGGER ") + getNomeGatilho(tabela) + QStringLiteral(" FOR ") + tabela + CR
                      + QStringLiteral("ACTIVE BEFORE INSERT POSITION 0") + CR + QStringLiteral("as") + CR
                      + QStringLiteral("begin") + CR + QStringLiteral("if (new.") + colunaChave
                      + QStringLiteral(" is null) then") + CR + QStringLiteral("new.") + colunaChave
                      + QStringLiteral(" = gen_id(") + generator + QStringLiteral(",1);") + CR + QStringLiteral("end;");
    // The trigger fills the key only when the insert leaves it null, so a row that brings its own
    // key value keeps it and does not advance the generator.
    return instrucoes;
}

void TSql::executarDdl(const QStringList& instrucoes, QString& script)
{
    // On a connection of its own, in one transaction: the table, its key, generator and trigger are
    // made whole or not at all. It waits for a table another connection holds only so long: a program
    // that wrote the table keeps its retained transaction as long as it runs.
    TFbConexao ddl;
    BancoDados::configurarConexao(&ddl, getConfiguracaoConexao());
    // With automatic commit each statement would stand on its own, and a failure in the trigger
    // would leave behind a table without it.
    ddl.setAutoCommit(false);
    ddl.setEsperaBloqueio(fEsperaBloqueioDdl);
    ddl.conectar();
    for (const QString& instrucao : instrucoes) {
        // Set before the statement runs, so that when it raises, the caller's message shows this
        // statement and not the whole list.
        script = instrucao;
        TFbConsulta query(&ddl);
        query.setUnidirecional(true);
        query.setSql(instrucao);
        query.executar();
    }
    // the engine makes the key's index as it commits: that is where a table in use is met
    script = instrucoes.join(CR);
    // The only commit: an exception in the loop leaves the method without reaching it.
    ddl.commit();
}

QString TSql::getNomeObjetoTabela(const QString& nome)
{
    // the catalogue keeps 31 characters: a longer name keeps its beginning and ends in a digest
    // of the whole, so that two long table names that begin alike never get the same name
    constexpr int LIMITE = 31;
    if (nome.size() <= LIMITE) {
        return nome;
    }
    // 22 characters of the name, the "_" and 8 of the digest make exactly 31. The digest is taken
    // from the name as given, so the same name in another case ends differently.
    const QString resumo = Arquivos::md5Texto(nome).left(8);
    return nome.left(LIMITE - resumo.size() - 1) + QLatin1Char('_') + resumo;
}

// Compares the declared attributes with the table and builds one CREATE TABLE or ALTER TABLE, plus
// the key statements when they are due. It then runs them together and returns a rebuilt analyser.
// The caller should go on with the returned analyser, because the one passed in was built before
// the update.
const TAnalisador* TSql::atualizarDdl(const TAnalisador* analisador)
{
    const TClasse* classe = analisador->getClasse();
    // statements for a class are built on any thread while the analyser reads the catalogue
    // on this same connection: the update runs alone
    std::unique_lock trava(fTravaCatalogo);
    // The cheap ways out come first: another database, a class already handled or put off in this
    // run, or one that does not ask for updates gets its analyser back unchanged.
    if (!conexao || !conexao->getBanco().toUpper().contains(QLatin1String("TELVORAN.FDB"))
        || classesAtualizadas.count(classe) || classesAdiadas.count(classe) || !analisador->isAtualizarDdl()) {
        return analisador;
    }
    if (analisador->temAnotacao<Transiente>()) {
        // A transient class has no table to update; marking it spares the later calls the
        // annotation test.
        classesAtualizadas.insert(classe);
        return analisador;
    }
    const QString tabela = analisador->getNomeTabela();
    // Serves twice: it is the statement being built and, after a failure, the text shown in the
    // message.
    QString script;
    // Collects attribute names, not column names, and includes those whose column already exists:
    // reconstruir needs the full list of what the class persists.
    QStringList persistentes;
    bool completando = false;
    try {
        // The name is joined into the DDL as plain text, so it is checked before any statement is
        // built.
        verificar(tabela);
        std::vector<const TAtributo*> chaves;
        bool chaveAdicionada = false;
        // One column definition, for example "NOME VARCHAR(60)" or "VALOR DECIMAL(15,2)".
        const auto coluna = [this](const TAtributo* a) {
            return verificar(a->getNomeBanco()) + QLatin1Char(' ') + getTipoBancoDados(a) + getTamanhoBancoDados(a);
        };
        if (existeTabela(tabela)) {
            TInfoCampo info;
            for (const TAtributo* a : analisador->listarAtributosDeclarados()) {
                if (a->isChavePrimaria()) {
                    chaves.push_back(a);
                }
                if (a->temAnotacao<Transiente>()) {
                    continue;
                }
                persistentes << a->getNome();
                if (tryGetInfoCampo(tabela, a->getNomeBanco(), info)) {
                    continue;
                }
                // The heading is written only when the first missing column turns up, so an empty
                // script means the table already has every column.
                if (script.isEmpty()) {
                    script = QStringLiteral("ALTER TABLE ") + tabela + CR;
                }
                script += QStringLiteral("ADD ") + coluna(a);
                if (a->isChavePrimaria()) {
                    // The primary key added later in the same run needs columns that take no null.
                    script += QStringLiteral(" NOT NULL");
                    chaveAdicionada = true;
                }
                script += QLatin1Char(',');
            }
            // Each ADD ends in a comma, and the last one becomes the semicolon: "ADD A INTEGER,ADD
            // B DATE;".
            if (script.endsWith(QLatin1Char(','))) {
                script.back() = QLatin1Char(';');
            }
        } else {
            script = QStringLiteral("CREATE TABLE ") + tabela + QStringLiteral(" (");
            bool primeira = true;
            for (const TAtributo* a : analisador->listarAtributosDeclarados()) {
                if (a->temAnotacao<Transiente>()) {
                    continue;
                }
                persistentes << a->getNome();
                // Here the comma goes before each column except the first, so there is nothing to
                // correct at the end.
                script += (primeira ? QString(CR) : QLatin1Char(',') + QString(CR)) + coluna(a);
                primeira = false;
                if (a->isChavePrimaria()) {
                    script += QStringLiteral(" NOT NULL");
                    chaves.push_back(a);
                    chaveAdicionada = true;
                }
            }
            script += QStringLiteral(");");
        }
        QStringList instrucoes;
        if (!script.isEmpty()) {
            instrucoes << script;
        }
        if (script.startsWith(QLatin1String("CREATE TABLE"))) {
            // the mark that shows, in later runs, that the framework made this table
            instrucoes << QStringLiteral("COMMENT ON TABLE ") + tabela + QStringLiteral(" IS ")
                              + Conversoes::toSql(QVariant(getMarcaTabela())) + QLatin1Char(';');
        }
        // the key, generator and trigger go with the key column the update adds; a table whose
        // key column is there already gets them only when it shows it is one this update made
        if (chaveAdicionada) {
            instrucoes << getInstrucoesChave(tabela, chaves);
        } else if (isChaveDevida(tabela, chaves)) {
            // Set before the key statements are built, so a failure in building them also puts the
            // class off until the next start.
            completando = true;
            instrucoes << getInstrucoesChave(tabela, chaves);
        }
        // A table that is up to date costs only catalogue reads: no second connection is opened.
        if (!instrucoes.isEmpty()) {
            executarDdl(instrucoes, script);
        }
        // what this update made is read again (tables made by others keep their cached answer)
        cacheCampos->erase(tabela.toUpper());
        // Both entries go after the commit and before reconstruir; otherwise the rebuilt analyser
        // would read the columns cached before the update.
        cacheCamposPK->erase(tabela.toUpper());
    } catch (const std::exception& e) {
        // nothing of it was kept: a table another connection holds, or a key an earlier run owes
        // that cannot be made, waits for the next start; any other failure is tried again by the
        // class's next statement
        const bool ocupada = TFbConexao::isConflitoBloqueio(e);
        // Once in classesAdiadas the class returns at the top of this method for the rest of the
        // run. After any other failure it is in neither set, so its next statement tries again.
        if (ocupada || completando) {
            classesAdiadas.insert(classe);
        }
        const QString motivo =
            ocupada ? QStringLiteral("\rA tabela está em uso por outra conexão: a estrutura dela será atualizada na "
                                     "próxima vez que o programa iniciar.")
                    : QString();
        throw EExcecao(QStringLiteral("Falha ao atualizar a estrutura da tabela \"%1\".%2\r\rScript: %3\r%4")
                           .arg(tabela, motivo, script, mensagemDe(e)));
    }
    // the analyser takes its own lock and reads the catalogue under this one: not while it is held
    trava.unlock();
    // from now on the statements include every column the class declares
    const TAnalisador* atualizado = TAnalisador::reconstruir(classe, analisador->getConfiguracao(), persistentes);
    // Taken again because classesAtualizadas is shared between threads.
    trava.lock();
    // Marked only after the rebuild: if reconstruir raises, the class is not taken as done and its
    // next statement comes through here again.
    classesAtualizadas.insert(classe);
    return atualizado;
}

// ---- the analyser's catalogue -------------------------------------------------------------------

QString TFornecedorCatalogoSql::getNomeConfiguracaoPadrao()
{
    // asked on every analyser request: the settings file is read once
    std::lock_guard trava(fTrava);
    // The flag, not an empty name, tells that the settings were read, so an empty answer is kept
    // too. If the read raises, the flag stays false and the next request tries again.
    if (!fNomePadraoLido) {
        fNomePadrao = BancoDados::getNomeConfiguracao();
        fNomePadraoLido = true;
    }
    return fNomePadrao;
}

std::shared_ptr<ICatalogo> TFornecedorCatalogoSql::getCatalogo(const QString& nomeConfiguracao)
{
    // a configuration without name comes as its identity, and its builder was made when the
    // analyser's key was handed out (TAcessoDados::getChaveAnalisador)
    if (TSql* sql = TSql::getInstanciaExistente(nomeConfiguracao)) {
        return sql->getCatalogo();
    }
    BancoDados::TConfiguracao* configuracao = BancoDados::getConfiguracao(nomeConfiguracao);
    if (!configuracao) {
        // A name that matches neither a builder nor a configuration gives a null catalogue, which
        // the caller has to expect.
        return nullptr;
    }
    return TSql::getInstancia(configuracao)->getCatalogo();
}

void TFornecedorCatalogoSql::instalar()
{
    // The supplier owns no builder; it finds them through TSql on each request.
    Catalogos::definirFornecedor(std::make_shared<TFornecedorCatalogoSql>());
}
