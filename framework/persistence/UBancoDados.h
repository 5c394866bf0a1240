#pragma once

#include <memory>
#include <mutex>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class TFbConexao;

// The registry of named database connection configurations ("BancoDados.ini" beside
// the program) and of the live connections made from them. Every value a configuration
// leaves empty is completed from defaults when first read, so that an installation
// without any file still reaches the local Firebird database beside the program.
// Connections made through the registry get the session context variables after every
// connect. All operations are static; any thread may call them.
class BancoDados {
public:
    BancoDados() = delete;

    static inline const QString PARAMETRO_NOME_CONFIGURACAO = QStringLiteral("-cfg");
    static inline const QString ENCODED_BLOB_DATA_PREFIX = QStringLiteral("data:application/octet-stream;base64,");
    static inline const QString SESSION_CONTEXT_NAMESPACE = QStringLiteral("USER_SESSION");
    static inline const QString TRANSACTION_CONTEXT_NAMESPACE = QStringLiteral("USER_TRANSACTION");
    static inline const QString NOME_ARQUIVO = QStringLiteral("BancoDados.ini");

    class TConfiguracao {
    public:
        static constexpr int ESQUEMA_ATUAL = 1;

        // Sets, in this order, type, version, remote, server, path, user, password and
        // scheme (-1: ESQUEMA_ATUAL).
        TConfiguracao(bool remoto, const QString& servidor, const QString& caminho, const QString& usuario,
                      const QString& senha, const QString& tipo, const QString& versao, int esquema = -1);
        // For another database, modelled on a template (none: this configuration's defaults).
        TConfiguracao(const QString& nomeBancoDados, const QString& tipo, TConfiguracao* configuracao);

        QString getNome() const;
        void setNome(const QString& nome);
        bool isPadrao() const;
        // What tells this configuration apart from every other: its name; for a configuration
        // without name (isPadrao), the database it reaches: server, ":" and path.
        QString getIdentidade();
        QString getTipo();
        void setTipo(const QString& tipo);
        bool isTipoInterBase();
        QString getVersao();
        void setVersao(const QString& versao);
        bool isRemoto() const;
        int getRemoto() const;
        void setRemoto(bool remoto);
        QString getServidor();
        void setServidor(const QString& servidor);
        QString getCaminho();
        void setCaminho(const QString& caminho);
        QString getUsuario();
        void setUsuario(const QString& usuario);
        QString getSenha();
        void setSenha(const QString& senha);
        int getEsquema() const;
        void setEsquema(int esquema);

        QString getServidorFormatado();
        int getPorta();
        QString getCaminhoPadrao();
        bool isCaminhoPadrao();
        QString getDiretorio();
        QString getExtensao();
        QString getCaminhoFirebirdCliente();
        QString getVersaoFirebirdCliente(int tamanhoMascara);
        QString getVersaoFirebirdServidor();
        QString getOdsFirebirdServidor();
        QString getInformacaoReduzida();
        QString getInformacao();
        QList<QPair<QString, QString>> getOpcoes();

    private:
        QString consultarServidor(const QString& sql, const QString& coluna);

        mutable std::recursive_mutex fSincronizadorObjeto;
        QString fNome;
        QString fTipo;
        QString fVersao;
        bool fRemoto = false;
        QString fServidor;
        QString fCaminho;
        QString fUsuario;
        QString fSenha;
        int fEsquema = ESQUEMA_ATUAL;
        QString fDiretorio;
        bool fDiretorioCalculado = false;
        QList<QPair<QString, QString>> fOpcoes;
        bool fOpcoesCriadas = false;
        QString fInformacaoReduzida;
        QString fInformacao;
    };

    struct TQueryResult {
        QStringList columnNames;
        QList<QVariantList> rows;
    };

    // Choosing the configuration.
    static QString getNomeConfiguracaoParametro();
    static bool hasNomeConfiguracaoParametro();
    static QString getNomeConfiguracaoPadrao();
    static void setNomeConfiguracaoPadrao(const QString& nome);
    static QString getNomeConfiguracao();
    static void setNomeConfiguracao(const QString& nomeConfiguracao);
    static QString getNomeBancoDadosPadrao();
    static void setNomeBancoDadosPadrao(const QString& nome);
    static QString getTipoBancoDadosPadrao();
    static void setTipoBancoDadosPadrao(const QString& tipo);
    static QString getVersaoFirebirdPadrao();

    // Configurations (the registry owns them).
    static TConfiguracao* getConfiguracao(const QString& nomeConfiguracao = {}, const QString& nomeBancoDadosPadrao = {});
    static QStringList listarNomesConfiguracoes();
    static void atualizarConfiguracoes();
    static void salvarConfiguracao(TConfiguracao* configuracao, const QString& nomeConfiguracao = {});
    static void salvarConfiguracoes();
    static void excluirConfiguracao(const QString& nomeConfiguracao = {});
    static void copiarConfiguracaoPara(const QString& nomeConfiguracao);
    static void copiarConfiguracaoDe(const QString& nomeConfiguracao);
    // New configurations owned by the caller.
    static std::unique_ptr<TConfiguracao> newConfiguracaoPadrao(const QString& nomeBancoDados, const QString& tipo = {});
    static std::unique_ptr<TConfiguracao> newConfiguracao(const QString& nomeBancoDados, TConfiguracao* configuracao);
    static std::unique_ptr<TConfiguracao> newConfiguracao(const QString& nomeBancoDados, const QString& tipo);
    static std::unique_ptr<TConfiguracao> newConfiguracao(bool remoto, const QString& servidor, const QString& caminho,
                                                          const QString& usuario, const QString& senha,
                                                          const QString& tipo, const QString& versao);

    // Connections.
    static void configurarConexao(TFbConexao* conexao, TConfiguracao* configuracao);
    static void configurarConexao(TFbConexao* conexao, const QString& nomeConfiguracao,
                                  const QString& nomeBancoDadosPadrao = {});
    // A new connection, configured and registered (not connected). The registry frees
    // it at the end of the run unless its user deregisters and frees it first.
    static TFbConexao* newConexao(const QString& nomeConfiguracao = {}, const QString& nomeBancoDadosPadrao = {});
    static void registrarConexao(TFbConexao* conexao);
    static void desregistrarConexao(TFbConexao* conexao);
    static bool isConexaoRegistrada(TFbConexao* conexao);
    static void atualizarConexao(TFbConexao* conexao);
    static void atualizarConexoes();
    static void desconectarConexao(TFbConexao* conexao);
    static void desconectarConexoes();
    static void destruirConexoes();
    static void verificarConexao(const TFbConexao* conexao);

    static QVariant getVariavelContexto(const QString& nomeVariavel);
    static void setVariavelContexto(const QString& nomeVariavel, const QVariant& valorVariavel);

    // One query on a connection of its own (read-only transaction); blobs travel as
    // ENCODED_BLOB_DATA_PREFIX + Base64 in both directions.
    static TQueryResult openQuerySql(const QString& querySql, const QVariantMap& queryParameters = {},
                                     const QVariantMap& sessionVariables = {},
                                     const QVariantMap& transactionVariables = {});
    static QString encodeBlob(const QByteArray& bytes);
    static QByteArray decodeBlob(const QString& texto);
    static bool varIsBlob(const QVariant& valor);

    // The reversible password scramble of "BancoDados.ini".
    static QString encriptarSenha(const QString& senha, quint16 chave);

    // Unit end: frees configurations and registered connections and forgets every cached
    // name (tests run it between cases).
    static void finalizar();
};
