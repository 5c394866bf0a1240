/*
 * Drives a Python service, run as a child process, through files in a temporary folder. The
 * responder methods keep the answers in memory and rewrite the whole script file, which the child
 * reads; the child writes its ports and a log of requests, which requisicoes parses anew on each
 * call. Answers may be set before iniciar, which writes them out, but the download folder and
 * liberar need the folder that iniciar creates. The certificates are shared by all instances in
 * the process.
 */
#include "ServicoSimulado.h"

#include <mutex>

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "UInstalacao.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"

using json = nlohmann::json;

namespace {

QString pastaPeer()
{
    return Ambiente::arquivoTeste(QStringLiteral("peers/servico"));
}

// The test PKI is made once per test process.
struct TPki {
    std::unique_ptr<QTemporaryDir> pasta;
    QString erro;
    bool ok = false;
};

TPki& pki()
{
    static TPki p;
    static std::once_flag feito;
    // Runs once, whatever the outcome: after a failure later calls return the same error without
    // another try. The folder belongs to a static object and lasts until the process exits.
    std::call_once(feito, [] {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
            p.erro = QStringLiteral("openssl não encontrado");
            return;
        }
        p.pasta = std::make_unique<QTemporaryDir>();
        QProcess processo;
        processo.start(QStringLiteral("bash"), {Ambiente::arquivoTeste(QStringLiteral("peers/pki/gerar_pki.sh")),
                                                p.pasta->path()});
        // A timeout of two minutes and a nonzero exit code are both failures, told with what the
        // script wrote to standard error.
        if (!processo.waitForFinished(120000) || processo.exitCode() != 0) {
            p.erro = QStringLiteral("gerar_pki.sh falhou: ") + QString::fromUtf8(processo.readAllStandardError());
            return;
        }
        p.ok = true;
    });
    return p;
}

QString modoTexto(ServicoSimulado::Resposta::Modo modo)
{
    switch (modo) {
    case ServicoSimulado::Resposta::Modo::Travar:
        return QStringLiteral("travar");
    case ServicoSimulado::Resposta::Modo::Segurar:
        return QStringLiteral("segurar");
    case ServicoSimulado::Resposta::Modo::FecharConexao:
        return QStringLiteral("fechar");
    default:
        return QStringLiteral("normal");
    }
}

json paraJson(const ServicoSimulado::Resposta& r)
{
    // These key names are the format shared with the Python side, so a change here needs the same
    // change there. toStdString gives UTF-8, which the JSON library demands when it writes the
    // text.
    return json{{"corpo", r.corpo.toStdString()},
                {"status", r.status},
                {"modo", modoTexto(r.modo).toStdString()},
                {"atrasoMs", r.atrasoMs},
                {"paginaCompleta", r.paginaCompleta},
                {"arquivo", r.arquivo.toStdString()},
                {"redirecionar", r.redirecionar.toStdString()}};
}

// A section of the script: key -> the answers in order.
json paraJson(const QMap<QString, QList<ServicoSimulado::Resposta>>& secao)
{
    // Made an object at once: a default json value would be written as null when the section has
    // no entries.
    json objeto = json::object();
    for (auto it = secao.cbegin(); it != secao.cend(); ++it) {
        json lista = json::array();
        for (const ServicoSimulado::Resposta& r : it.value()) {
            lista.push_back(paraJson(r));
        }
        objeto[it.key().toStdString()] = lista;
    }
    return objeto;
}

}  // namespace

ServicoSimulado::ServicoSimulado() = default;

ServicoSimulado::~ServicoSimulado()
{
    parar();
}

bool ServicoSimulado::iniciar()
{
    // A second start first ends the earlier child and then works in a new folder, so an old ports
    // file cannot pass for the new child's.
    parar();
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        fErro = QStringLiteral("python3 não encontrado");
        return false;
    }
    TPki& p = pki();
    if (!p.ok) {
        fErro = p.erro;
        return false;
    }
    fPasta = std::make_unique<QTemporaryDir>();
    QDir(fPasta->path()).mkpath(QStringLiteral("estado"));
    QDir(fPasta->path()).mkpath(QStringLiteral("arquivos"));
    // Written before the child starts, so its first request already finds the answers set until
    // now.
    gravarRoteiro();

    fProcesso = std::make_unique<QProcess>();
    // The child's standard error appears in the test's own output, where a Python traceback can be
    // read.
    fProcesso->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fProcesso->start(QStringLiteral("python3"),
                     {pastaPeer() + QStringLiteral("/servico.py"), QStringLiteral("--estado"),
                      fPasta->filePath(QStringLiteral("estado")), QStringLiteral("--pki"), p.pasta->path(),
                      QStringLiteral("--arquivos"), pastaDownload()});
    if (!fProcesso->waitForStarted(Espera::LIMITE_MS)) {
        fErro = QStringLiteral("servico.py não iniciou");
        fProcesso.reset();
        return false;
    }
    const QString arquivoPortas = fPasta->filePath(QStringLiteral("estado/portas.json"));
    // The ports file is the sign that the service is ready. The wait also ends when the child
    // exits, so a failed start is told at once and not after the whole time limit.
    Espera::aguardarAte([&] { return QFile::exists(arquivoPortas) || fProcesso->state() == QProcess::NotRunning; });
    if (!QFile::exists(arquivoPortas)) {
        fErro = QStringLiteral("servico.py não ficou pronto");
        parar();
        return false;
    }
    QFile arquivo(arquivoPortas);
    arquivo.open(QIODevice::ReadOnly);
    // With exceptions off, invalid text gives a discarded value instead of a throw.
    const json portas = json::parse(arquivo.readAll().toStdString(), nullptr, false);
    if (portas.is_discarded()) {
        fErro = QStringLiteral("portas.json inválido");
        parar();
        return false;
    }
    fPortaServico = portas.value("servico", 0);
    fPortaDownload = portas.value("download", 0);
    return true;
}

void ServicoSimulado::parar()
{
    if (fProcesso) {
        // The end of its standard input is the child's cue to leave. It has 3 seconds for that
        // before it is killed, and the second wait collects the killed process. The folder is
        // kept, so the log can still be read after the stop.
        fProcesso->closeWriteChannel();
        if (!fProcesso->waitForFinished(3000)) {
            fProcesso->kill();
            fProcesso->waitForFinished(3000);
        }
        fProcesso.reset();
    }
    fPortaServico = fPortaDownload = 0;
}

bool ServicoSimulado::isAtivo() const
{
    return fProcesso && fProcesso->state() == QProcess::Running;
}

QString ServicoSimulado::hostServico() const
{
    return QStringLiteral("127.0.0.1:%1").arg(fPortaServico);
}

QString ServicoSimulado::hostDownload() const
{
    return QStringLiteral("127.0.0.1:%1").arg(fPortaDownload);
}

QString ServicoSimulado::pastaPki() const
{
    // The first use may generate the certificates and take as long as that needs.
    return pki().pasta ? pki().pasta->path() : QString();
}

QString ServicoSimulado::arquivoCA() const
{
    return pastaPki() + QStringLiteral("/ca.pem");
}

void ServicoSimulado::configurarInstalacao() const
{
    // To be called after iniciar: until then both ports are 0 and the addresses written would lead
    // nowhere.
    Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, hostServico());
    Instalacao::gravar(Instalacao::SERVIDOR_DOWNLOAD, hostDownload());
    Instalacao::gravar(Instalacao::ARQUIVO_CA, arquivoCA());
}

void ServicoSimulado::responder(const QString& funcao, const QString& corpo)
{
    Resposta r;
    r.corpo = corpo;
    responder(funcao, QList<Resposta>{r});
}

void ServicoSimulado::responder(const QString& funcao, const Resposta& resposta)
{
    responder(funcao, QList<Resposta>{resposta});
}

void ServicoSimulado::responder(const QString& funcao, const QList<Resposta>& respostas)
{
    // Replaces the whole list of this operation; nothing is added to the earlier answers.
    fRespostas[funcao] = respostas;
    gravarRoteiro();
}

void ServicoSimulado::responderPadrao(const Resposta& resposta)
{
    fPadrao = std::make_unique<Resposta>(resposta);
    gravarRoteiro();
}

void ServicoSimulado::responderArquivo(const QString& path, const QList<Resposta>& respostas)
{
    fRespostasArquivos[path] = respostas;
    gravarRoteiro();
}

void ServicoSimulado::responderCaminho(const QString& path, const QList<Resposta>& respostas)
{
    fRespostasCaminhos[path] = respostas;
    gravarRoteiro();
}

void ServicoSimulado::limparRespostas()
{
    fRespostas.clear();
    fRespostasArquivos.clear();
    fRespostasCaminhos.clear();
    fPadrao.reset();
    if (fPasta) {
        // Takes away the mark that liberar leaves, so that it does not carry over to the answers
        // set next.
        QFile::remove(fPasta->filePath(QStringLiteral("estado/liberar")));
    }
    // This also writes the script, so the cleared answers reach the child in a single write.
    esquecerAnuncios();
}

void ServicoSimulado::esquecerAnuncios()
{
    // The child learns of the request by the new number in the script's "memoria" field; the
    // answers stay as they were.
    ++fMemoria;
    gravarRoteiro();
}

void ServicoSimulado::gravarRoteiro()
{
    // Before iniciar there is nowhere to write: the answers wait in memory.
    if (!fPasta) {
        return;
    }
    // Counted across all instances of the process, so no two scripts written by it carry the same
    // number.
    static int geracao = 0;
    json roteiro;
    roteiro["geracao"] = ++geracao;
    roteiro["memoria"] = fMemoria;
    roteiro["padrao"] = fPadrao ? paraJson(*fPadrao) : json::object();
    roteiro["funcoes"] = paraJson(fRespostas);
    roteiro["arquivos"] = paraJson(fRespostasArquivos);
    roteiro["caminhos"] = paraJson(fRespostasCaminhos);
    // QSaveFile writes to a temporary file and renames it on commit, so the child reads either the
    // old script or the new one, not a half-written one.
    QSaveFile arquivo(fPasta->filePath(QStringLiteral("estado/roteiro.json")));
    arquivo.open(QIODevice::WriteOnly);
    arquivo.write(QByteArray::fromStdString(roteiro.dump()));
    arquivo.commit();
}

QList<ServicoSimulado::Requisicao> ServicoSimulado::requisicoes() const
{
    QList<Requisicao> lista;
    if (!fPasta) {
        return lista;
    }
    QFile arquivo(fPasta->filePath(QStringLiteral("estado/registro.jsonl")));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return lista;
    }
    while (!arquivo.atEnd()) {
        const QByteArray linha = arquivo.readLine().trimmed();
        const json e = json::parse(linha.toStdString(), nullptr, false);
        // The log may be read while the child is adding to it: a last line cut short does not
        // parse, is skipped now and is found whole by a later call. The discarded test comes
        // before value(), which throws on anything but an object.
        if (linha.isEmpty() || e.is_discarded() || e.value("descartada", false)) {
            continue;
        }
        Requisicao r;
        r.servidor = QString::fromStdString(e.value("servidor", ""));
        r.esquema = QString::fromStdString(e.value("esquema", ""));
        r.caminho = QString::fromStdString(e.value("caminho", ""));
        r.path = QString::fromStdString(e.value("path", ""));
        r.inicio = e.value("inicio", 0.0);
        r.simultaneas = e.value("simultaneas", 0);
        r.metodo = QString::fromStdString(e.value("metodo", ""));
        // The log holds each body byte as the character of the same number, and Latin-1 turns it
        // back: U+00E9 becomes the single byte E9.
        r.corpo = QString::fromStdString(e.value("corpo", "")).toLatin1();
        const json cabecalhos = e.value("cabecalhos", json::object());
        for (const auto& [nome, valor] : cabecalhos.items()) {
            r.cabecalhos.insert(QString::fromStdString(nome), QString::fromStdString(valor.get<std::string>()));
        }
        for (const json& item : e.value("itens", json::array())) {
            const QString chave = QString::fromStdString(item.at(0).get<std::string>());
            const QString valor = QString::fromStdString(item.at(1).get<std::string>());
            // Keeps the parameters in the order received, repeated names included.
            r.itens.append({chave, valor});
            r.consulta.insert(chave, valor);
        }
        lista.append(r);
    }
    // Leaves out the requests counted by limparRegistro; when nothing came after them the list is
    // empty.
    return lista.mid(fDescartadas);
}

QList<ServicoSimulado::Requisicao> ServicoSimulado::requisicoesFuncao(const QString& funcao) const
{
    QList<Requisicao> lista;
    for (const Requisicao& r : requisicoes()) {
        if (r.servidor == QLatin1String("servico") && r.consulta.value(QStringLiteral("funcao")) == funcao) {
            lista.append(r);
        }
    }
    return lista;
}

int ServicoSimulado::maximoSimultaneas() const
{
    int maximo = 0;
    for (const Requisicao& r : requisicoes()) {
        if (r.servidor == QLatin1String("servico")) {
            // The child notes with each request how many were running together; the result is the
            // highest of these, or 0 with no request.
            maximo = std::max(maximo, r.simultaneas);
        }
    }
    return maximo;
}

void ServicoSimulado::liberar()
{
    // Opening for writing creates the file, and its presence alone is the signal: it has no
    // content.
    QFile arquivo(fPasta->filePath(QStringLiteral("estado/liberar")));
    arquivo.open(QIODevice::WriteOnly);
}

void ServicoSimulado::limparRegistro()
{
    // Set to 0 first so that the count covers the whole log. With 2 of 5 requests already left
    // out, counting straight away would give 3, and the last two old ones would show up again. The
    // log file itself is not touched.
    fDescartadas = 0;
    fDescartadas = static_cast<int>(requisicoes().size());
}

QString ServicoSimulado::pastaDownload() const
{
    return fPasta ? fPasta->filePath(QStringLiteral("arquivos")) : QString();
}

void ServicoSimulado::colocarArquivo(const QString& caminhoRelativo, const QByteArray& conteudo)
{
    // The relative path becomes the path on the download server; folders on the way are created,
    // and a file already there is replaced in one step.
    const QString destino = pastaDownload() + QLatin1Char('/') + caminhoRelativo;
    QDir().mkpath(QFileInfo(destino).absolutePath());
    QSaveFile arquivo(destino);
    arquivo.open(QIODevice::WriteOnly);
    arquivo.write(conteudo);
    arquivo.commit();
}

int ServicoSimulado::contagemGet(const QString& path) const
{
    int total = 0;
    for (const Requisicao& r : requisicoes()) {
        // Compares the whole path, and the request's method plays no part in the count.
        if (r.servidor == QLatin1String("download") && r.path == path) {
            ++total;
        }
    }
    return total;
}

QByteArray ServicoSimulado::listaVersoes(const QList<TVersaoListada>& linhas)
{
    QString pacote = QStringLiteral(
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"60\"/>"
        "<FIELD attrname=\"VERSAO_ATUALIZACAO\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"ARQUIVO_ATUALIZACAO\" fieldtype=\"string\" WIDTH=\"200\"/>"
        "<FIELD attrname=\"CHECKSUM_ATUALIZACAO\" fieldtype=\"string\" WIDTH=\"32\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>");
    for (const TVersaoListada& l : linhas) {
        // Escaping covers the ampersand, the angle brackets and the double quote, enough for a
        // value inside double quotes. All four values go in by one pass, so a "%2" in a name is
        // left alone. An empty list still gives a complete packet with no rows.
        pacote += QStringLiteral("<ROW RowState=\"4\" NOME=\"%1\" VERSAO_ATUALIZACAO=\"%2\" ARQUIVO_ATUALIZACAO=\"%3\" "
                                 "CHECKSUM_ATUALIZACAO=\"%4\"/>")
                      .arg(l.nome.toHtmlEscaped(), l.versao.toHtmlEscaped(), l.arquivo.toHtmlEscaped(),
                           l.checksum.toHtmlEscaped());
    }
    pacote += QStringLiteral("</ROWDATA></DATAPACKET>");
    return pacote.toUtf8();
}

QByteArray ServicoSimulado::esquemaBancoTeste()
{
    QFile arquivo(pastaPeer() + QStringLiteral("/KestroConnect.sql"));
    arquivo.open(QIODevice::ReadOnly);
    // Empty when the file cannot be opened, which criarBancoTeste reports as an empty schema.
    return arquivo.readAll();
}

bool ServicoSimulado::criarBancoTeste(const QString& arquivo, QString* erro)
{
    // The script creates its tables in an empty file; an older database at this path is lost even
    // when the creation then fails.
    QFile::remove(arquivo);
    sqlite3* banco = nullptr;
    const QByteArray caminho = QFile::encodeName(arquivo);
    if (sqlite3_open_v2(caminho.constData(), &banco, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        if (erro != nullptr) {
            *erro = QString::fromUtf8(sqlite3_errmsg(banco));
        }
        sqlite3_close(banco);
        return false;
    }
    char* mensagem = nullptr;
    const QByteArray script = esquemaBancoTeste();
    // One transaction: the script runs in a few milliseconds instead of a sync per table.
    const QByteArray tudo = "BEGIN;\n" + script + "\nCOMMIT;";
    // The script must not begin a transaction of its own, since SQLite refuses one inside another.
    // An empty script is not run at all and leaves `mensagem` null, which selects the fixed text
    // below.
    const bool ok = !script.isEmpty() && sqlite3_exec(banco, tudo.constData(), nullptr, nullptr, &mensagem) == SQLITE_OK;
    if (!ok && erro != nullptr) {
        *erro = mensagem != nullptr ? QString::fromUtf8(mensagem) : QStringLiteral("esquema vazio");
    }
    // The message was allocated by SQLite and must go back to it; a null pointer is accepted.
    sqlite3_free(mensagem);
    sqlite3_close(banco);
    return ok;
}
