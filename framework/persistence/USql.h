#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "UAcessoDados.h"
#include "UCatalogo.h"
#include "UCondicao.h"

class TAnalisador;
class TAtributo;
class TClasse;
class TDataSet;
class TObject;
class TRegistro;

// The Firebird statements of the framework (dialect 3), built from an annotated entity
// class or from a table name and its columns, and the reader of the database catalogue
// with its caches and the automatic tables of the "TELVORAN.FDB" databases. One TSql per
// connection configuration for the whole run (getInstancia). Statements are plain text;
// only the operations that say so run anything. A line break inside a statement is a
// single carriage return.
//
// The analyser reads its catalogue from any thread (getCatalogo) and statements for a class
// are built on any thread: one lock guards the catalogue caches, the automatic table update
// with its list of updated classes, and the shared next-value queries. A configuration without
// name has the TSql of its database (getIdentidade).
class TSql : public TAcessoDadosEstatico {
public:
    // One column as the catalogue describes it.
    struct TInfoCampo {
        QString nomeCampo;
        int tamanhoCampo = 0;
        int escalaCampo = 0;
        bool chavePrimaria = false;
        bool chaveEstrangeira = false;
        QString tipoCampo;  // "VARCHAR(60)", "NUMERIC(15,2)", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"...
    };
    // campoLocal: the column of the table; campoLigado: the matching column of the linked table.
    using TCampoLigacao = ::TCampoLigacao;
    struct TChaveEstrangeira {
        QString nomePK;
        QString nomeFK;
        QString nomeTabela;
        QString nomeTabelaLigacao;
        QString updateRule;
        QString deleteRule;
        static TChaveEstrangeira newChaveEstrangeira(const QString& nomePK, const QString& nomeFK,
                                                     const QString& nomeTabela, const QString& nomeTabelaLigacao,
                                                     const QString& updateRule, const QString& deleteRule);
    };
    // A column of an ad-hoc row or of an INSERT ... SELECT: `instrucao` is the SQL text of the value.
    struct TCampo {
        QString nome;
        QString instrucao;
        QVariant valor;
        bool blob = false;
        // The value, written as its SQL literal.
        static TCampo valorFixo(const QString& nome, const QVariant& valor, bool blob = false);
        // SQL text the code gives (an expression of the copied row).
        static TCampo valorPorInstrucao(const QString& nome, const QString& instrucao);
    };

    static QString nomeQualificado() { return QStringLiteral("USql.TSql"); }
    // The TSql of a configuration (none: the default one), made on first request.
    static TSql* getInstancia(BancoDados::TConfiguracao* configuracao = nullptr);
    // The builder already made for a configuration identity (getIdentidade); null when none is.
    static TSql* getInstanciaExistente(const QString& identidade);
    // The configuration whose connection settings are those of the connection, case ignored; none otherwise.
    static BancoDados::TConfiguracao* getConfiguracao(TFbConexao* conexao);

    // ---- statements from an entity class ----
    // Each first brings the class's table up to date (when the class asks for it). The writing
    // ones (INSERT, UPDATE, UPDATE OR INSERT) refuse a class whose table still lacks the column
    // of an attribute it persists (its update put off, failed or never run): an object is
    // stored whole or not at all.
    QString getInstrucaoSelect(const TClasse* classe, const TCondicaoRef& condicao, bool utilizarPaginacao);
    QString getInstrucaoCount(const TClasse* classe, const TCondicaoRef& condicao);
    // The columns of the class (its keys first, when its ancestors' tables hold them).
    QString getInstrucaoInsert(const TClasse* classe, bool retornarChaves);
    // Without a condition: the row of the class's own key columns, as parameters.
    QString getInstrucaoUpdate(const TClasse* classe, const TCondicaoRef& condicao);
    QString getInstrucaoUpdateOrInsert(const TClasse* classe, const QString& camposMatching);
    // The class's analyser on this configuration, its table brought up to date first when it asks for it.
    const TAnalisador* getAnalisadorAtualizado(const TClasse* classe);
    // The columns an INSERT or UPDATE OR INSERT of the class writes: its persisted columns, after
    // the key columns they lack (a class whose ancestors have tables of their own writes the
    // shared key into its own row too).
    static QStringList getCamposGravacao(const TAnalisador* analisador);
    // The columns of the class's key attributes, each attribute's own, in attribute order: what
    // a statement for its objects looks rows up by (the table's key may list them in another
    // order, or the table may have none).
    static QStringList getColunasChave(const TAnalisador* analisador);
    // What an INSERT or UPDATE OR INSERT for the class gives back: its key columns (a class
    // without key attributes: the table's).
    QStringList getCamposRetorno(const TAnalisador* analisador);
    QString getFimSelect(const TClasse* classe, const TCondicaoRef& condicao, const TAnalisador* analisador);

    // ---- statements from a table (columns: the catalogue's when the list is empty) ----
    QString getInstrucaoSelect(const QString& tabela, const TCondicaoRef& condicao, const QStringList& campos);
    QString getInstrucaoSelect(const QString& tabela, const TCondicaoRef& condicao);
    QString getInstrucaoExists(const QString& tabela, const TCondicaoRef& condicao);
    // Without values: parameters named after the columns.
    QString getInstrucaoInsert(const QString& tabela, const QStringList& campos, bool retornarChaves,
                               const QVariantList& valores = {});
    // Parameters named after the columns; the columns named come back (RETURNING), none: nothing.
    QString getInstrucaoInsertRetornando(const QString& tabela, const QStringList& campos,
                                         const QStringList& camposRetorno);
    // A copy of the row with those key values; the new keys come back (RETURNING).
    QString getInstrucaoInsertSelect(const QString& tabela, const std::vector<TCampo>& campos,
                                     const QVariantList& valoresChave);
    // The copy of the rows of a condition, keys copied or left as parameters.
    QString getInstrucaoInsertSelect(const QString& tabela, const std::vector<TCampo>& campos,
                                     const QString& condicao, bool copiarValoresChave);
    QString getInstrucaoUpdate(const QString& tabela, const QStringList& campos, const QVariantList& valores,
                               const QVariantList& valoresChave);
    QString getInstrucaoUpdate(const QString& tabela, const QStringList& campos, const QVariantList& valores,
                               const QVariant& valorChave);
    QString getInstrucaoUpdate(const QString& tabela, const QStringList& campos, const QVariantList& valores,
                               const TCondicaoRef& condicao);
    QString getInstrucaoUpdateOrInsert(const QString& tabela, const QStringList& campos,
                                       const QString& camposMatching, const QVariantList& valores = {});
    QString getInstrucaoUpdateOrInsertRetornando(const QString& tabela, const QStringList& campos,
                                                 const QString& camposMatching, const QStringList& camposRetorno);
    // Columns in one text separated by "," or ";".
    QString getInstrucaoUpdateOrInsert(const QString& tabela, const QString& campos, const QString& camposMatching,
                                       const QVariantList& valores = {});
    QString getInstrucaoDelete(const QString& tabela, const QVariantList& valoresChave);
    QString getInstrucaoDelete(const QString& tabela, const QVariant& valorChave);
    // The row of the object's own key columns; the object's class's table brought up to date first.
    QString getInstrucaoDelete(const QString& tabela, const TObject* objeto);
    // No condition, or one without text, is refused (see exigirCondicao).
    QString getInstrucaoDelete(const QString& tabela, const TCondicaoRef& condicao);
    // An UPDATE or DELETE asked for the rows of a condition never reaches the whole table:
    // without a condition, or with one that has no text, it raises.
    static void exigirCondicao(const QString& instrucao, const QString& tabela, const TCondicaoRef& condicao);
    // The values in the table's key order (as getValoresPK reads a row); an object's key is
    // written by its own attributes' columns (getInstrucaoDelete with the object).
    QString getClausulaWhere(const QString& tabela, const QVariantList& valoresChave);

    // ---- parameters, values and maintenance ----
    // Binds every parameter of the query from the object's attributes ("par_" + column or the column).
    void configurarParametros(TFbConsulta& query, const TObject* objeto);
    qint64 getProximoValorCampo(const QString& tabela, const QString& campo, TFbConexao* conexao,
                                const QString& condicao, int incremento = 1);
    QVariant getProximoId(TFbConexao* conexao, const QString& tabela, int indiceCampoChave,
                          const TCondicaoRef& condicao);
    void executar(TFbConexao* conexao, const QString& instrucao);
    static bool exists(TFbConexao* conexao, const QString& tabela, const TCondicaoRef& condicao);
    void setVariavelContextoTransacao(TFbConexao* conexao, const QString& nome, const QVariant& valor);
    void ajustarGenerator(TFbConexao* conexao);
    void ajustarGenerator(TFbConexao* conexao, const QString& generator, const QString& condicao,
                          const QString& campo, const QString& tabela);
    // The statement of ajustarGenerator, without running it.
    static QString getInstrucaoAjustarGenerator(const QString& generator, const QString& condicao,
                                                const QString& campo, const QString& tabela);
    // One UPDATE OR INSERT per row of "SELECT * FROM tabela condicao", joined by carriage returns.
    QString gerarScriptsUpdateOrInsert(const QString& tabela, const QString& condicao,
                                       const QString& camposExcluidos, const QString& camposMatching);
    QString gerarScriptsUpdateOrInsert(TDataSet& dados, const QString& tabela, const QString& camposExcluidos,
                                       const QString& camposMatching);
    QVariantList getValoresPK(const QString& tabela, const TDataSet& dados);

    // ---- catalogue (cached per table for the whole run) ----
    std::vector<TInfoCampo> getInfoCampos(const QString& tabela);
    // Names compared in upper case; an empty record when there is no such column.
    TInfoCampo getInfoCampo(const QString& tabela, const QString& campo);
    TInfoCampo getInfoCampo(const TClasse* classe, const QString& campo);
    bool tryGetInfoCampo(const QString& tabela, const QString& campo, TInfoCampo& info);
    QStringList getCampos(const QString& tabela);
    QStringList getCamposPK(const QString& tabela);
    std::vector<TCampoLigacao> getCamposChaveEstrangeira(const QString& tabela, const QString& tabelaLigacao,
                                                         const QString& nomeChaveEstrangeira = {});
    // The linked column paired with exactly that column (spelling counts), or empty.
    QString getCampoLigacao(const QString& tabela, const QString& tabelaLigacao, const QString& campo);
    // Every foreign key that references the table (null or empty: every foreign key).
    std::vector<TChaveEstrangeira> getChavesEstrangeiras(const QVariant& tabela);
    QStringList getTabelasPorNomeCampo(const QString& campo);
    QStringList getCountPorNomeCampo(const QString& campo, const QString& condicao);
    bool existeTabela(const QString& tabela);
    QString getTipoBancoDados(const TAtributo* atributo);
    QString getTamanhoBancoDados(const TAtributo* atributo);
    // Creates or extends the class's table (TELVORAN.FDB databases only) and answers the
    // class's analyser as it stands afterwards. The table, its key, generator and trigger are
    // made in one transaction on a connection of its own, whole or not at all, a new table with
    // the update's mark; a failure is tried again by the class's next statement, except one that
    // waiting cannot mend in this run (a table another connection holds, a key owed by an earlier
    // run that cannot be made), which waits for the next start. Meanwhile the class's writes are
    // refused while its table lacks one of its columns.
    const TAnalisador* atualizarDdl(const TAnalisador* analisador);
    // How long the update waits for a table another connection holds, in seconds (0: not at all).
    static constexpr int ESPERA_BLOQUEIO_DDL_PADRAO = 5;
    void setEsperaBloqueioDdl(int segundos) { fEsperaBloqueioDdl = segundos; }
    // The insert trigger of a table by the automatic tables' rule.
    static QString getNomeGatilho(const QString& tabela);
    // The description the update gives a table it creates, in the same transaction: what shows
    // that the framework made it (and may complete what it owes).
    static QString getMarcaTabela();
    // The name of a key or generator made for a table: at most 31 characters, a longer one cut
    // and ended in a digest of the whole name.
    static QString getNomeObjetoTabela(const QString& nome);
    // The generator of a table's single key by the automatic tables' rule ("GEN_" + table + "_" +
    // column), as the connection's catalogue holds it: under getNomeObjetoTabela's name, else under
    // the name cut to its first 31 characters that databases made by the earlier rule hold; empty
    // when neither exists.
    static QString getGeradorChave(TFbConexao* conexao, const QString& tabela, const QString& coluna);

    // The catalogue the class analyser reads for this configuration.
    std::shared_ptr<ICatalogo> getCatalogo();
    // Whether the catalogue can be read: the connection is open or opens now.
    virtual bool conectarCatalogo();
    // An ad-hoc row of the table, owned by the caller.
    static TRef<TRegistro> newRegistro(const QString& tabela);

    // The catalogue statements, as they run.
    static QString getInstrucaoCamposPK(const QString& tabela);
    static QString getInstrucaoInfoCampos();
    static QString getInstrucaoCamposChaveEstrangeira();
    static QString getInstrucaoChavesEstrangeiras();
    static QString getInstrucaoTabelasPorNomeCampo();
    static QString getInstrucaoExisteTabela();
    // The type text of a catalogue column by its type code and sub-type.
    static QString getTipoCampo(int tipo, int subtipo, int tamanho, int escala);

protected:
    void inicializar() override;
    void finalizar() override;

    // What the catalogue answers (without the key and link flags, which come from the
    // two readers after it); each runs its statement on this instance's connection.
    virtual std::vector<TInfoCampo> lerInfoCampos(const QString& tabela);
    virtual QStringList lerCamposPK(const QString& tabela);
    virtual std::vector<TCampoLigacao> lerCamposChaveEstrangeira(const QString& tabela, const QString& tabelaLigacao,
                                                                 const QString& nomeChaveEstrangeira);

    // Opens a statement of this instance. Its attachment is kept for the whole run: when the
    // server ended it meanwhile (a restart, a killed attachment), it is made anew once and the
    // statement run again (the rule of UAnexoMantido).
    void abrirCatalogo(TFbConsulta& query);

private:
    // Refuses a write of the class while its table lacks the column of an attribute the
    // class persists (see the class statements).
    void exigirColunas(const TAnalisador* analisador);
    // Whether the table carries the description the update gives the tables it creates.
    bool isTabelaMarcada(const QString& tabela);
    QString getInstrucaoInsertSelectInterna(const QString& tabela, const std::vector<TCampo>& campos,
                                            const QString& condicao, bool copiarValoresChave);
    // The key or trigger the existing table is owed: only a table that carries the update's mark
    // (getMarcaTabela), with one key column that takes no null and no trigger.
    bool isChaveDevida(const QString& tabela, const std::vector<const TAtributo*>& chaves);
    // The key constraint (when the table has none), generator (when missing) and trigger of the keys.
    QStringList getInstrucoesChave(const QString& tabela, const std::vector<const TAtributo*>& chaves);
    // Runs the update's statements in one transaction of a connection of its own; `script` tells
    // what was running when it failed.
    void executarDdl(const QStringList& instrucoes, QString& script);
    QString montarInsert(const QString& tabela, const QStringList& campos, const QVariantList& valores);
    QString montarUpdateOrInsert(const QString& tabela, const QStringList& campos, const QString& camposMatching,
                                 const QVariantList& valores);
    // "RETURNING " and the columns after `antes`; nothing for no columns.
    static QString clausulaReturning(const QStringList& colunas, const QString& antes);
    // Without a condition, the row of `colunasChave` (none: the table's key columns).
    QString montarUpdate(const QString& tabela, const QStringList& campos, const QVariantList& valores,
                         const QString& condicao, const QVariantList* valoresChave,
                         const QStringList& colunasChave = {});

    std::recursive_mutex fTravaCatalogo;
    std::unique_ptr<std::map<QString, std::vector<TInfoCampo>>> cacheCampos;
    std::unique_ptr<std::map<QString, QStringList>> cacheCamposPK;
    std::unique_ptr<std::map<QString, std::vector<TCampoLigacao>>> cacheChavesEstrangeiras;
    std::set<const TClasse*> classesAtualizadas;
    // classes whose update waits for the next start (see atualizarDdl)
    std::set<const TClasse*> classesAdiadas;
    int fEsperaBloqueioDdl = ESPERA_BLOQUEIO_DDL_PADRAO;
    std::shared_ptr<ICatalogo> fCatalogo;
};

// Hands the class analyser the catalogue of each configuration: its TSql.
class TFornecedorCatalogoSql : public IFornecedorCatalogo {
public:
    QString getNomeConfiguracaoPadrao() override;
    std::shared_ptr<ICatalogo> getCatalogo(const QString& nomeConfiguracao) override;
    // Makes TSql the analyser's catalogue (program start).
    static void instalar();

private:
    std::mutex fTrava;
    QString fNomePadrao;
    bool fNomePadraoLido = false;
};
