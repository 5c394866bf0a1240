/*
 * Fetches the version list, compares it with the running program and, when a newer version is
 * listed, downloads its installer, checks the digest, starts it detached and asks the program to
 * quit. verificarInstalador drives the whole path: lerListaVersoes turns the XML packet into one
 * TVersaoDisponivel, isVersaoMaisNova decides whether to go on, and CompararMD5_BaixarAtualizacao
 * has the last word on a downloaded file. Failures that need a message are thrown as EErro, while
 * a digest that does not match ends as Pendente. travaVerificacao is held for the whole check,
 * because the list and the installer are written to shared paths.
 */
#include "atualizacao/UAtualizacao.h"

#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "UAplicacao.h"
#include "UArquivos.h"
#include "UDataSet.h"
#include "UExcecoes.h"
#include "UFuncoesStr.h"
#include "UHelpers.h"
#include "UHttp.h"
#include "UInstalacao.h"
#include "UInternet.h"
#include "UPastaPrograma.h"
#include "UProcesso.h"

namespace {

// The start-up timer and a send cycle write the same files: one check at a time.
std::mutex travaVerificacao;

// Copies the attribute into a QString and frees libxml's buffer, which belongs to the caller. A
// missing attribute and an empty one both come back as empty text; carregarPacoteXml calls
// xmlGetProp itself for row values, where it keeps the two apart.
QString atributo(xmlNode* no, const char* nome)
{
    xmlChar* valor = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
    if (valor == nullptr) {
        return {};
    }
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(valor));
    xmlFree(valor);
    return texto;
}

// The element test comes first because text and comment nodes, such as the line breaks between
// tags, sit in the same sibling lists.
bool nomeIgual(xmlNode* no, const char* nome)
{
    return no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, reinterpret_cast<const xmlChar*>(nome)) == 0;
}

// Returns the first child element with that name. A null parent gives null, so calls can be nested
// and a missing level in the path simply ends as null.
xmlNode* filho(xmlNode* pai, const char* nome)
{
    for (xmlNode* n = pai != nullptr ? pai->children : nullptr; n != nullptr; n = n->next) {
        if (nomeIgual(n, nome)) {
            return n;
        }
    }
    return nullptr;
}

// An empty function is skipped, so optional TAcoes members can be passed without a test.
void naThreadPrincipal(const std::function<void()>& procedimento)
{
    if (procedimento) {
        TObjectHelper::executarMetodoSincronizado(procedimento);
    }
}

// Whether the file in "Instalacoes" is the installer the list names (its digest).
bool isInstaladorDaLista(const QString& arquivo, const QString& checksum)
{
    // Without a listed checksum no file counts as the installer, so verificarInstalador treats one
    // already there as stale.
    const QString esperado = checksum.trimmed().toUpper();
    return !esperado.isEmpty() && Arquivos::md5Arquivo(arquivo).toUpper() == esperado;
}

QString hostDownload()
{
    return Instalacao::valor(Instalacao::SERVIDOR_DOWNLOAD).trimmed();
}

}  // namespace

namespace Atualizacao {

// Ends in a slash, as the other addresses are made by appending a name or a path to it.
QString BAIXAR_VERSAO()
{
    return QStringLiteral("https://") + hostDownload() + QStringLiteral("/ruvididuzudode/");
}

QString VERIFICAR_VERSAO()
{
    return BAIXAR_VERSAO() + NOME_LISTA_VERSOES();
}

QString PAGINA_SERVIDOR_DOWNLOAD()
{
    return BAIXAR_VERSAO() + QStringLiteral("Outros/KestroConnect/");
}

QString NOME_LISTA_VERSOES()
{
    return QStringLiteral("InstalacoesAtualizacoes.xml");
}

QString PASTA_INSTALACOES()
{
    return QStringLiteral("Instalacoes");
}

QStringList parametrosInstalador(const QString& pastaPrograma)
{
    // cleanPath drops a trailing slash, with which fileName() would be empty. For /opt/kestro/ the
    // switches become /DIR=/opt/kestro and /GROUP=kestro.
    const QString pasta = QDir::cleanPath(pastaPrograma);
    return {QStringLiteral("/NOCLOSEAPPLICATIONS"), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NOCANCEL"), QStringLiteral("/NORESTARTAPPLICATIONS"), QStringLiteral("/DIR=") + pasta,
            QStringLiteral("/GROUP=") + QFileInfo(pasta).fileName()};
}

// Works in two passes over the tree: FIELDS gives the columns, then each ROW gives one value per
// column in that same order. The dataset is loaded only at the end, so a rejected file leaves
// dados as it was.
void carregarPacoteXml(const QString& arquivo, TDataSet& dados)
{
    const QByteArray bytes = Arquivos::lerBytes(arquivo);
    // NONET keeps the parser off the network and the other two flags keep libxml from printing; a
    // broken file shows up as a null document instead.
    xmlDoc* doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlNode* raiz = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    if (raiz == nullptr || !nomeIgual(raiz, "DATAPACKET")) {
        xmlFreeDoc(doc);
        throw EErro(QStringLiteral("Arquivo inválido: ") + QFileInfo(arquivo).fileName());
    }
    QList<TCampoDataSet> campos;
    // Starts at the first FIELD and walks its siblings, so the name is tested again to pass over
    // text nodes and other elements.
    for (xmlNode* n = filho(filho(filho(raiz, "METADATA"), "FIELDS"), "FIELD"); n != nullptr; n = n->next) {
        if (nomeIgual(n, "FIELD")) {
            campos.append({atributo(n, "attrname"), TTipoCampo::Texto, atributo(n, "WIDTH").toInt()});
        }
    }
    std::vector<QVariantList> linhas;
    for (xmlNode* n = filho(filho(raiz, "ROWDATA"), "ROW"); n != nullptr; n = n->next) {
        if (!nomeIgual(n, "ROW")) {
            continue;
        }
        QVariantList linha;
        for (const TCampoDataSet& campo : campos) {
            // Values are fetched by attribute name, so their order within a ROW does not matter.
            // An absent attribute becomes a null QVariant, while an empty one stays an empty
            // string.
            xmlChar* valor = xmlGetProp(n, reinterpret_cast<const xmlChar*>(campo.nome.toUtf8().constData()));
            linha.append(valor != nullptr ? QVariant(QString::fromUtf8(reinterpret_cast<const char*>(valor))) : QVariant());
            xmlFree(valor);
        }
        linhas.push_back(std::move(linha));
    }
    // Names and values have been copied into Qt strings by now, so the tree is freed before the
    // last check can throw.
    xmlFreeDoc(doc);
    if (campos.isEmpty()) {
        throw EErro(QStringLiteral("Arquivo inválido: ") + QFileInfo(arquivo).fileName());
    }
    dados.carregar(campos, std::move(linhas));
}

TVersaoDisponivel lerListaVersoes(const QString& arquivo)
{
    TDataSet dados;
    carregarPacoteXml(arquivo, dados);
    // The columns are checked before the rows, so a list with the wrong layout is reported as an
    // error instead of passing for one that does not name this program.
    for (const char* campo : {"NOME", "VERSAO_ATUALIZACAO", "ARQUIVO_ATUALIZACAO", "CHECKSUM_ATUALIZACAO"}) {
        if (dados.indiceCampo(QString::fromLatin1(campo)) < 0) {
            throw EErro(QStringLiteral("Campo %1 não encontrado em %2").arg(QString::fromLatin1(campo), QFileInfo(arquivo).fileName()));
        }
    }
    for (dados.primeiro(); !dados.eof(); dados.proximo()) {
        if (dados.valor(QStringLiteral("NOME")).toString() == QLatin1String(SISTEMA)) {
            return {dados.valor(QStringLiteral("VERSAO_ATUALIZACAO")).toString().trimmed(),
                    dados.valor(QStringLiteral("ARQUIVO_ATUALIZACAO")).toString().trimmed(),
                    dados.valor(QStringLiteral("CHECKSUM_ATUALIZACAO")).toString().trimmed()};
        }
    }
    // Not listed: the empty version makes isVersaoMaisNova false, and the check ends as
    // SemAtualizacao.
    return {};
}

bool isVersaoMaisNova(const QString& disponivel, const QString& propria)
{
    // Padding lets the comparison follow the numbers: 0010 is above 0009, so 1.10 is newer than
    // 1.9, which unpadded text would order the other way round.
    return !disponivel.isEmpty() && PadronizaVersao(disponivel) > PadronizaVersao(propria);
}

bool CompararMD5_BaixarAtualizacao(const QString& MD5Atualizacaoxml, const QString& MD5ArquivoBaixado,
                                   const QString& CaminhoSalvar, const QString& UrlBaixar,
                                   const std::function<void(const QString&)>& aguarde)
{
    const QString esperado = MD5Atualizacaoxml.trimmed().toUpper();
    if (esperado.isEmpty()) {
        return false;
    }
    // The file being measured. It moves to CaminhoSalvar only after a successful download; after a
    // failed one the previous file is measured again and the attempt still counts.
    QString arquivo = MD5ArquivoBaixado;
    QString obtido = Arquivos::md5Arquivo(arquivo).toUpper();
    // A file that matches at once costs no download. Without an address there is nothing to repeat
    // and the first digest decides.
    for (int tentativa = 0; tentativa < 3 && obtido != esperado && !UrlBaixar.isEmpty(); ++tentativa) {
        if (aguarde) {
            naThreadPrincipal([&] { aguarde(QStringLiteral("Arquivo de atualizacao baixado com diferença do arquivo original.")); });
        }
        if (Internet::baixarArquivo(UrlBaixar, CaminhoSalvar)) {
            arquivo = CaminhoSalvar;
        }
        obtido = Arquivos::md5Arquivo(arquivo).toUpper();
    }
    return obtido == esperado;
}

TResultado verificarInstalador(const TAcoes& acoes)
{
    // The main thread keeps handling events while it waits, so that a check running
    // on a task can still hand its waiting-window texts over to it.
    std::unique_lock trava(travaVerificacao, std::defer_lock);
    if (TObjectHelper::isThreadPrincipal()) {
        while (!trava.try_lock()) {
            TObjectHelper::aguardar(10);
        }
    } else {
        trava.lock();
    }

    const QString lista = PastaPrograma::arquivo(NOME_LISTA_VERSOES());
    // a failed download keeps the copy of an earlier check
    Internet::baixarArquivo(VERIFICAR_VERSAO(), lista);
    if (!QFileInfo::exists(lista)) {
        throw EErro(QStringLiteral("Não foi possível obter a lista de versões (") + NOME_LISTA_VERSOES() + QStringLiteral(")."));
    }
    const TVersaoDisponivel disponivel = lerListaVersoes(lista);
    const QString propria = acoes.versaoPropria
                                ? acoes.versaoPropria()
                                : Aplicacao::TVersaoFragmentada(PastaPrograma::caminhoExecutavel()).ToString();
    if (!isVersaoMaisNova(disponivel.versao, propria)) {
        return TResultado::SemAtualizacao;
    }

    // Sending is stopped before the name, the disk or the installer download can fail, and nothing
    // in this function turns it on again, so Pendente and the exceptions below leave it off.
    naThreadPrincipal(acoes.pararEnvio);
    // a name from the version list becomes a file in "Instalacoes": nothing but a plain name
    if (!Arquivos::isNomeSimples(disponivel.arquivo)) {
        throw EErro(QStringLiteral("Nome de instalador inválido na lista de versões."));
    }
    const QString pastaInstalacoes = PastaPrograma::arquivo(PASTA_INSTALACOES());
    const QString instalador = pastaInstalacoes + QLatin1Char('/') + disponivel.arquivo;
    const QString urlInstalador = BAIXAR_VERSAO() + THttp::codificarValor(disponivel.arquivo);
    // The first fetch uses the listed file name; the retries use a name built from SISTEMA, a
    // hyphen, the version and .exe.
    const QString urlNovamente = BAIXAR_VERSAO() + QLatin1String(SISTEMA) + QLatin1Char('-')
                                 + THttp::codificarValor(disponivel.versao) + QStringLiteral(".exe");
    // Can be called whether or not acoes.aguarde is set. It does not change threads: its callers
    // go through naThreadPrincipal.
    const auto aguarde = [&acoes](const QString& texto) {
        if (acoes.aguarde) {
            acoes.aguarde(texto);
        }
    };

    // An installer left in "Instalacoes" by an earlier update (the installed program
    // runs under its account's name, so the branch below that never fetches again is
    // the one taken) would block every later update and keep sending off for good:
    // only a file that is this version's installer (its digest matches the list)
    // waits as pending; any other file there under that name is stale.
    if (QFileInfo::exists(instalador) && !isInstaladorDaLista(instalador, disponivel.checksum)) {
        // If the stale file cannot be removed the check stops here; left in place, it could be
        // taken for an installer that is waiting.
        if (!QFile::remove(instalador)) {
            throw EErro(QStringLiteral("Não foi possível remover o instalador antigo: ") + instalador);
        }
    }

    bool pronto = false;
    // the program's own executable beside it: an installed program, always fetched anew
    if (QFileInfo::exists(PastaPrograma::arquivo(QLatin1String(SISTEMA)))) {
        QDir().mkpath(pastaInstalacoes);
        // The download's own result is not used here: the digest of what is on disk decides, and a
        // mismatch leads to the retries.
        Internet::baixarArquivo(urlInstalador, instalador);
        pronto = CompararMD5_BaixarAtualizacao(disponivel.checksum, instalador, instalador, urlNovamente, aguarde);
    } else if (!QFileInfo::exists(instalador)) {
        naThreadPrincipal([&] { aguarde(QStringLiteral("Baixando Atualização...")); });
        QDir().mkpath(pastaInstalacoes);
        pronto = Internet::baixarArquivo(urlInstalador, instalador)
                 && CompararMD5_BaixarAtualizacao(disponivel.checksum, instalador, instalador, urlNovamente, aguarde);
    } else {
        // The file already there passed isInstaladorDaLista above, so it is left waiting and is
        // not started.
        return TResultado::Pendente;
    }

    if (!pronto) {
        // a file that does not match is never kept: the next check starts afresh
        QFile::remove(instalador);
        return TResultado::Pendente;
    }

    // Adds the owner's execute right, which the start below needs, and keeps the permissions
    // already set.
    QFile::setPermissions(instalador, QFile::permissions(instalador) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    QString erro;
    const pid_t pid = Processo::iniciarDesanexado(
        {instalador, parametrosInstalador(PastaPrograma::caminho()), pastaInstalacoes}, &erro);
    // A negative pid means no installer is running, so the program must not be asked to quit.
    if (pid < 0) {
        throw EErro(QStringLiteral("Não foi possível iniciar a atualização: ") + erro);
    }
    if (acoes.encerrarPrograma) {
        naThreadPrincipal(acoes.encerrarPrograma);
    } else if (QCoreApplication::instance() != nullptr) {
        // Queued, so quit runs in the application's own thread from its event loop, whichever
        // thread made the check.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return TResultado::InstaladorIniciado;
}

}  // namespace Atualizacao
