/*
 * Reads and writes mapped objects on one database connection, deciding when their transaction is
 * committed or rolled back. Reads converge on ler and writes on escrever; both build a short-lived
 * data-access object over the shared connection, which is opened on first use. After a write,
 * contar adds to two counters: one drives the automatic or periodic commit, the other remembers
 * what the destructor would have to report. Both go back to zero only in persistir and reverter,
 * which end the current transaction and start the next one.
 */
#include "UConexao.h"

#include "UExcecoes.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "ULog.h"

TConexao::TConexao(BancoDados::TConfiguracao* configuracao) : fConfiguracao(configuracao) {}

TConexao::~TConexao()
{
    // what a periodic or manual unit did not commit goes with its connection, never without a trace
    if (!manipulador || fEscritasNaoGravadas == 0) {
        return;
    }
    // Taken from manipulador directly, because getConexaoBanco would create the data access object
    // during destruction if there were none.
    TFbConexao* c = manipulador->getConexao();
    if (!c || !c->isTransacaoAberta()) {
        return;
    }
    try {
        Sistema::salvarLog(QStringLiteral("Unidade de trabalho liberada com %1 escrita(s) não gravada(s), desfeita(s): "
                                          "configuração \"%2\", banco \"%3\".")
                               .arg(fEscritasNaoGravadas)
                               .arg(fConfiguracao ? fConfiguracao->getNome() : QString(), c->getEnderecoBanco()));
    } catch (const std::exception&) {
        // the log is a courtesy: freeing goes on
    }
}

BancoDados::TConfiguracao* TConexao::getConfiguracao()
{
    if (!fConfiguracao) {
        // The default is kept once fetched, so later calls work on the same configuration.
        fConfiguracao = BancoDados::getConfiguracao();
    }
    return fConfiguracao;
}

TAcessoDados* TConexao::getManipulador()
{
    if (!manipulador) {
        // Built once, from the configuration current at this moment, so setConfiguracao has to
        // come before the first read or write to choose the database.
        manipulador = TRef<TAcessoDados>(criarObjeto<TAcessoDados>(getConfiguracao()));
        // writes stay in the unit's transaction until it commits them
        manipulador->setPersistenciaManual();
    }
    return manipulador.get();
}

TFbConexao* TConexao::getConexaoBanco()
{
    return getManipulador()->getConexao();
}

// Dereferences objeto for its class, so callers check for null first. The object's values are not
// used here.
TRef<TDaoObjeto> TConexao::newDao(const TObject* objeto)
{
    TRef<TDaoObjeto> dao(criarObjeto<TDaoObjeto>(&objeto->getClasse(), getConexaoBanco()));
    // the lent connection alone cannot tell a configuration without name from the default one
    dao->setConfiguracaoConexao(getConfiguracao());
    return dao;
}

TListaObjetos<TObject> TConexao::ler(const TObject* objeto, const TCondicaoRef& condicao, int pagina, bool usarChave,
                                     std::optional<qint64> totalConhecido)
{
    // Also catches a null class: the overloads taking a TClasse pass a null draft on, and it ends
    // here.
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto nulo em Conexão"));
    }
    TRef<TDaoObjeto> dao = newDao(objeto);
    TCondicaoRef efetiva = condicao;
    // Only buscar asks for the key. A listing without a condition goes on with an empty one and is
    // not narrowed to the example object.
    if (!efetiva && usarChave) {
        try {
            // the keys of this unit's configuration
            efetiva = TCondicao::newInstanciaChavePrimaria(objeto, dao->getChaveAnalisador());
        } catch (const std::exception&) {
            throw EExcecao(QStringLiteral("Falha ao determinar a condição para recuperar o objeto solicitado."));
        }
        if (!efetiva) {
            throw EExcecao(QStringLiteral("Falha ao determinar a condição para recuperar o objeto solicitado."));
        }
    }
    dao->setTotalConhecido(totalConhecido);
    try {
        TListaObjetos<TObject> lista = dao->listarObjetos(efetiva, TComparadorObjetos(), pagina);
        // Copied before the data-access object goes away, so getDadosListagem answers for the last
        // successful listing.
        dadosListagem = dao->getDadosListagem();
        // Only automatic mode may roll back after reading: in periodic or manual mode the same
        // transaction can hold writes still waiting for their commit, and they would be lost.
        if (isPersistenciaAutomatica()) {
            reverterSilencioso();  // no read transaction stays open
        }
        return lista;
    } catch (...) {
        if (isPersistenciaAutomatica()) {
            reverterSilencioso();
        }
        throw;
    }
}

TListaObjetos<TObject> TConexao::listar(const TObject* objeto, const TCondicaoRef& condicao, int pagina)
{
    return ler(objeto, condicao, pagina, false);
}

TListaObjetos<TObject> TConexao::listar(const TObject* objeto, const TCondicaoRef& condicao, int pagina,
                                        qint64 totalConhecido)
{
    return ler(objeto, condicao, pagina, false, totalConhecido);
}

TListaObjetos<TObject> TConexao::listar(const TClasse* classe, const TCondicaoRef& condicao, int pagina)
{
    std::unique_ptr<TObject> rascunho(classe ? classe->novaInstancia() : nullptr);
    return listar(rascunho.get(), condicao, pagina);
}

std::unique_ptr<TObject> TConexao::buscar(const TObject* objeto, const TCondicaoRef& condicao)
{
    // Page 0 with the key allowed: without a condition, the example's primary key selects the
    // object.
    TListaObjetos<TObject> lista = ler(objeto, condicao, 0, true);
    if (lista.empty()) {
        return nullptr;
    }
    // one object goes out alone: the references made for it go with it, as its own
    for (auto& referencia : lista.referencias) {
        referencia.release();
    }
    // Only the first object is handed over; further ones matching the condition are freed with the
    // list.
    return std::move(lista.itens.front());
}

std::unique_ptr<TObject> TConexao::buscar(const TClasse* classe, const TCondicaoRef& condicao)
{
    std::unique_ptr<TObject> rascunho(classe ? classe->novaInstancia() : nullptr);
    // Without a condition the search uses the key of the blank draft, so callers normally pass
    // one.
    return buscar(rascunho.get(), condicao);
}

void TConexao::contar(int quantidade)
{
    // Counted before the mode is looked at, so manual writes are also reported if the unit is
    // freed without a commit.
    fEscritasNaoGravadas += quantidade;
    if (isPersistenciaManual()) {
        return;
    }
    fQuantidadeManipulacoes += quantidade;
    // The limit is tested after a whole operation, so one call is never split between commits.
    // With a limit of 3, two single inserts give 2 and wait; an update of five objects then gives
    // 7 and commits all seven. In automatic mode the limit is 1, and an operation that matched
    // nothing adds 0 and does not commit.
    if (fQuantidadeManipulacoes >= fMaximoManipulacoes) {
        persistir();
    }
}

int TConexao::inserir(TObject* objeto)
{
    // The cast picks the overload taking a TObject*, as a member pointer needs one exact
    // signature.
    return escrever(objeto, TCondicaoRef(), QStringLiteral("INSERT"),
                    static_cast<void (TDaoObjeto::*)(TObject*)>(&TDaoObjeto::incluir));
}

int TConexao::escrever(TObject* objeto, const TCondicaoRef& condicao, const QString& instrucao,
                       void (TDaoObjeto::*operacao)(TObject*))
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto nulo em Conexão"));
    }
    int quantidade = 0;
    try {
        TRef<TDaoObjeto> dao = newDao(objeto);
        // Without a condition the operation runs on objeto itself. With one, objeto only supplies
        // the class, and the operation runs on each object read from the database.
        if (!condicao) {
            (dao.get()->*operacao)(objeto);
            quantidade = 1;
        } else {
            // Must come before the listing, so that a refused condition stops the call before any
            // object is touched.
            dao->exigirCondicao(instrucao, condicao);
            for (const auto& item : dao->listarObjetos(condicao, TComparadorObjetos(), 0)) {
                (dao.get()->*operacao)(item.get());
                ++quantidade;
            }
        }
    } catch (...) {
        // In automatic mode a failure halfway through a condition undoes the objects already
        // written by this call. In the other modes the transaction stays as it is, since it may
        // hold earlier writes, and the caller chooses between persistir and reverter.
        if (isPersistenciaAutomatica()) {
            reverterSilencioso();
        }
        throw;
    }
    contar(quantidade);
    return quantidade;
}

int TConexao::alterar(TObject* objeto, const TCondicaoRef& condicao)
{
    return escrever(objeto, condicao, QStringLiteral("UPDATE"),
                    static_cast<void (TDaoObjeto::*)(TObject*)>(&TDaoObjeto::alterar));
}

int TConexao::deletar(TObject* objeto, const TCondicaoRef& condicao)
{
    return escrever(objeto, condicao, QStringLiteral("DELETE"), &TDaoObjeto::excluir);
}

void TConexao::persistir()
{
    // Opens the connection if nothing has used it yet, even when there is nothing to commit.
    TFbConexao* c = getConexaoBanco();
    if (c->isTransacaoAberta()) {
        c->commit();
    }
    c->iniciarTransacao();
    // Reached only when the commit and the new transaction succeeded. If the commit throws, the
    // counters stand, so in periodic mode the next write reaches the limit again and retries it.
    fQuantidadeManipulacoes = 0;
    fEscritasNaoGravadas = 0;
}

void TConexao::reverter()
{
    TFbConexao* c = getConexaoBanco();
    if (c->isTransacaoAberta()) {
        c->rollback();
    }
    c->iniciarTransacao();
    fQuantidadeManipulacoes = 0;
    fEscritasNaoGravadas = 0;
}

void TConexao::reverterSilencioso()
{
    try {
        reverter();
    } catch (const std::exception&) {
        // the caller's own failure, or its reading, is what matters
    }
}

void TConexao::setMaximoManipulacoes(int maximo)
{
    // Pending writes are committed under the old mode before the limit changes; if that fails, the
    // old limit stays. Setting the current value again commits nothing.
    if (maximo != fMaximoManipulacoes) {
        persistir();
    }
    fMaximoManipulacoes = maximo;
}

void TConexao::setPersistenciaPeriodica(int quantidade)
{
    // 0 stands for manual and 1 for automatic, so the smallest period is 2.
    if (quantidade <= 1) {
        throw EParametroForaIntervalo(QStringLiteral("Parâmetro fora do Intervalo em Conexão."));
    }
    setMaximoManipulacoes(quantidade);
}
