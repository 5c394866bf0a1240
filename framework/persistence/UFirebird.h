#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

class TTarefa;

// The Firebird server that the framework's databases rely on, provisioned beside the
// program: its archive fetched from the download server (digest checked, three
// attempts, else copied from the office's network share), unpacked into
// "Firebird/<versao>" and run as a service of this machine on its configured port;
// and the few keys of its "firebird.conf" that the system uses.
class Firebird {
public:
    Firebird() = delete;

    // The Linux server provisioned at start and the default engine version of the
    // connection configurations.
    static inline const QString VERSAO_PADRAO = QStringLiteral("3.0.11_64-bit");
    // The other versions the system knows by name.
    static inline const QString VERSAO_PADRAO_32_BIT = QStringLiteral("2.5.9.27139_32-bit");
    static inline const QString VERSAO_PADRAO_64_BIT = QStringLiteral("2.5.9.27139_64-bit");
    static inline const QString NOME_SERVICO = QStringLiteral("FirebirdRuvidiDuzudode");
    // The server program inside a version's binaries folder.
    static inline const QString PROGRAMA_SERVIDOR = QStringLiteral("firebird");

    enum TConfiguracao { cfTipo, cfPorta, cfPortaEvento };

    // Starts the provisioning task (once per program start); nothing waits for it.
    static std::shared_ptr<TTarefa> inicializar();
    // The steps of that task, for the version given: fetch, unpack, then install the
    // server as the service, or start it when it is installed and not running.
    static void provisionar(const QString& versao);

    // The archive's address: https://<ServidorDownload>/ruvididuzudode/Outros/Firebird/
    static QString LINK_DOWNLOAD();
    static bool download(const QString& versao);
    static bool downloadServidorLocal(const QString& versao);
    static bool unzip(const QString& versao);

    // The expected MD5 of a known version's archive in upper case, however it was given;
    // empty for any other.
    static QString getChecksum(const QString& versao);
    // Replaces the expected digest of a version (tools and tests that publish their own archive).
    static void setChecksum(const QString& versao, const QString& checksum);

    // "Instalacoes" and "Firebird" folders under the program's folder, with a trailing separator.
    static QString getDiretorioInstalacoes();
    static QString getDiretorio(const QString& versao = {});
    static QString getDiretorioBinarios(const QString& versao);
    static QString getArquivoConfiguracao(const QString& versao);

    static QString getNomeConfiguracao(TConfiguracao tipo);
    static QString getConfiguracaoPadrao(TConfiguracao tipo);
    static QString getConfiguracao(TConfiguracao tipo, const QString& versao);
    static void setConfiguracao(TConfiguracao tipo, const QString& valor, const QString& versao);
    static QStringList carregarArquivoConfiguracao(const QString& versao);

    // Installed version folders; with platforms given, only names ending "_<bits>-bit".
    static QStringList createVersoesDisponiveis(const QList<int>& plataformas = {});
    static bool isVersaoDisponivel(const QString& versao);
    // Whether the version's server program is in place.
    static bool isServicoDisponivel(const QString& versao);
    static bool hasServicoInstalado();

    // Writes the three keys, installs the version's server as the service and starts it;
    // answers what the service tools said.
    static QString instalarServico(const QString& versao);
    static QString desinstalarServico(const QString& versao);
};
