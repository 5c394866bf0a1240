/*
 * Gives an object its database connection, either lent by the caller or opened from a
 * configuration, together with a cache of queries and control over when writes are committed. Both
 * forms of Create meet in construir, which settles the connection and then the configuration name
 * that later lookups go by. One read/write lock per object guards the query cache and the changes
 * of persistence mode, commits and rollbacks. The second half keeps shared instances in a
 * process-wide registry under a lock of its own: they are looked up with a read lock, made under
 * the write lock when absent, and let go together at the end.
 */
#include "UAcessoDados.h"

#include <mutex>

#include "UCatalogo.h"
#include "UExcecoes.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "ULog.h"
#include "USql.h"

// ---- TAcessoDados ---------------------------------------------------------------

void TAcessoDados::inicializar()
{
    TObjetoInterface::inicializar();
    // The cache and the lock must exist before getQuery or a persistence method runs, since those
    // dereference them without a test.
    mapaQuerys = std::make_unique<std::map<QString, std::unique_ptr<TFbConsulta>>>();
    sincronizadorInterno = std::make_unique<TSincronizadorLeituraEscrita>();
    conexao = nullptr;
    conexaoExterna = false;
}

void TAcessoDados::finalizar()
{
    try {
        destruirConexao();
    } catch (const std::exception&) {
        // nothing more can be done for it while the object goes
    }
    if (mapaQuerys) {
        mapaQuerys->clear();
    }
    mapaQuerys.reset();
    sincronizadorInterno.reset();
    TObjetoInterface::finalizar();
}

void TAcessoDados::Create(TFbConexao* conexaoEmprestada)
{
    // A lent connection drops any configuration placed earlier, so construir works out the name
    // from the connection itself. With no connection lent, the placed configuration is used, and
    // if that is null too, the default one.
    construir(conexaoEmprestada, conexaoEmprestada ? nullptr : configuracaoConexao);
}

void TAcessoDados::Create(BancoDados::TConfiguracao* configuracao)
{
    construir(nullptr, configuracao);
}

void TAcessoDados::construir(TFbConexao* conexaoEmprestada, BancoDados::TConfiguracao* configuracao)
{
    if (conexaoEmprestada) {
        // the lender's transaction and mode stay as they are
        conexao = conexaoEmprestada;
        // This flag decides ownership: destruirConexao merely forgets a lent connection but
        // disconnects and deletes one opened here.
        conexaoExterna = true;
    } else {
        BancoDados::TConfiguracao* alvo = configuracao ? configuracao : BancoDados::getConfiguracao();
        auto nova = std::make_unique<TFbConexao>();
        BancoDados::configurarConexao(nova.get(), alvo);
        BancoDados::registrarConexao(nova.get());
        // Ownership moves to the raw field before conectar runs, so if connecting throws,
        // destruirConexao can still reach the registered connection and remove it.
        conexao = nova.release();
        conexaoExterna = false;
        if (!conexao) {
            throw falhaConexao(configuracao ? configuracao->getNome() : QString());
        }
        conexao->conectar();
    }
    if (configuracao) {
        setConfiguracaoConexao(configuracao);
        return;
    }
    // a configuration whose settings are those of the connection gives its name
    const QString alvo = conexao->getStringConexao().toLower();
    // Reached with a lent connection or with the default configuration. Each draft is filled with
    // settings but never connected, as its connection string is all that is compared, ignoring
    // case. The first match in list order wins; with no match the name keeps its earlier value.
    for (const QString& nome : BancoDados::listarNomesConfiguracoes()) {
        TFbConexao rascunho;
        BancoDados::configurarConexao(&rascunho, nome);
        if (rascunho.getStringConexao().toLower() == alvo) {
            nomeConfiguracaoConexao = nome;
            break;
        }
    }
}

EExcecao TAcessoDados::falhaConexao(const QString& nomeConfiguracao)
{
    return EExcecao(
        QStringLiteral("Falha ao criar a conexão com o banco de dados para a configuração \"%1\".").arg(nomeConfiguracao));
}

// Ends with conexao null on every path, so a repeated call does nothing. A failure to deregister
// or disconnect still deletes the owned object before it is reported as an EExcecao, which
// finalizar swallows.
void TAcessoDados::destruirConexao()
{
    if (!conexao || conexaoExterna) {
        conexao = nullptr;
        return;
    }
    TFbConexao* propria = conexao;
    // Cleared before the risky calls, so a throw cannot leave the field pointing at a deleted
    // connection.
    conexao = nullptr;
    try {
        BancoDados::desregistrarConexao(propria);
        propria->desconectar();
    } catch (const std::exception& e) {
        delete propria;
        throw EExcecao(QStringLiteral("Falha ao destruir a conexão.\rMsg: \"%1\".").arg(mensagemDe(e)));
    }
    delete propria;
}

bool TAcessoDados::isPersistenciaManual() const
{
    // Without a connection the answer is false, which makes persistirAlteracoes and
    // cancelarAlteracoes return before touching it.
    return conexao && !conexao->isAutoCommit();
}

QString TAcessoDados::getNomeConfiguracaoConexao() const
{
    return nomeConfiguracaoConexao;
}

void TAcessoDados::setNomeConfiguracaoConexao(const QString& nome)
{
    nomeConfiguracaoConexao = nome;
}

BancoDados::TConfiguracao* TAcessoDados::getConfiguracaoConexao() const
{
    // The stored pointer is answered just for a default configuration while the name is empty.
    // Otherwise the name decides, so a later setNomeConfiguracaoConexao changes the result even
    // though the pointer stays as it was.
    if (configuracaoConexao && nomeConfiguracaoConexao.isEmpty() && configuracaoConexao->isPadrao()) {
        return configuracaoConexao;
    }
    return BancoDados::getConfiguracao(nomeConfiguracaoConexao);
}

QString TAcessoDados::getChaveAnalisador() const
{
    BancoDados::TConfiguracao* configuracao = getConfiguracaoConexao();
    const QString identidade = configuracao->getIdentidade();
    if (configuracao->isPadrao()) {
        // the default configuration may have no name itself: its analysers are those asked without one
        // (the default name is the catalogue provider's, which reads the settings file once)
        if (identidade == BancoDados::getConfiguracao(Catalogos::getNomeConfiguracaoPadrao())->getIdentidade()) {
            return QString();
        }
        // Called for its effect, the result being unused: the builder must exist before the
        // identity is handed out as a key.
        TSql::getInstancia(configuracao);
    }
    return identidade;
}

void TAcessoDados::setConfiguracaoConexao(BancoDados::TConfiguracao* configuracao)
{
    configuracaoConexao = configuracao;
    // Passing null clears the pointer but keeps the last name, which getConfiguracaoConexao then
    // looks up.
    if (configuracao) {
        nomeConfiguracaoConexao = configuracao->getNome();
    }
}

// The returned pointer stays valid until its identifier is destroyed or the object is finalized,
// so callers must not keep it past either.
TFbConsulta* TAcessoDados::getQuery(const QString& identificador)
{
    {
        TLeitura leitura(*sincronizadorInterno);
        const auto it = mapaQuerys->find(identificador);
        if (it != mapaQuerys->end()) {
            return it->second.get();
        }
    }
    TEscrita escrita(*sincronizadorInterno);
    // Looked up again because another thread may have added the identifier between the release of
    // the read lock and the grant of the write lock.
    auto& consulta = (*mapaQuerys)[identificador];
    if (!consulta) {
        consulta = newQuery(false, conexao);
    }
    return consulta.get();
}

void TAcessoDados::destruirQuery(const QString& identificador)
{
    TEscrita escrita(*sincronizadorInterno);
    mapaQuerys->erase(identificador);
}

void TAcessoDados::destruirQuerys(const QString& identificadorParcial)
{
    // Matching keys are gathered first and erased afterwards: destruirQuery takes the write lock
    // itself, and erasing inside the loop would invalidate its iterator. For example, the fragment
    // "PED" removes both "pedido" and "itensPedido".
    const QString parte = identificadorParcial.toLower();
    QStringList identificadores;
    {
        TLeitura leitura(*sincronizadorInterno);
        for (const auto& [identificador, consulta] : *mapaQuerys) {
            if (identificador.toLower().contains(parte)) {
                identificadores.append(identificador);
            }
        }
    }
    for (const QString& identificador : identificadores) {
        destruirQuery(identificador);
    }
}

std::unique_ptr<TFbConsulta> TAcessoDados::newQuery(bool unidirecional, TFbConexao* conexaoConsulta)
{
    auto consulta = std::make_unique<TFbConsulta>(conexaoConsulta ? conexaoConsulta : conexao);
    consulta->setUnidirecional(unidirecional);
    return consulta;
}

std::unique_ptr<TFbConsulta> TAcessoDados::newQuery(TFbConexao* conexaoConsulta, bool unidirecional)
{
    // Goes through the other virtual overload, so a subclass that overrides that one changes both
    // forms, and getQuery as well.
    return newQuery(unidirecional, conexaoConsulta);
}

void TAcessoDados::setPersistenciaManual()
{
    TEscrita escrita(*sincronizadorInterno);
    conexao->setAutoCommit(false);
}

void TAcessoDados::setPersistenciaAutomatica()
{
    TEscrita escrita(*sincronizadorInterno);
    if (conexao->isTransacaoAberta()) {
        // what was written in manual persistence is kept, never silently dropped; a
        // procedure read through a SELECT may have written without being noted, so the
        // transaction is committed even when no write was noted
        if (conexao->hasAlteracoesPendentes()) {
            Sistema::salvarLog(QStringLiteral("Alterações pendentes gravadas ao passar para a persistência automática."));
        }
        // Must come before automatic commit is turned on, so that the earlier writes are settled
        // while the connection is still in manual mode.
        conexao->commitRetaining();
    }
    conexao->setAutoCommit(true);
}

void TAcessoDados::persistirAlteracoes(bool manterTransacao)
{
    TEscrita escrita(*sincronizadorInterno);
    // In automatic mode, or with no transaction open, there is nothing to settle and the call is a
    // silent no-op.
    if (!isPersistenciaManual() || !conexao->isTransacaoAberta()) {
        return;
    }
    if (manterTransacao) {
        conexao->commitRetaining();
    } else {
        conexao->commit();
        // A plain commit ends the transaction, so a new one is started at once and later manual
        // statements have one to run in. The retaining form needs no restart.
        conexao->iniciarTransacao();
    }
}

void TAcessoDados::cancelarAlteracoes(bool manterTransacao)
{
    TEscrita escrita(*sincronizadorInterno);
    if (!isPersistenciaManual() || !conexao->isTransacaoAberta()) {
        return;
    }
    if (manterTransacao) {
        conexao->rollbackRetaining();
    } else {
        conexao->rollback();
        // As after a plain commit, the rollback leaves no transaction, and manual mode goes on in
        // a fresh one.
        conexao->iniciarTransacao();
    }
}

// ---- TAcessoDadosEstatico ---------------------------------------------------------

namespace {

struct TRegistroInstancias {
    TSincronizadorLeituraEscrita trava;
    std::map<QString, TRef<TAcessoDadosEstatico>> mapa;
};

TRegistroInstancias& registro()
{
    // Built on the first call, which C++ makes thread-safe, so the registry does not depend on the
    // initialization order of other static objects.
    static TRegistroInstancias r;
    return r;
}

}  // namespace

void TAcessoDadosEstatico::Create(BancoDados::TConfiguracao* configuracaoConexao, const QString& identificadorInstancia)
{
    TAcessoDados::Create(configuracaoConexao);
    identificador = identificadorInstancia;
}

QString TAcessoDadosEstatico::chaveInstancia(const QString& nomeClasse, const QString& identificador,
                                             const QString& identidade)
{
    // The class name keeps subclasses apart under equal identifiers: class "U.TA", identifier "x"
    // and identity "cfg" give "U.TA*x*cfg".
    return nomeClasse + QLatin1Char('*') + identificador + QLatin1Char('*') + identidade;
}

// Null means not registered yet, and getInstancia then goes on to registrarInstancia.
TAcessoDadosEstatico* TAcessoDadosEstatico::buscarInstancia(const QString& chave)
{
    TLeitura leitura(registro().trava);
    const auto it = registro().mapa.find(chave);
    return it == registro().mapa.end() ? nullptr : it->second.get();
}

TAcessoDadosEstatico* TAcessoDadosEstatico::registrarInstancia(
    const QString& chave, TAcessoDadosEstatico* (*fabrica)(BancoDados::TConfiguracao*, const QString&),
    BancoDados::TConfiguracao* configuracao, const QString& identificador)
{
    TEscrita escrita(registro().trava);
    // Creates an empty entry if the key is absent. The test that follows also catches an instance
    // another thread registered after buscarInstancia missed it, so the factory runs once per key.
    auto& instancia = registro().mapa[chave];
    if (!instancia) {
        try {
            instancia = TRef<TAcessoDadosEstatico>(fabrica(configuracao, identificador));
        } catch (...) {
            // Without this the null entry would stay in the map after a failed creation. The
            // exception goes on to the caller and a later request tries again.
            registro().mapa.erase(chave);
            throw;
        }
    }
    return instancia.get();
}

void TAcessoDadosEstatico::liberarInstancias()
{
    std::map<QString, TRef<TAcessoDadosEstatico>> instancias;
    {
        TEscrita escrita(registro().trava);
        // Swapping empties the registry under the lock, while the references are dropped when the
        // local map goes out of scope, after the lock is released. Closing connections therefore
        // does not hold up other users of the registry.
        instancias.swap(registro().mapa);
    }
}
