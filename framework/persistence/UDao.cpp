/*
 * Turns objects of one entity class into table rows and back, with statements from the SQL layer
 * and metadata from the analyser. Inserts, updates and upserts remember the object's key, open a
 * transaction, take care of ancestor rows, run the statement and confirm last; on failure the
 * remembered key is put back. Reads first work out which column feeds which attribute, then fill
 * new objects row by row. An instance carries state between calls: the last SELECT text, prepared
 * queries found by identifier, a row count for the next listing, and a pointer to the running
 * listing's reference list.
 */
#include "UDao.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UConsultaHelper.h"
#include "UExcecoes.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UIdentificadorSql.h"
#include "UJsons.h"
#include "ULog.h"
#include "USql.h"
#include "UTransacaoObjeto.h"

namespace {

const QString CR = QStringLiteral("\r");

// The program's own catch-ups of key generators take turns (see ajustarGeradoresChave).
std::mutex& travaAjusteGeradores()
{
    // One mutex serves the whole process, so data-access objects of different classes and
    // connections wait for each other as well. The language guarantees that its first
    // initialisation is thread safe.
    static std::mutex trava;
    return trava;
}

// The engine's answer to a second row with the same primary or unique key.
bool isChaveDuplicada(const std::exception& e)
{
    // The message is lowercased because both fragments are in lower case. Two fragments are
    // needed: the engine words a violated constraint and a duplicate in a plain unique index
    // differently.
    const QString mensagem = mensagemDe(e).toLower();
    return mensagem.contains(QLatin1String("violation of primary or unique key"))
           || mensagem.contains(QLatin1String("attempt to store duplicate value"));
}

// The engine's refusal to delete a row that another row still refers to.
bool isReferenciado(const std::exception& e)
{
    return mensagemDe(e).contains(QLatin1String("violation of foreign key constraint"), Qt::CaseInsensitive);
}

// The column a listed attribute comes back as: its alias when the SELECT gives one.
QString nomeCampoConsulta(const TAtributo* atributo)
{
    // With "C.NOME as NOME_CLIENTE" the text after the four characters of " as " is used, giving
    // "NOME_CLIENTE". Without an alias the column keeps the attribute's database name.
    const QString consulta = atributo->getNomeConsulta();
    const qsizetype as = consulta.indexOf(QLatin1String(" as "), 0, Qt::CaseInsensitive);
    return as >= 0 ? consulta.mid(as + 4).trimmed() : atributo->getNomeBanco();
}

// Compares without regard to case, since the engine reports unquoted names in upper case. The
// first match wins, and -1 means the result has no such column.
int indiceCampo(const TFbConsulta& query, const QString& nome)
{
    const QStringList campos = query.listarCampos();
    for (qsizetype i = 0; i < campos.size(); ++i) {
        if (campos.at(i).compare(nome, Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    return -1;
}

}  // namespace

// The constructor found, the SELECT kept and the known total all belong to a class or to an
// earlier query, so they are cleared together with the class.
void TDaoObjeto::inicializar()
{
    TAcessoDados::inicializar();
    classe = nullptr;
    construtorPadrao = nullptr;
    construtorProcurado = false;
    tamanhoPagina = 0;
    select_ = TSelect{};
    dadosListagem = TDadosListagem{};
    totalConhecido.reset();
}

void TDaoObjeto::Create(const TClasse* classeObjeto, TFbConexao* conexaoEmprestada)
{
    TAcessoDados::Create(conexaoEmprestada);
    classe = classeObjeto;
}

void TDaoObjeto::Create(const TClasse* classeObjeto, BancoDados::TConfiguracao* configuracao)
{
    setConfiguracaoConexao(configuracao);
    Create(classeObjeto, static_cast<TFbConexao*>(nullptr));
}

const TAnalisador* TDaoObjeto::getAnalisador()
{
    if (!classe) {
        throw EClasseNula(QStringLiteral("Classe não informada."));
    }
    return TAnalisador::getInstancia(classe, getChaveAnalisador());
}

TSql* TDaoObjeto::getSql()
{
    return TSql::getInstancia(getConfiguracaoConexao());
}

// The constructor is searched for once and its address kept, so the method list of the class must
// stay in place while this object lives. The blank instance is created first and the constructor
// then runs on it; a class without such a constructor yields the blank instance as it is.
std::unique_ptr<TObject> TDaoObjeto::novoObjeto()
{
    if (!construtorProcurado) {
        construtorProcurado = true;
        // the last parameterless "create" the registry lists, as the blank instance is the default
        for (const TMetodo& metodo : classe->getMetodos()) {
            if (metodo.getNome().toLower() == QLatin1String("create") && metodo.getQuantidadeParametros() == 0) {
                construtorPadrao = &metodo;
            }
        }
        if (!construtorPadrao && !classe->temNovaInstancia()) {
            throw EExcecao(QStringLiteral("Construtor padrão não encontrado"));
        }
    }
    std::unique_ptr<TObject> objeto(classe->novaInstancia());
    if (construtorPadrao) {
        construtorPadrao->invocar(objeto.get());
    }
    return objeto;
}

// ---- reading rows -----------------------------------------------------------------------

void TDaoObjeto::setValores(TObject* objeto, const TFbConsulta& query)
{
    // Finds the columns anew for this one query, which suits a single row. A listing calls the
    // other overload with a map it has already built.
    setValores(objeto, query, mapearCampos(query));
}

void TDaoObjeto::setValor(TObject* objeto, const TAtributo* atributo, const TFbConsulta& query)
{
    if (atributo->isTransiente() || atributo->isTipoLista()) {
        return;
    }
    preencherCampo(objeto, mapearCampo(atributo, query), query);
}

// Decides once per column how it will be read, so that preencherCampo only has to switch on the
// kind for each row. Failures are rethrown with the attribute's name, which the inner error may
// not mention.
TDaoObjeto::TCampoLido TDaoObjeto::mapearCampo(const TAtributo* atributo, const TFbConsulta& query)
{
    TCampoLido lido;
    lido.atributo = atributo;
    try {
        lido.campo = nomeCampoConsulta(atributo);
        lido.indice = indiceCampo(query, lido.campo);
        // A persistent attribute without its column in the result is an error, so an incomplete
        // SELECT does not pass as blank values.
        if (lido.indice < 0) {
            throw EExcecao(QStringLiteral("Campo \"%1\" não encontrado.").arg(lido.campo));
        }
        if (!atributo->isTipoObjeto()) {
            // Ordinary columns are read as a plain value. Blob columns are split by the
            // attribute's declared type: one containing "TBytes" is read as raw bytes, any other
            // as text.
            lido.tipo = !query.isBlob(lido.indice)                         ? TCampoLido::TTipo::Valor
                        : atributo->getTipo().contains(QLatin1String("TBytes")) ? TCampoLido::TTipo::Bytes
                                                                                : TCampoLido::TTipo::Texto;
            return lido;
        }
        // This test must come before the linked-entity branch: a JSON attribute also has an object
        // type, but its column holds the whole object and not a key.
        if (atributo->isJSON()) {
            lido.tipo = TCampoLido::TTipo::Json;
            return lido;
        }
        // a linked entity: only its key (or the linked column) is read with the row
        lido.tipo = TCampoLido::TTipo::Ligado;
        const TAnalisador* analisadorLigado = TAnalisador::getInstancia(atributo->getTipoObjeto(), getChaveAnalisador());
        const QString campoLigacao = getSql()->getCampoLigacao(getAnalisador()->getNomeTabela(),
                                                               analisadorLigado->getNomeTabela(), atributo->getNomeBanco());
        // Without a specific linking column the value goes into the first key attribute of the
        // linked class, so that class needs at least one. Otherwise it goes into the attribute
        // mapped to the linking column.
        lido.destino = campoLigacao.isEmpty() ? analisadorLigado->listarAtributosChavePrimaria().front()
                                              : analisadorLigado->getAtributoPorNomeBanco(campoLigacao);
        lido.condicional = atributo->temAnotacao<TipoCondicional>() || atributo->temAnotacao<TipoCondicionalMultiplo>();
    } catch (const std::exception& e) {
        throw EExcecao(QStringLiteral("Erro ao preencher o valor para o atributo \"%1\".\r\"%2\".")
                           .arg(atributo->getNome(), mensagemDe(e)));
    }
    return lido;
}

TDaoObjeto::TMapaCampos TDaoObjeto::mapearCampos(const TFbConsulta& query)
{
    TMapaCampos mapa;
    for (const TAtributo* atributo : getAnalisador()->listarAtributos()) {
        if (!atributo->isTransiente() && !atributo->isTipoLista()) {
            mapa.push_back(mapearCampo(atributo, query));
        }
    }
    return mapa;
}

void TDaoObjeto::setValores(TObject* objeto, const TFbConsulta& query, const TMapaCampos& campos)
{
    for (const TCampoLido& lido : campos) {
        preencherCampo(objeto, lido, query);
    }
}

void TDaoObjeto::preencherCampo(TObject* objeto, const TCampoLido& lido, const TFbConsulta& query)
{
    const TAtributo* atributo = lido.atributo;
    try {
        switch (lido.tipo) {
        case TCampoLido::TTipo::Json:
            // An empty text leaves the attribute as the new object had it; nothing is parsed.
            if (const QString texto = query.getTexto(lido.campo); !texto.isEmpty()) {
                atributo->setValor(objeto, TValor::de(Jsons::fromJson(atributo->getTipoObjeto(), texto)));
            }
            return;
        case TCampoLido::TTipo::Ligado: {
            // The linked object is created without testing the column for NULL, so the attribute
            // receives an object in that case too. With no destination attribute it stays blank.
            std::unique_ptr<TObject> ligado(atributo->getTipoObjeto()->novaInstancia());
            if (lido.destino) {
                lido.destino->setValor(ligado.get(), Conversoes::toTValue(TValorImplicito(query.getValor(lido.indice)),
                                                                          lido.destino->getTipo()));
            }
            // The raw pointer is taken before ownership moves, because ligado is empty after
            // either branch below.
            TObject* feito = ligado.get();
            if (referenciasListagem && !lido.condicional) {
                // a reference: the listing keeps it and its row borrows it (a conditional member is
                // its holder's own)
                referenciasListagem->push_back(std::move(ligado));
            } else {
                // Outside a listing there is no reference list to own the linked object, so it is
                // handed over to the object that holds the attribute.
                ligado.release();
            }
            atributo->setValor(objeto, TValor::de(feito));
            return;
        }
        case TCampoLido::TTipo::Bytes:
            // A NULL blob is written as an empty byte array, replacing whatever the blank instance
            // had. Plain values behave differently: for them NULL writes nothing.
            atributo->setValorVariant(objeto, query.getValor(lido.indice).isNull() ? QVariant(QByteArray())
                                                                                   : QVariant(query.getBytes(lido.campo)));
            return;
        case TCampoLido::TTipo::Texto:
            atributo->setValorVariant(objeto, query.getTexto(lido.campo));
            return;
        case TCampoLido::TTipo::Valor:
            if (const QVariant valor = query.getValor(lido.indice); !valor.isNull()) {
                // a NULL column leaves the blank instance's value (a Boolean or number has no NULL)
                atributo->setValorVariant(objeto, valor);
            }
            return;
        }
    } catch (const std::exception& e) {
        throw EExcecao(QStringLiteral("Erro ao preencher o valor para o atributo \"%1\".\r\"%2\".")
                           .arg(atributo->getNome(), mensagemDe(e)));
    }
}

// ---- ancestor rows ---------------------------------------------------------------------

void TDaoObjeto::resolverDependenciasObjeto(TObject* objeto)
{
    const TAnalisador* analisador = getAnalisador();
    // With this annotation set on the class, no separate ancestor rows are written.
    if (const NomeBanco* nome = analisador->getAnotacao<NomeBanco>(); nome && nome->isGravaCamposAncestrais()) {
        return;
    }
    try {
        for (const TClasse* ancestral : analisador->getAncestrais()) {
            if (ancestral == classe) {
                continue;
            }
            // Each ancestor gets its own data-access object on the same connection, so its row is
            // written within the transaction the caller has opened.
            TRef<TDaoObjeto> dao(criarObjeto<TDaoObjeto>(ancestral, conexao));
            dao->setConfiguracaoConexao(getConfiguracaoConexao());  // the lent connection cannot tell it
            std::unique_ptr<TObject> parte(analisador->newObjetoAncestral(objeto, ancestral));
            // Without a key the ancestor row is new and is inserted directly. With a key an update
            // is tried first: if key 7 touches one row the work is done, and if it touches none
            // the row is inserted with key 7.
            bool incluir = true;
            if (TAnalisador::isInformadoChavePrimaria(parte.get())) {
                // only a row that is not there yet is inserted: any other failure is the caller's
                incluir = dao->executarAlteracao(parte.get()) == 0;
            }
            if (incluir) {
                // Passing false keeps the inner insert from resolving ancestors again; this loop
                // already walks the list.
                dao->incluir(parte.get(), false);
                const TAnalisador* analisadorAncestral = TAnalisador::getInstancia(ancestral, getChaveAnalisador());
                // The part is a separate object, so a key it received on insertion must be copied
                // back, matched by attribute name. The descendant's own row is written afterwards
                // and needs that same key.
                for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
                    if (const TAtributo* origem = analisadorAncestral->getAtributo(chave->getNome())) {
                        chave->setValor(objeto, origem->getValor(parte.get()));
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        throw EExcecao(QStringLiteral("Falha ao resolver as dependências.\r") + mensagemDe(e));
    }
}

// ---- writing ---------------------------------------------------------------------------

QString TDaoObjeto::getGeradorChave(const TAtributo* chave)
{
    return TSql::getGeradorChave(conexao, getAnalisador()->getNomeTabela(), chave->getNomeBanco());
}

// Fills only automatic keys that are still empty, so a key set by the caller is kept. Keys without
// a generator are skipped and left to the SQL layer or the table's trigger. With conferirOcupada
// the drawn value is also looked up in the table, and up to TENTATIVAS_CHAVE_DUPLICADA values are
// drawn before giving up.
void TDaoObjeto::preencherChaveGerador(TObject* objeto, bool conferirOcupada)
{
    const TAnalisador* analisador = getAnalisador();
    if (!analisador->temAtributoChavePrimaria()) {
        return;
    }
    for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
        if (!chave->isValorAutomatico() || !Variantes::isNuloOuVazio(chave->getValorPersistencia(objeto))) {
            continue;
        }
        const QString gerador = getGeradorChave(chave);
        if (gerador.isEmpty()) {
            continue;
        }
        for (int tentativa = 1;; ++tentativa) {
            // a generator hands each connection its own value, committed or not
            auto proximo = newQuery(true);
            // GEN_ID with step 1 advances the generator and returns the new value: at 41 it gives
            // 42. RDB$DATABASE has exactly one row, so exactly one value is drawn.
            proximo->setSql(QStringLiteral("SELECT GEN_ID(") + gerador + QStringLiteral(", 1) FROM RDB$DATABASE"));
            proximo->abrir();
            const QVariant valor = proximo->getValor(0);
            if (!conferirOcupada || !isChaveOcupada(chave, valor)) {
                chave->setValorVariant(objeto, valor);
                break;
            }
            // the generator is behind the rows: moved past them once, only now that it has met one
            if (tentativa >= TENTATIVAS_CHAVE_DUPLICADA) {
                throw EExcecao(QStringLiteral("Não foi possível obter uma chave livre para o atributo \"%1\".")
                                   .arg(chave->getNome()));
            }
            // Moving the generator past the largest key makes the next draw land beyond the
            // existing rows, instead of stepping through them one by one.
            ajustarGeradoresChave({chave});
        }
    }
}

bool TDaoObjeto::isChaveOcupada(const TAtributo* chave, const QVariant& valor)
{
    // by the key's index: the table's largest key is not read for every new object
    auto busca = newQuery(true);
    // Names cannot be bound as parameters, so table and column pass through the identifier check
    // while the value is bound. FIRST 1 stops at the first hit. In a composite key only this one
    // column is compared.
    busca->setSql(QStringLiteral("SELECT FIRST 1 1 FROM ") + IdentificadorSql::verificar(getAnalisador()->getNomeTabela())
                  + QStringLiteral(" WHERE ") + IdentificadorSql::verificar(chave->getNomeBanco())
                  + QStringLiteral(" = :VALOR"));
    busca->setParametro(QStringLiteral("VALOR"), valor);
    busca->abrir();
    return !busca->isEof();
}

// Returns the position of each generator after the adjustment, in the order of the keys given.
// Keys without a generator add nothing, so an empty list tells the caller that no generator is
// involved.
QList<qint64> TDaoObjeto::ajustarGeradoresChave(const std::vector<const TAtributo*>& chaves)
{
    QList<qint64> posicoes;
    const QString tabela = IdentificadorSql::verificar(getAnalisador()->getNomeTabela());
    for (const TAtributo* chave : chaves) {
        const QString gerador = getGeradorChave(chave);
        if (gerador.isEmpty()) {
            continue;
        }
        const QString coluna = IdentificadorSql::verificar(chave->getNomeBanco());
        // The generator's position is read in the statement that moves it, and it moves by what
        // is missing then: a catch-up another connection made meanwhile leaves nothing to add.
        // It is only ever moved forward: a value another connection took is not handed out again.
        // The program's own connections take turns, so none of them adds what another just added.
        std::lock_guard trava(travaAjusteGeradores());
        auto ajuste = newQuery(true);
        // With a largest key of 120 and the generator at 100, the step is MAXVALUE(120 - 100, 0) =
        // 20 and the generator ends at 120, so the next draw gives 121. With the generator at 130
        // the step is MAXVALUE(-10, 0) = 0 and it stays put. COALESCE turns the NULL maximum of an
        // empty table into 0.
        ajuste->setSql(QStringLiteral("EXECUTE BLOCK RETURNS (ANTERIOR BIGINT, MAIOR BIGINT, POSICAO BIGINT) AS BEGIN "
                                      "SELECT COALESCE(MAX(")
                       + coluna + QStringLiteral("), 0) FROM ") + tabela
                       + QStringLiteral(" INTO :MAIOR; ANTERIOR = GEN_ID(") + gerador + QStringLiteral(", 0); POSICAO = GEN_ID(")
                       + gerador + QStringLiteral(", MAXVALUE(:MAIOR - GEN_ID(") + gerador
                       + QStringLiteral(", 0), 0)); SUSPEND; END"));
        ajuste->abrir();
        const qint64 anterior = ajuste->getInteiro(QStringLiteral("ANTERIOR"));
        const qint64 maior = ajuste->getInteiro(QStringLiteral("MAIOR"));
        const qint64 posicao = ajuste->getInteiro(QStringLiteral("POSICAO"));
        ajuste->fechar();
        // Only a generator that really was behind is logged; one that was level or ahead has been
        // read but not moved.
        if (anterior < maior) {
            Sistema::salvarLog(QStringLiteral("O gerador %1 estava em %2, atrás da maior chave %3 da coluna %4 da tabela "
                                              "%5: avançado para %6.")
                                   .arg(gerador)
                                   .arg(anterior)
                                   .arg(maior)
                                   .arg(coluna, tabela)
                                   .arg(posicao));
        }
        posicoes << posicao;
    }
    return posicoes;
}

// Object and interface keys are left out, since they refer to other entities and are not numbered
// here. The result must be taken before any key is filled, because afterwards the keys no longer
// look empty.
std::vector<const TAtributo*> TDaoObjeto::listarChavesVazias(const TObject* objeto)
{
    std::vector<const TAtributo*> vazias;
    const TAnalisador* analisador = getAnalisador();
    if (analisador->temAtributoChavePrimaria()) {
        for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
            if (!chave->isTipoObjeto() && !chave->isTipoInterface()
                && Variantes::isNuloOuVazio(chave->getValorPersistencia(objeto))) {
                vazias.push_back(chave);
            }
        }
    }
    return vazias;
}

QVariantList TDaoObjeto::lerChaves(const TObject* objeto)
{
    QVariantList valores;
    if (!getAnalisador()->temAtributoChavePrimaria()) {
        return valores;
    }
    for (const TAtributo* chave : getAnalisador()->listarAtributosChavePrimaria()) {
        // Object and interface keys contribute an empty placeholder, so that each value keeps the
        // position of its attribute. restaurarChaves pairs the two lists by index and would
        // otherwise give values to the wrong keys.
        valores << (chave->isTipoObjeto() || chave->isTipoInterface() ? QVariant() : chave->getValorVariant(objeto));
    }
    return valores;
}

void TDaoObjeto::restaurarChaves(TObject* objeto, const QVariantList& valores)
{
    // nothing was read (no object, no key): nothing to give back
    if (valores.isEmpty()) {
        return;
    }
    const auto& chaves = getAnalisador()->listarAtributosChavePrimaria();
    // Must skip the same kinds of key as lerChaves, because their entries are placeholders and not
    // values. The second bound keeps the index inside the list that was read.
    for (size_t i = 0; i < chaves.size() && qsizetype(i) < valores.size(); ++i) {
        if (!chaves[i]->isTipoObjeto() && !chaves[i]->isTipoInterface()) {
            chaves[i]->setValorVariant(objeto, valores.at(qsizetype(i)));
        }
    }
}

void TDaoObjeto::lerChavesRetornadas(TObject* objeto, const TFbConsulta& query)
{
    if (!getAnalisador()->temAtributoChavePrimaria()) {
        return;  // a table without a key gives nothing back
    }
    for (const TAtributo* chave : getAnalisador()->listarAtributosChavePrimaria()) {
        if (chave->isTipoObjeto() || chave->isTipoInterface()) {
            continue;
        }
        // The statement returns each key in an output parameter named after its column, such as
        // RET_CODIGO for CODIGO. This is how a value assigned by a trigger or by the SQL layer
        // reaches the object.
        chave->setValorVariant(objeto, query.getParametroSaida(QStringLiteral("RET_") + chave->getNomeBanco()));
    }
}

// Used both to fetch the kept insert query and to discard it after a failure, so the two places
// must agree on the text.
QString TDaoObjeto::getIdentificadorInclusao() const
{
    return QStringLiteral("inclusao*") + classe->getNomeQualificado();
}

// Runs a statement and repeats it with fresh keys when the key it used is already taken. The
// preparar callback is called again on each attempt, because the parameters must be bound after
// the keys have changed. The query returned is the one that succeeded, so the caller can read
// output values from it; it stays owned by whoever prepared it.
TFbConsulta* TDaoObjeto::executarComChavesNovas(TObject* objeto, const std::function<TFbConsulta*()>& preparar,
                                                const QString& marca, bool conferirOcupadas)
{
    // keys left empty: numbered here (from the table's generator, else by the SQL layer from the
    // largest one) or by the table's trigger; a value that meets another row's is tried again
    const std::vector<const TAtributo*> vazias = listarChavesVazias(objeto);
    // Automatic keys get a new number on each attempt even without a generator, so for them a
    // repeat makes sense although no generator has moved.
    const bool numeradas =
        std::any_of(vazias.begin(), vazias.end(), [](const TAtributo* chave) { return chave->isValorAutomatico(); });
    QList<qint64> posicoesAnteriores;
    for (int tentativa = 1;; ++tentativa) {
        preencherChaveGerador(objeto, conferirOcupadas);
        TFbConsulta* query = preparar();
        try {
            TConsultaHelper::executarScript(*query, marca, false);
        } catch (const std::exception& e) {
            // The error goes straight to the caller in three cases: the object came with all its
            // keys, so the duplicate is real; the attempts are used up; or the failure is
            // something other than a duplicate. Counting starts at 1, so the constant is the total
            // number of executions.
            if (vazias.empty() || tentativa >= TENTATIVAS_CHAVE_DUPLICADA || !isChaveDuplicada(e)) {
                throw;
            }
            // a generator behind the table's largest key is moved past it, and another value is
            // tried while the generator moves: the failed statement drew from it, and so do other
            // connections that meet the same rows (one of them may have moved it past them first)
            const QList<qint64> posicoes = ajustarGeradoresChave(vazias);
            // On the first collision there are no earlier positions, so any generator counts as
            // moved. If the first round ended at 120 and the next collision reports 121, something
            // drew a value in between and another try may succeed; 120 again means it stands
            // still.
            const bool geradorMoveu = !posicoes.isEmpty() && posicoes != posicoesAnteriores;
            posicoesAnteriores = posicoes;
            if (!geradorMoveu && !numeradas) {
                throw;  // nothing would give another key
            }
            // The keys must be emptied again, because preencherChaveGerador skips filled ones and
            // the next attempt would repeat the same value.
            for (const TAtributo* chave : vazias) {
                chave->setValorVariant(objeto, QVariant());
            }
            continue;
        }
        return query;
    }
}

// Keeps one prepared insert per class and rebinds it for each object. Occupied keys are not looked
// up beforehand, since an insert cannot overwrite a row: the key violation itself triggers the
// retry.
void TDaoObjeto::executarInclusao(TObject* objeto, const QString& instrucao)
{
    TFbConsulta* query = executarComChavesNovas(
        objeto,
        [this, objeto, &instrucao]() {
            try {
                // prepared once while the class's statement stays the same
                TFbConsulta* inclusao = getQuery(getIdentificadorInclusao());
                inclusao->setConexao(conexao);
                // Setting the text again would discard the prepared statement, so it is done only
                // when the class's instruction has changed.
                if (inclusao->getSql() != instrucao) {
                    inclusao->setSql(instrucao);
                }
                getSql()->configurarParametros(*inclusao, objeto);
                return inclusao;
            } catch (EMensagem& e) {
                e.prefixar(QStringLiteral("Falha ao preparar a query para inclusão."));
                throw;
            }
        },
        QStringLiteral("TDao.incluir"), false);
    try {
        lerChavesRetornadas(objeto, *query);
    } catch (EMensagem& e) {
        e.prefixar(QStringLiteral("Falha ao atualizar a chave primária do objeto após a inclusão."));
        throw;
    }
}

void TDaoObjeto::incluir(TObject* objeto, bool resolverDependencias)
{
    // Declared outside the try so that the handler can see it. If the failure comes before the
    // keys are read, the list is empty and the restoration does nothing.
    QVariantList chaves;
    try {
        // the class's statement comes first: it brings the table up to date and refuses a table
        // that still lacks a column of the class
        QString instrucao;
        try {
            instrucao = getSql()->getInstrucaoInsert(classe, true);
        } catch (EMensagem& e) {
            e.prefixar(QStringLiteral("Falha ao preparar a query para inclusão."));
            throw;
        }
        // The keys must be read before ancestors are resolved and the insert runs, since both may
        // write generated values into the object.
        chaves = lerChaves(objeto);
        TTransacaoObjeto transacao(conexao);
        if (resolverDependencias) {
            resolverDependenciasObjeto(objeto);
        }
        executarInclusao(objeto, instrucao);
        // Confirmation comes last, after the returned keys have been read; any exception before it
        // leaves the transaction unconfirmed.
        transacao.confirmar();
    } catch (const std::exception& e) {
        // a statement that failed is not kept for the next insert
        destruirQuery(getIdentificadorInclusao());
        // a key that names no row is never left on the object
        restaurarChaves(objeto, chaves);
        throw EExcecao(QStringLiteral("Falha ao incluir o registro na tabela %1 do banco de dados.\r%2")
                           .arg(getAnalisador()->getNomeTabela(), mensagemDe(e)));
    }
}

void TDaoObjeto::incluir(TObject* objeto)
{
    incluir(objeto, true);
}

// Writes the object with one statement that updates a matching row or inserts a new one. Rows are
// matched by the primary key unless attribute names are given, separated by commas. Unlike the
// plain insert, the query is made for this call and not kept.
void TDaoObjeto::incluirOuAlterar(TObject* objeto, const QString& atributosMatching)
{
    QVariantList chaves;
    try {
        chaves = lerChaves(objeto);
        const TAnalisador* analisador = getAnalisador();
        QStringList colunas;
        if (atributosMatching.trimmed().isEmpty()) {
            for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
                colunas << chave->getNomeBanco();
            }
        } else {
            for (const QString& nome : atributosMatching.split(QLatin1Char(','))) {
                const TAtributo* atributo = analisador->getAtributo(nome.trimmed());
                // A name that is an attribute is translated to its column, and any other name is
                // taken as a column name already. For "codigo, UF", with only codigo known as an
                // attribute, the result is the column of codigo followed by UF.
                colunas << (atributo ? atributo->getNomeBanco() : nome.trimmed());
            }
        }
        TTransacaoObjeto transacao(conexao);
        resolverDependenciasObjeto(objeto);
        // the class's statement: its table brought up to date first
        auto query = newQuery(true);
        query->setSql(getSql()->getInstrucaoUpdateOrInsert(classe, colunas.join(QLatin1Char(','))));
        // a key drawn for a new object must not name a row the table holds, which the upsert would
        // overwrite (or meet, matched by other columns): it is looked up before the upsert runs
        executarComChavesNovas(
            objeto,
            [this, objeto, &query]() {
                getSql()->configurarParametros(*query, objeto);
                return query.get();
            },
            QStringLiteral("TDao.incluirOuAlterar"), true);
        // Read from the same query that ran, because the output parameters belong to that
        // execution.
        lerChavesRetornadas(objeto, *query);
        transacao.confirmar();
    } catch (const std::exception& e) {
        restaurarChaves(objeto, chaves);
        throw EExcecao(QStringLiteral("Falha ao incluir/alterar o objeto no banco de dados.\r") + mensagemDe(e));
    }
}

void TDaoObjeto::exigirChave(const TObject* objeto, const QString& operacao)
{
    // an UPDATE or DELETE without the key would touch every row of the table
    const TAnalisador* analisador = getAnalisador();
    bool informada = analisador->temAtributoChavePrimaria();
    if (informada) {
        for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
            // Each part of a composite key must be filled: with two key columns, one empty value
            // is enough for refusal. A class without any key attribute is refused too, as
            // informada starts out false.
            informada = informada && !Variantes::isNuloOuVazio(chave->getValorPersistencia(objeto));
        }
    }
    if (!informada) {
        throw EExcecao(QStringLiteral("Impossível %1 o objeto sem os valores da chave primária.").arg(operacao));
    }
}

// Returns the number of rows touched instead of failing on zero, because callers read zero
// differently: alterar reports a missing object, while resolverDependenciasObjeto takes it as the
// signal to insert.
qint64 TDaoObjeto::executarAlteracao(TObject* objeto)
{
    exigirChave(objeto, QStringLiteral("alterar"));
    auto query = newQuery(true);
    query->setSql(getSql()->getInstrucaoUpdate(classe, TCondicaoRef()));
    getSql()->configurarParametros(*query, objeto);
    TConsultaHelper::executarScript(*query, QStringLiteral("TDao.alterar"), false);
    return query->getLinhasAfetadas();
}

void TDaoObjeto::alterar(TObject* objeto, bool resolverDependencias)
{
    QVariantList chaves;
    try {
        chaves = lerChaves(objeto);
        TTransacaoObjeto transacao(conexao);
        if (resolverDependencias) {
            resolverDependenciasObjeto(objeto);
        }
        // Zero rows means the key names no row. The exception leaves before confirmar, so ancestor
        // rows written just above are not confirmed either.
        if (executarAlteracao(objeto) == 0) {
            throw EExcecao(QStringLiteral("Não foi possível localizar o objeto para alteração."));
        }
        transacao.confirmar();
    } catch (const std::exception& e) {
        // Resolving ancestors can copy generated keys into the object, so the values it came with
        // are put back.
        restaurarChaves(objeto, chaves);
        throw EExcecao(QStringLiteral("Falha ao alterar o objeto no banco de dados.\rMsg: ") + mensagemDe(e));
    }
}

void TDaoObjeto::alterar(TObject* objeto)
{
    alterar(objeto, true);
}

// Deletes the object's row in this class's table and insists that a row was really there. The key
// is checked before a transaction or a query is created.
void TDaoObjeto::excluir(TObject* objeto)
{
    try {
        exigirChave(objeto, QStringLiteral("excluir"));
        const TAnalisador* analisador = getAnalisador();
        TTransacaoObjeto transacao(conexao);
        auto query = newQuery(true);
        query->setSql(getSql()->getInstrucaoDelete(analisador->getNomeTabela(), objeto));
        TConsultaHelper::executarScript(*query, QStringLiteral("TDao.excluir"), false);
        if (query->getLinhasAfetadas() == 0) {
            throw EExcecao(QStringLiteral("Não foi possível localizar o objeto para exclusão."));
        }
        // the ancestors' rows stay: a sibling class (a supplier that is also this client) may share them
        transacao.confirmar();
    } catch (const std::exception& e) {
        if (isReferenciado(e)) {
            // the sentence says it all to the user; which constraint and table refused it is for the log
            Sistema::salvarLog(QStringLiteral("Falha ao excluir o objeto do banco de dados: ") + mensagemDe(e));
            throw EExcecao(QStringLiteral("Falha ao excluir o objeto do banco de dados."));
        }
        throw EExcecao(QStringLiteral("Falha ao excluir o objeto do banco de dados.\rMsg: ") + mensagemDe(e));
    }
}

// ---- reading ---------------------------------------------------------------------------

QString TDaoObjeto::getInstrucaoSelect(const TCondicaoRef& condicao, bool paginacao)
{
    // kept by the condition's text: a freed condition's address may be reused by another one
    const QString texto = condicao ? condicao->getCondicao(true) : QString();
    // The montado flag is needed for the first call: an empty condition without paging would look
    // equal to the initial state of the cache, and a blank instruction would be returned.
    if (!select_.montado || select_.condicao != texto || select_.paginacao != paginacao) {
        select_.instrucao = getSql()->getInstrucaoSelect(classe, condicao, paginacao);
        select_.condicao = texto;
        select_.paginacao = paginacao;
        select_.montado = true;
    }
    return select_.instrucao;
}

int TDaoObjeto::getQuantidadePaginas(const TCondicaoRef& condicao, qint64& total, const QVariantList& valores)
{
    auto query = newQuery(true);
    query->setSql(getSql()->getInstrucaoCount(classe, condicao));
    // The count has no paging parameters, so the positional values start at index 0, while a paged
    // listing starts them at 2.
    TConsultaHelper::valorParametros(*query, valores, 0);
    if (condicao) {
        condicao->configurarParametros(*query);
    }
    query->abrir();
    total = query->getInteiro(QStringLiteral("QUANTIDADE_REGISTRO"));
    return getQuantidadePaginas(total);
}

int TDaoObjeto::getQuantidadePaginas(qint64 total) const
{
    const int tamanho = getTamanhoPagina();
    // Rounds up: 45 rows with 20 per page give (45 + 19) / 20 = 3 pages. No rows give 19 / 20 = 0
    // pages. The page size must be greater than zero.
    return int((total + tamanho - 1) / tamanho);
}

qint64 TDaoObjeto::getQuantidadeRegistrosPagina(qint64 total, int pagina) const
{
    // With a single page the listing runs without paging and returns every row, whatever page
    // number was asked for.
    if (getQuantidadePaginas(total) <= 1) {
        return total;
    }
    const qint64 tamanho = getTamanhoPagina();
    // For 45 rows and pages of 20, page 1 gives 45 cut to 20, page 3 gives 45 - 40 = 5, and page 4
    // gives -15 raised to 0.
    return std::clamp(total - qint64(pagina - 1) * tamanho, qint64(0), tamanho);
}

qint64 TDaoObjeto::getCount(const TCondicaoRef& condicao)
{
    qint64 total = 0;
    getQuantidadePaginas(condicao, total);
    return total;
}

void TDaoObjeto::exigirCondicao(const QString& instrucao, const TCondicaoRef& condicao)
{
    TSql::exigirCondicao(instrucao, getAnalisador()->getNomeTabela(), condicao);
}

bool TDaoObjeto::temRegistro(const TCondicaoRef& condicao)
{
    // the class's table as its other statements find it: brought up to date first
    const TAnalisador* analisador = getSql()->getAnalisadorAtualizado(classe);
    auto query = newQuery(true);
    QString sql = QStringLiteral("SELECT FIRST 1 *") + CR + QStringLiteral("FROM ") + analisador->getNomeTabela()
                  + QLatin1Char(' ') + analisador->getApelido();
    // A missing condition or a blank text leaves the WHERE out, so the answer is then whether the
    // table has any row at all.
    if (condicao) {
        const QString texto = condicao->getCondicao(false).trimmed();
        if (!texto.isEmpty()) {
            sql += CR + QStringLiteral("WHERE ") + texto;
        }
    }
    query->setSql(sql);
    if (condicao) {
        condicao->configurarParametros(*query);
    }
    query->abrir();
    return !query->isEof();
}

TListaObjetos<TObject> TDaoObjeto::listarObjetos(const TCondicaoRef& condicao, const TComparadorObjetos& comparador,
                                                 int pagina, const QVariantList& valores)
{
    TListaObjetos<TObject> lista;
    // The comparator only travels with the list here; the items stay in the order the query
    // returned them.
    lista.comparador = comparador;
    const TAnalisador* analisador = getAnalisador();
    bool contagemConhecida = false;
    // Page 0 means everything, and classes based on a procedure are never paged. Both are recorded
    // as one page, which selects the unpaged statement below, and the total is left at 0 because
    // nothing was counted.
    if (analisador->temAnotacao<TipoProcedure>() || pagina == 0) {
        totalConhecido.reset();
        dadosListagem.quantidadePaginas = 1;
        dadosListagem.quantidadeTotalRegistros = 0;
    } else {
        qint64 total = 0;
        if (totalConhecido) {
            total = *totalConhecido;
            contagemConhecida = true;
            dadosListagem.quantidadePaginas = getQuantidadePaginas(total);
        } else {
            // the count sees the rows the listing sees: the same positional values
            dadosListagem.quantidadePaginas = getQuantidadePaginas(condicao, total, valores);
        }
        dadosListagem.quantidadeTotalRegistros = total;
        dadosListagem.ultimaPaginaListada = pagina;
    }
    // A known total serves one listing only. Clearing it before the query runs also ensures that
    // the repeated call at the end makes a new count.
    totalConhecido.reset();
    const bool paginacao = dadosListagem.quantidadePaginas > 1;
    auto query = newQuery(true);
    query->setSql(getInstrucaoSelect(condicao, paginacao));
    if (paginacao) {
        query->setParametro(QStringLiteral("REGISTROS_PAGINA"), getTamanhoPagina());
        query->setParametro(QStringLiteral("PAGINA"), pagina);
    }
    // The paged statement has its two paging parameters in front, so the caller's first positional
    // value goes to index 2.
    TConsultaHelper::valorParametros(*query, valores, paginacao ? 2 : 0);
    // the condition's own named values, as a search binds them
    if (condicao) {
        condicao->configurarParametros(*query);
    }
    query->abrir();
    // Clears the member pointer on every way out, including an exception. Without this it would
    // keep pointing to the reference list of a local variable, and a later single read would store
    // its linked objects there. It is declared after lista, so it is destroyed first.
    struct TColeta {
        std::vector<std::unique_ptr<TObject>>*& destino;
        ~TColeta() { destino = nullptr; }
    } coleta{referenciasListagem};
    referenciasListagem = &lista.referencias;
    // the columns are found for the statement once, at its first row, and serve every row
    std::optional<TMapaCampos> campos;
    while (!query->isEof()) {
        try {
            // The map is built only when a row exists, so an empty result never looks for columns.
            if (!campos) {
                campos = mapearCampos(*query);
            }
            std::unique_ptr<TObject> objeto = novoObjeto();
            setValores(objeto.get(), *query, *campos);
            lista.itens.push_back(std::move(objeto));
        } catch (const std::exception& e) {
            throw EExcecao(QStringLiteral("Falha ao criar o objeto...\r") + mensagemDe(e));
        }
        query->proximo();
    }
    dadosListagem.quantidadeRegistrosPaginaAtual = int(lista.itens.size());
    // With a known total of 45 and pages of 20, page 3 should hold 5 objects; if only 4 came, the
    // total is outdated. The repeated call counts for itself, so contagemConhecida is false there
    // and it cannot repeat again. The qualified name keeps the call in this implementation.
    if (contagemConhecida
        && lista.size() != getQuantidadeRegistrosPagina(dadosListagem.quantidadeTotalRegistros, pagina)) {
        // others deleted or added rows since the caller counted them: the page is read again with
        // a new count (the count given was dropped above)
        return TDaoObjeto::listarObjetos(condicao, comparador, pagina, valores);
    }
    return lista;
}

TListaObjetos<TObject> TDaoObjeto::listarObjetos(const std::vector<const TClasse*>& classes,
                                                 const TCondicaoRef& condicao, const TComparadorObjetos& comparador,
                                                 int pagina, const QVariantList& valores)
{
    // All classes are checked before any is listed, so a null or unrelated class stops the call
    // without a query having run.
    for (const TClasse* c : classes) {
        if (!c || !c->herdaDe(classe)) {
            throw EExcecao(QStringLiteral("Classe não Permitida."));
        }
    }
    TListaObjetos<TObject> lista;
    lista.comparador = comparador;
    for (const TClasse* c : classes) {
        // on this object's configuration: the default one's database may hold other rows, or none
        TRef<TDaoObjeto> dao(criarObjeto<TDaoObjeto>(c, getConfiguracaoConexao()));
        // The page applies to each class separately, so the joined list can hold up to one page
        // per class. No comparator is passed because the order is only settled once all parts are
        // together.
        TListaObjetos<TObject> parte = dao->listarObjetos(condicao, TComparadorObjetos(), pagina, valores);
        for (auto& objeto : parte.itens) {
            lista.itens.push_back(std::move(objeto));
        }
        // The items borrow their linked objects from this list, so the references must move along
        // with them; otherwise they would be freed with parte at the end of the round.
        for (auto& referencia : parte.referencias) {
            lista.referencias.push_back(std::move(referencia));
        }
    }
    if (comparador) {
        // The stable sort leaves equal objects in their earlier order: by class as requested, then
        // by row as read.
        std::stable_sort(lista.itens.begin(), lista.itens.end(),
                         [&](const auto& a, const auto& b) { return comparador(a.get(), b.get()); });
    }
    return lista;
}

// Returns the first matching object, or null when there is none. The query is stored under the
// condition's text, so a later search with the same text and other parameter values can reuse the
// prepared statement.
std::unique_ptr<TObject> TDaoObjeto::buscarObjeto(const TCondicaoRef& condicao, bool erroSeDuplicado)
{
    const QString identificador = condicao ? condicao->getCondicao(false) : QString();
    std::unique_ptr<TObject> resultado;
    try {
        TFbConsulta* query = getQuery(identificador);
        query->setConexao(conexao);
        // A query that already has its text was kept from an earlier search and only needs new
        // parameter values.
        if (query->getSql().isEmpty()) {
            query->setSql(getInstrucaoSelect(condicao, false));
        }
        if (condicao) {
            condicao->configurarParametros(*query);
        }
        TConsultaHelper::atualizar(*query);
        if (!query->isEof()) {
            resultado = novoObjeto();
            setValores(resultado.get(), *query);
            // The step to a second row exists only to detect duplicates. If erroSeDuplicado is
            // false, the first row is returned and further ones are ignored.
            query->proximo();
            if (erroSeDuplicado && !query->isEof()) {
                throw EExcecao(QStringLiteral("Foi encontrado mais de uma ocorrencia para a condição informada.\r\n"
                                              "Nome da classe: %1\r\nCondição: %2")
                                   .arg(classe->getNomeQualificado(), identificador));
            }
        }
        // Only the cursor is closed here, so a query that is kept stays ready for its next
        // execution.
        query->fecharCursor();
    } catch (...) {
        // a statement that failed is not kept, a parameterised one included
        destruirQuery(identificador);
        throw;
    }
    // only a parameterised condition keeps its prepared query
    if (!condicao || !condicao->temParametros()) {
        destruirQuery(identificador);
    }
    return resultado;
}

std::unique_ptr<TObject> TDaoObjeto::buscarObjetoPorChavePrimaria(const QVariant& valorChave)
{
    const TAnalisador* analisador = getAnalisador();
    const auto& chaves = analisador->listarAtributosChavePrimaria();
    const QVariantList valores = chaves.size() > 1 && valorChave.canConvert<QVariantList>() ? valorChave.toList()
                                                                                            : QVariantList{valorChave};
    // A composite key needs a list with exactly one value per key attribute: with two keys, {3, 8}
    // is accepted, while 3 or {3} is refused. For a single key the value was wrapped above in a
    // list of one.
    if (chaves.size() > 1 && (valorChave.metaType().id() != QMetaType::QVariantList || valores.size() != qsizetype(chaves.size()))) {
        throw EExcecao(QStringLiteral("Impossível recuperar o objeto, o(s) valores informados para a(s) chaves "
                                      "primárias não corresponde à quantidade de chaves para a tabela \"%1\".")
                           .arg(analisador->getNomeTabela()));
    }
    // The draft only carries the key values from which the condition is built. It is a blank
    // instance made without running the class's constructor, and it is discarded afterwards.
    std::unique_ptr<TObject> rascunho(classe->novaInstancia());
    for (size_t i = 0; i < chaves.size(); ++i) {
        chaves[i]->setValorVariant(rascunho.get(), valores.at(qsizetype(i)));
    }
    return buscarObjeto(TCondicao::newInstanciaChavePrimaria(rascunho.get(), getChaveAnalisador()), true);
}

void TDaoObjeto::atualizarAtributos(TObject* objeto, const TCondicaoRef& condicao, bool erroSeDuplicado)
{
    std::unique_ptr<TObject> encontrado = buscarObjeto(condicao, erroSeDuplicado);
    // When nothing is found the object stays exactly as it was and no error is raised.
    if (!encontrado) {
        return;
    }
    for (const TAtributo* atributo : getAnalisador()->listarAtributos()) {
        if (!atributo->isTransiente()) {
            atributo->setValor(objeto, atributo->getValor(encontrado.get()));
        }
    }
}

void TDaoObjeto::atualizarAtributos(TObject* objeto)
{
    atualizarAtributos(objeto, TCondicao::newInstanciaChavePrimaria(objeto, getChaveAnalisador()), true);
}

// Joins the values with an asterisk in the order of the names: 3 and "SP" give "3*SP". Different
// value sets can share a text if a value itself contains an asterisk.
QString TDaoObjeto::textoChaveMapa(const TObject* objeto, const QStringList& nomes)
{
    QStringList partes;
    for (const QString& nome : nomes) {
        partes << valorChaveMapa(objeto, nome).toString();
    }
    return partes.join(QLatin1Char('*'));
}

QVariant TDaoObjeto::valorChaveMapa(const TObject* objeto, const QString& nome)
{
    const TAtributo* atributo = getAnalisador()->getAtributo(nome.trimmed());
    // An unknown attribute name raises an error, so a misspelled name cannot produce a key with an
    // empty part.
    if (!atributo) {
        throw EExcecao(QStringLiteral("Falha ao converter o valor para a chave do mapa."));
    }
    return atributo->getValorVariant(objeto);
}
