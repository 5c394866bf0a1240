#pragma once

#include <map>
#include <memory>

#include <QString>

#include "UBancoDados.h"
#include "UExcecoes.h"
#include "UObjetoInterface.h"
#include "USincronizador.h"

class TFbConexao;
class TFbConsulta;

// The base of every framework object that talks to a database: one connection, opened
// from a named configuration or lent by the caller, a cache of prepared queries by
// identifier, and the switch between automatic persistence (each statement commits by
// itself) and manual persistence (statements run in a transaction its owner commits
// or rolls back). Made with criarObjeto/criar.
class TAcessoDados : public TObjetoInterface {
public:
    // A lent connection (none: a connection of its own for the configuration already
    // placed with setConfiguracaoConexao, else the default one).
    virtual void Create(TFbConexao* conexao);
    // A connection of its own for the configuration (none: the default one).
    virtual void Create(BancoDados::TConfiguracao* configuracaoConexao);

    TFbConexao* getConexao() const { return conexao; }
    bool isConexaoExterna() const { return conexaoExterna; }
    bool isPersistenciaManual() const;

    QString getNomeConfiguracaoConexao() const;
    void setNomeConfiguracaoConexao(const QString& nome);
    // The configuration registered under the name; a configuration without name given at
    // construction is answered itself (the name alone cannot tell it from the default one).
    BancoDados::TConfiguracao* getConfiguracaoConexao() const;
    void setConfiguracaoConexao(BancoDados::TConfiguracao* configuracao);
    // The key the class analyser knows this object's configuration by: its identity, empty for
    // the default configuration's. For one without name the statement builder is made first:
    // the analyser's catalogue finds such a configuration through it.
    QString getChaveAnalisador() const;

    // The cached query of the identifier, made empty on first use; the cache owns it.
    TFbConsulta* getQuery(const QString& identificador);
    void destruirQuery(const QString& identificador);
    // Every cached query whose identifier contains the fragment, case ignored.
    void destruirQuerys(const QString& identificadorParcial);
    // A new query the caller owns, on `conexao` (none: this object's).
    virtual std::unique_ptr<TFbConsulta> newQuery(bool unidirecional = false, TFbConexao* conexao = nullptr);
    virtual std::unique_ptr<TFbConsulta> newQuery(TFbConexao* conexao, bool unidirecional = false);

    // No connection could be had for the configuration: "Falha ao criar a conexão com o banco de
    // dados para a configuração "<nome>".", the sentence every holder of a connection tells it by.
    static EExcecao falhaConexao(const QString& nomeConfiguracao);

    virtual void setPersistenciaManual();
    // Writes still pending in the transaction are committed (and logged) first, never dropped.
    virtual void setPersistenciaAutomatica();
    virtual void persistirAlteracoes(bool manterTransacao);
    virtual void cancelarAlteracoes(bool manterTransacao);

protected:
    void inicializar() override;
    void finalizar() override;

    TFbConexao* conexao = nullptr;
    bool conexaoExterna = false;
    BancoDados::TConfiguracao* configuracaoConexao = nullptr;
    QString nomeConfiguracaoConexao;
    std::unique_ptr<std::map<QString, std::unique_ptr<TFbConsulta>>> mapaQuerys;
    std::unique_ptr<TSincronizadorLeituraEscrita> sincronizadorInterno;

private:
    void construir(TFbConexao* conexaoEmprestada, BancoDados::TConfiguracao* configuracao);
    void destruirConexao();
};

// A TAcessoDados kept once per class, identifier and configuration for the whole run.
class TAcessoDadosEstatico : public TAcessoDados {
public:
    using TAcessoDados::Create;
    virtual void Create(BancoDados::TConfiguracao* configuracaoConexao, const QString& identificador);
    QString getIdentificador() const { return identificador; }

    // The qualified name of the class ("Unit.TClass"); each subclass names itself.
    static QString nomeQualificado() { return QStringLiteral("UAcessoDados.TAcessoDadosEstatico"); }

    // The instance of T (a subclass, or this class) for the identifier and configuration
    // (none: the default one), made on first request through T's Create. A configuration
    // is known by its identity (getIdentidade), so two unnamed ones get two instances.
    template <typename T>
    static T* getInstancia(const QString& identificador, BancoDados::TConfiguracao* configuracaoConexao = nullptr);

    // Program end: lets go of every registered instance.
    static void liberarInstancias();

protected:
    QString identificador;

    // The registry's key of the instance of a class for the identifier and configuration identity.
    static QString chaveInstancia(const QString& nomeClasse, const QString& identificador, const QString& identidade);
    static TAcessoDadosEstatico* buscarInstancia(const QString& chave);

private:
    static TAcessoDadosEstatico* registrarInstancia(const QString& chave, TAcessoDadosEstatico* (*fabrica)(
                                                        BancoDados::TConfiguracao*, const QString&),
                                                    BancoDados::TConfiguracao* configuracao, const QString& identificador);
};

template <typename T>
T* TAcessoDadosEstatico::getInstancia(const QString& identificador, BancoDados::TConfiguracao* configuracaoConexao)
{
    static_assert(std::is_base_of_v<TAcessoDadosEstatico, T>);
    BancoDados::TConfiguracao* configuracao = configuracaoConexao ? configuracaoConexao : BancoDados::getConfiguracao();
    // configurations without name are told apart by their database
    const QString chave = chaveInstancia(T::nomeQualificado(), identificador, configuracao->getIdentidade());
    if (TAcessoDadosEstatico* existente = buscarInstancia(chave)) {
        return static_cast<T*>(existente);
    }
    return static_cast<T*>(registrarInstancia(
        chave,
        [](BancoDados::TConfiguracao* c, const QString& id) -> TAcessoDadosEstatico* {
            return criarObjeto<T>(c, id);
        },
        configuracao, identificador));
}
