#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

// The stand-in of the maker's service API and download server for the tests
// (tests/peers/servico/servico.py), started on free loopback ports:
// - service port: HTTPS with the test CA, and plain HTTP on the same port (the
//   connectivity test); "/kestro-connect/emissorAPI.php?funcao=N&..." answers what
//   was scripted for N (default: an empty page), other pages what was scripted for
//   their path;
// - download port: HTTPS, serves the files put into pastaDownload() by path.
// Every request of both is recorded.
class ServicoSimulado {
public:
    // How the service answers one operation.
    struct Resposta {
        enum class Modo { Normal, Travar, Segurar, FecharConexao };
        QString corpo;            // the body's inner text; wrapped into an HTML page
        int status = 200;         // an HTTP error status is sent with an error page
        Modo modo = Modo::Normal; // Travar: never answers; Segurar: answers once liberar() was
                                  // called; FecharConexao: drops the connection
        int atrasoMs = 0;         // waits before answering
        bool paginaCompleta = false;  // corpo is the whole page (no wrapping)
        QString arquivo;          // download server: this file of pastaDownload() is served instead
        QString redirecionar;     // a redirect to this Location (status 302 unless a 3xx is given)
    };

    // One recorded request.
    struct Requisicao {
        QString servidor;   // "servico" or "download"
        QString esquema;    // "https" or "http"
        QString caminho;    // path and query as sent (percent-encoded)
        QString path;       // path only (decoded)
        QMap<QString, QString> consulta;   // query keys and decoded values (last one wins)
        QList<std::pair<QString, QString>> itens;   // every decoded key/value, in order
        double inicio = 0;  // seconds (server clock)
        double fim = 0;
        int simultaneas = 0;  // requests in flight when this one arrived (itself included)
        QString metodo;     // "GET" or "POST"
        QByteArray corpo;   // a POST's body
        QMap<QString, QString> cabecalhos;   // names in lower case
    };

    ServicoSimulado();
    ~ServicoSimulado();
    ServicoSimulado(const ServicoSimulado&) = delete;
    ServicoSimulado& operator=(const ServicoSimulado&) = delete;

    // Makes the test PKI (once per process) and starts the stand-in; false when
    // python3 or openssl is missing or the stand-in did not come up (see erro()).
    bool iniciar();
    void parar();
    bool isAtivo() const;
    QString erro() const { return fErro; }

    quint16 portaServico() const { return fPortaServico; }
    quint16 portaDownload() const { return fPortaDownload; }
    QString hostServico() const;    // "127.0.0.1:port"
    QString hostDownload() const;
    QString arquivoCA() const;      // PEM of the test CA
    QString pastaPki() const;       // the PKI folder (CA, server certificate)

    // Writes ServidorServico, ServidorDownload and ArquivoCA into the installation
    // settings of the current program folder (PastaPrograma).
    void configurarInstalacao() const;

    // Scripts the answer of `funcao` ("1".."12"). A list is used in order, the last
    // answer repeating.
    void responder(const QString& funcao, const QString& corpo);
    void responder(const QString& funcao, const Resposta& resposta);
    void responder(const QString& funcao, const QList<Resposta>& respostas);
    // Answer for every funcao that has none scripted.
    void responderPadrao(const Resposta& resposta);
    // Scripts the GETs of another page of the service port, by path ("/kestro-connect/",
    // what the connectivity test asks for), in order, the last repeating. Unscripted,
    // the base path answers an empty page and any other path 404.
    void responderCaminho(const QString& path, const QList<Resposta>& respostas);
    // Every answer scripted Segurar goes out (the held ones now, the later ones at once).
    void liberar();
    // Also forgets the announcements (see esquecerAnuncios) and holds Segurar again.
    void limparRespostas();
    // The service remembers every announcement (operation 4) by company id and file
    // digest, as the real one does: a remembered digest announced again and scripted
    // to answer "0" answers the duplicate code "1". This forgets them.
    void esquecerAnuncios();

    // Recorded requests (both servers), in arrival order.
    QList<Requisicao> requisicoes() const;
    QList<Requisicao> requisicoesFuncao(const QString& funcao) const;
    // The most requests ever in flight at once at the service port.
    int maximoSimultaneas() const;
    void limparRegistro();

    // Download server: files served at "/" + relative path.
    QString pastaDownload() const;
    void colocarArquivo(const QString& caminhoRelativo, const QByteArray& conteudo);
    // Scripts the GETs of a download path ("/..."), in order, the last repeating:
    // status, modo, atrasoMs and arquivo apply; corpo does not.
    void responderArquivo(const QString& path, const QList<Resposta>& respostas);
    // GETs of a path ("/..." as requested, decoded) at the download port.
    int contagemGet(const QString& path) const;

    // The version list ("InstalacoesAtualizacoes.xml") as the download server keeps it:
    // an XML data packet of the client dataset, one row per product.
    struct TVersaoListada {
        QString nome, versao, arquivo, checksum;
    };
    static QByteArray listaVersoes(const QList<TVersaoListada>& linhas);

    // Builds a local database file from the tests' schema script
    // (tests/peers/servico/KestroConnect.sql); false on failure.
    static bool criarBancoTeste(const QString& arquivo, QString* erro = nullptr);
    // The schema script itself.
    static QByteArray esquemaBancoTeste();

private:
    void gravarRoteiro();

    std::unique_ptr<QTemporaryDir> fPasta;
    std::unique_ptr<QProcess> fProcesso;
    quint16 fPortaServico = 0;
    quint16 fPortaDownload = 0;
    QString fErro;
    QMap<QString, QList<Resposta>> fRespostas;
    QMap<QString, QList<Resposta>> fRespostasArquivos;
    QMap<QString, QList<Resposta>> fRespostasCaminhos;
    std::unique_ptr<Resposta> fPadrao;
    int fDescartadas = 0;   // records before the last limparRegistro
    int fMemoria = 0;       // changes whenever the announcements are forgotten
};
