/*
 * Keeps the named database configurations of an INI file, the default configurations built when no
 * section matches, and the registered connections, all in one process-wide state. A caller asks
 * for a configuration, which is read from the file on first need, and has it copied onto a
 * connection; registered connections then receive the stored context variables after connecting. A
 * configuration fills in its blank values on reading, so a getter can change the object. One
 * read-write lock guards the maps and lists, a separate mutex the default names. Configurations
 * handed out as plain pointers belong to the state and last until finalizar.
 */
#include "UBancoDados.h"

#include <map>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include "UAplicacao.h"
#include "UArquivoIni.h"
#include "UCodificacao.h"
#include "UEmbaralhamento.h"
#include "UExcecoes.h"
#include "UExecutar.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UFirebird.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "USincronizador.h"

namespace {

// Section and key of the program's own INI file, which holds only the name of the active
// configuration; the configurations themselves are in the file arquivoConfiguracoes gives.
const QString kSecaoAplicacao = QStringLiteral("BancoDados");
const QString kChaveNomeConfiguracao = QStringLiteral("NomeConfiguracao");

// Keys are compared with only A to Z lowered, as the registry's comparer does.
QString chaveMapa(const QString& nome)
{
    // "FILIAL" and "Filial" both become "filial" and share one entry, while "SÃO" becomes "sÃo"
    // and "São" becomes "são", two different keys.
    QString r = nome;
    for (QChar& c : r) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            c = QChar(c.unicode() + 32);
        }
    }
    return r;
}

// Shared by the whole process. The names have a mutex of their own because they are asked for
// while concorrente is held, as salvarConfiguracao does through getNomeConfiguracao, and from
// inside the getters of a configuration.
struct TEstado {
    // Must let the thread that holds the write side enter again: salvarConfiguracao calls
    // atualizarConfiguracoes, and registrarConexao calls atualizarConexao, with the write lock
    // still held.
    TSincronizadorLeituraEscrita concorrente;
    // Sections of the file, keyed by chaveMapa of the section name; the object keeps the name as
    // the file spells it.
    std::map<QString, std::unique_ptr<BancoDados::TConfiguracao>> mapaConfiguracao;
    // Unnamed configurations made by getConfiguracao when no section fits, keyed by the database
    // name and not by the configuration name. A new reading of the file leaves them in place.
    std::map<QString, std::unique_ptr<BancoDados::TConfiguracao>> mapaConfiguracaoPadrao;
    // configurations dropped by a new reading stay valid for those who hold them
    std::vector<std::unique_ptr<BancoDados::TConfiguracao>> descartadas;
    // Section names in file order. The maps sort by key, so this list is what preserves the order
    // when the file is written again.
    QStringList listaNomeConfiguracao;
    QList<TFbConexao*> listaConexao;
    // The handler each connection had before it was registered: called after the variables are
    // applied, and put back by desregistrarConexao.
    QHash<TFbConexao*, TFbConexao::TEventoConexao> mapaConexaoEvento;
    QMap<QString, QVariant> variaveisContexto;
    // False until the file has been read, and again after finalizar; it is what makes
    // getConfiguracao and listarNomesConfiguracoes read on demand.
    bool atualizadoConfiguracao = false;

    // Not re-entrant, so code that holds it must not call a getter or setter of the four names
    // below. An empty name means not yet determined, and its getter then works it out.
    std::mutex travaNomes;
    QString nomeConfiguracaoParametro;
    QString nomeConfiguracaoPadrao;
    QString nomeBancoDadosPadrao;
    QString tipoBancoDadosPadrao;
};

// Built on the first call, which C++ makes thread-safe, so it does not depend on the order in
// which static objects of other units are created.
TEstado& estado()
{
    static TEstado e;
    return e;
}

QString arquivoConfiguracoes()
{
    return PastaPrograma::arquivo(BancoDados::NOME_ARQUIVO);
}

// Text of blanks alone counts as missing, so a value such as "  " in the file gets the default
// too.
bool vazio(const QString& texto)
{
    return texto.trimmed().isEmpty();
}

// Writes through the getters, so blanks reach the file as their resolved defaults, such as a
// server with its port. The path is the exception: without sempreArquivo a default path is left
// out, and on the next reading the missing entry turns into whatever the default is then.
void escreverSecao(TArquivoIni& ini, const QString& secao, BancoDados::TConfiguracao* c, bool sempreArquivo)
{
    ini.escreverTexto(secao, QStringLiteral("Tipo"), c->getTipo());
    ini.escreverTexto(secao, QStringLiteral("Versao"), c->getVersao());
    ini.escreverInteiro(secao, QStringLiteral("Servidor"), c->getRemoto());
    ini.escreverTexto(secao, QStringLiteral("NomeServidor"), c->getServidor());
    if (sempreArquivo || !c->isCaminhoPadrao()) {
        ini.escreverTexto(secao, QStringLiteral("Arquivo"), c->getCaminho());
    }
    ini.escreverTexto(secao, QStringLiteral("Usuario"), c->getUsuario());
    ini.escreverTexto(secao, QStringLiteral("Senha"),
                      BancoDados::encriptarSenha(c->getSenha(), Embaralhamento::chave()));
    ini.escreverInteiro(secao, QStringLiteral("Esquema"), c->getEsquema());
}

// Sets each variable in the given namespace with a query of its own. RDB$SET_CONTEXT is a
// function, so it takes effect by being selected; RDB$DATABASE serves as the table because it has
// exactly one row.
void aplicarVariaveis(TFbConexao& conexao, const QVariantMap& variaveis, const QString& espaco)
{
    for (auto it = variaveis.cbegin(); it != variaveis.cend(); ++it) {
        TFbConsulta q(&conexao);
        q.setSql(QStringLiteral("SELECT RDB$SET_CONTEXT(:CONTEXT_NAMESPACE, :VARIABLE_NAME, :VARIABLE_VALUE) FROM "
                                "RDB$DATABASE"));
        q.setParametro(QStringLiteral("CONTEXT_NAMESPACE"), espaco);
        q.setParametro(QStringLiteral("VARIABLE_NAME"), it.key());
        q.setParametro(QStringLiteral("VARIABLE_VALUE"), it.value());
        q.abrir();
        q.fechar();
    }
}

}  // namespace

// ---- TConfiguracao ----------------------------------------------------------

BancoDados::TConfiguracao::TConfiguracao(bool remoto, const QString& servidor, const QString& caminho,
                                         const QString& usuario, const QString& senha, const QString& tipo,
                                         const QString& versao, int esquema)
{
    // Blank arguments are stored as they come and are resolved by the getters later. Only the
    // schema is settled here, where -1 stands for ESQUEMA_ATUAL. The name stays empty until
    // setNome, so isPadrao is true until then.
    setTipo(tipo);
    setVersao(versao);
    setRemoto(remoto);
    setServidor(servidor);
    setCaminho(caminho);
    setUsuario(usuario);
    setSenha(senha);
    setEsquema(esquema == -1 ? ESQUEMA_ATUAL : esquema);
}

// Derives a configuration for another database from an existing one. With the source path
// "/dados/CONTABIL.FDB" and the name "FOLHA", the new path is "/dados/FOLHA.FDB". A type that is
// given wins over the source's; without a database name the path stays blank and getCaminho
// supplies the default.
BancoDados::TConfiguracao::TConfiguracao(const QString& nomeBancoDados, const QString& tipo, TConfiguracao* configuracao)
{
    if (!vazio(tipo)) {
        fTipo = tipo;
    }
    if (configuracao) {
        if (vazio(tipo)) {
            fTipo = configuracao->getTipo();
        }
        fVersao = configuracao->getVersao();
        fRemoto = configuracao->isRemoto();
        fServidor = configuracao->getServidor();
        fUsuario = configuracao->getUsuario();
        fSenha = configuracao->getSenha();
        if (!vazio(nomeBancoDados)) {
            fCaminho = configuracao->getDiretorio() + nomeBancoDados + configuracao->getExtensao();
        }
    } else if (!vazio(nomeBancoDados)) {
        // fCaminho is still blank here, so getDiretorio first makes getCaminho fill in the default
        // path and takes the folder from that. For InterBase the new file therefore lands in the
        // program's "Banco/" folder; for other types the folder is empty and the path is the bare
        // name.
        fCaminho = getDiretorio() + nomeBancoDados + getExtensao();
    }
    // Comes last so that it replaces what was copied from the source. The two names are matched
    // exactly, case included.
    if (nomeBancoDados == QLatin1String("VERSAO") || nomeBancoDados == QLatin1String("FORMULAS_FOLHA")) {
        // always the local server's own databases
        fServidor = QStringLiteral("localhost/") + Firebird::getConfiguracao(Firebird::cfPorta, getVersao());
        fCaminho = PastaPrograma::arquivo(QStringLiteral("Banco/")) + nomeBancoDados + getExtensao();
        fSenha = Instalacao::valor(Instalacao::BANCO_SENHA);
    }
}

// The object's lock has to be re-entrant: several getters hold it while calling others that take
// it again, as getVersao does through isTipoInterBase and getTipo.
QString BancoDados::TConfiguracao::getNome() const
{
    std::lock_guard t(fSincronizadorObjeto);
    return fNome;
}

void BancoDados::TConfiguracao::setNome(const QString& nome)
{
    std::lock_guard t(fSincronizadorObjeto);
    fNome = nome;
}

// Having no name is what marks a configuration that did not come from a section of the file.
bool BancoDados::TConfiguracao::isPadrao() const
{
    return getNome().isEmpty();
}

// The name when there is one, otherwise server and path, such as
// "localhost/3050:/dados/CONTABIL.FDB", so that unnamed configurations can still be told apart.
QString BancoDados::TConfiguracao::getIdentidade()
{
    const QString nome = getNome();
    return nome.isEmpty() ? getServidor() + QLatin1Char(':') + getCaminho() : nome;
}

// A blank type takes the process-wide default once and keeps it, so a later
// setTipoBancoDadosPadrao does not alter a configuration whose type was already read.
QString BancoDados::TConfiguracao::getTipo()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (vazio(fTipo)) {
        fTipo = getTipoBancoDadosPadrao();
    }
    return fTipo;
}

void BancoDados::TConfiguracao::setTipo(const QString& tipo)
{
    std::lock_guard t(fSincronizadorObjeto);
    fTipo = tipo;
}

// Decides the defaults for port, user, extension, path and client library. Case does not matter:
// "InterBase" and "INTERBASE" are the same.
bool BancoDados::TConfiguracao::isTipoInterBase()
{
    return getTipo().toLower() == QLatin1String("interbase");
}

// Only InterBase has a default version, taken from the client library; for other types a blank
// version stays blank.
QString BancoDados::TConfiguracao::getVersao()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (vazio(fVersao) && isTipoInterBase()) {
        fVersao = getVersaoFirebirdPadrao();
    }
    return fVersao;
}

void BancoDados::TConfiguracao::setVersao(const QString& versao)
{
    std::lock_guard t(fSincronizadorObjeto);
    fVersao = versao;
    fOpcoes.clear();
    fOpcoesCriadas = false;  // rebuilt with the new client library
}

bool BancoDados::TConfiguracao::isRemoto() const
{
    std::lock_guard t(fSincronizadorObjeto);
    return fRemoto;
}

int BancoDados::TConfiguracao::getRemoto() const
{
    return isRemoto() ? 1 : 0;
}

void BancoDados::TConfiguracao::setRemoto(bool remoto)
{
    std::lock_guard t(fSincronizadorObjeto);
    fRemoto = remoto;
}

// Returns "host/port". A configuration that is not remote becomes "localhost" whatever was stored,
// and a port is added only when the text has no slash. A remote "srv" of type InterBase with
// schema 0 gives "srv/3050", with another schema "srv/26350"; "srv/3051" stays as it is.
QString BancoDados::TConfiguracao::getServidor()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (!fRemoto || vazio(fServidor)) {
        fServidor = QStringLiteral("localhost");
    }
    if (!fServidor.contains(QLatin1Char('/'))) {
        const QString porta = !isTipoInterBase() ? QStringLiteral("25211")
                              : fEsquema != 0    ? QStringLiteral("26350")
                                                 : QStringLiteral("3050");
        fServidor += QLatin1Char('/') + porta;
    }
    return fServidor;
}

void BancoDados::TConfiguracao::setServidor(const QString& servidor)
{
    std::lock_guard t(fSincronizadorObjeto);
    fServidor = servidor;
}

QString BancoDados::TConfiguracao::getCaminho()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (vazio(fCaminho)) {
        // getCaminhoPadrao must not read the path itself, or the two would call each other without
        // end.
        fCaminho = getCaminhoPadrao();
    }
    return fCaminho;
}

void BancoDados::TConfiguracao::setCaminho(const QString& caminho)
{
    std::lock_guard t(fSincronizadorObjeto);
    fCaminho = caminho;
}

QString BancoDados::TConfiguracao::getUsuario()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (vazio(fUsuario)) {
        fUsuario = isTipoInterBase() ? QStringLiteral("SYSDBA") : QStringLiteral("root");
    }
    return fUsuario;
}

void BancoDados::TConfiguracao::setUsuario(const QString& usuario)
{
    std::lock_guard t(fSincronizadorObjeto);
    fUsuario = usuario;
}

QString BancoDados::TConfiguracao::getSenha()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (vazio(fSenha)) {
        fSenha = Instalacao::valor(Instalacao::BANCO_SENHA);
    }
    return fSenha;
}

void BancoDados::TConfiguracao::setSenha(const QString& senha)
{
    std::lock_guard t(fSincronizadorObjeto);
    fSenha = senha;
}

int BancoDados::TConfiguracao::getEsquema() const
{
    std::lock_guard t(fSincronizadorObjeto);
    return fEsquema;
}

void BancoDados::TConfiguracao::setEsquema(int esquema)
{
    std::lock_guard t(fSincronizadorObjeto);
    fEsquema = esquema;
}

// Goes together with getPorta. From "srv/25211" a type other than InterBase gets the host "srv"
// here and 25211 there; InterBase gets the whole text here and 0 there, so the port is not given
// twice.
QString BancoDados::TConfiguracao::getServidorFormatado()
{
    const QString servidor = getServidor();
    return isTipoInterBase() ? servidor : servidor.section(QLatin1Char('/'), 0, 0);
}

int BancoDados::TConfiguracao::getPorta()
{
    if (isTipoInterBase()) {
        return 0;  // the port travels inside the server text
    }
    const QString servidor = getServidor();
    const qsizetype barra = servidor.indexOf(QLatin1Char('/'));
    bool ok = false;
    // A missing slash or a port that is not a number ends as 0, with no exception.
    const int porta = barra < 0 ? 0 : servidor.mid(barra + 1).toInt(&ok);
    return ok ? porta : 0;
}

QString BancoDados::TConfiguracao::getExtensao()
{
    return isTipoInterBase() ? QStringLiteral(".FDB") : QString();
}

QString BancoDados::TConfiguracao::getCaminhoPadrao()
{
    if (isTipoInterBase()) {
        return PastaPrograma::arquivo(QStringLiteral("Banco/")) + getNomeBancoDadosPadrao() + QStringLiteral(".FDB");
    }
    return getNomeBancoDadosPadrao();
}

// A blank path counts as the default, since getCaminho fills it in before the comparison.
bool BancoDados::TConfiguracao::isCaminhoPadrao()
{
    return getCaminho() == getCaminhoPadrao();
}

// The folder with its closing separator, ready to have a file name appended. It is worked out once
// from the path and then kept.
QString BancoDados::TConfiguracao::getDiretorio()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (!fDiretorioCalculado) {
        const QString caminho = getCaminho();
        // A backslash or a colon is looked for first, the slash only when neither occurs:
        // "C:\Dados\X.FDB" gives "C:\Dados\", "/dados/X.FDB" gives "/dados/", and a bare
        // "CONTABIL" gives an empty folder.
        qsizetype i = std::max(caminho.lastIndexOf(QLatin1Char('\\')), caminho.lastIndexOf(QLatin1Char(':')));
        if (i < 0) {
            i = caminho.lastIndexOf(QLatin1Char('/'));
        }
        fDiretorio = i < 0 ? QString() : caminho.left(i + 1);
        fDiretorioCalculado = true;
    }
    return fDiretorio;
}

QString BancoDados::TConfiguracao::getCaminhoFirebirdCliente()
{
    return Firebird::getDiretorioBinarios(getVersao()) + QStringLiteral("libfbclient.so.2");
}

QString BancoDados::TConfiguracao::getVersaoFirebirdCliente(int tamanhoMascara)
{
    return VersaoArquivo(getCaminhoFirebirdCliente(), tamanhoMascara);
}

// Opens a connection of its own for one query and closes with it on return. It is not registered,
// so the stored context variables are not applied. The result is the column's value in the first
// record, and a failure to connect reaches the caller as an exception.
QString BancoDados::TConfiguracao::consultarServidor(const QString& sql, const QString& coluna)
{
    TFbConexao conexao;
    configurarConexao(&conexao, this);
    conexao.conectar();
    TFbConsulta q(&conexao);
    q.setSql(sql);
    q.abrir();
    return q.getTexto(coluna);
}

QString BancoDados::TConfiguracao::getVersaoFirebirdServidor()
{
    return consultarServidor(
        QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS VERSAO FROM RDB$DATABASE"),
        QStringLiteral("VERSAO"));
}

// Major and minor number of the on-disk structure joined by a dot, such as "13.0".
QString BancoDados::TConfiguracao::getOdsFirebirdServidor()
{
    return consultarServidor(QStringLiteral("SELECT MON$ODS_MAJOR || '.' || MON$ODS_MINOR AS ODS FROM MON$DATABASE"),
                             QStringLiteral("ODS"));
}

// One line such as "Filial - srv/3050:/dados/X.FDB", without the "Filial - " part when the
// configuration has no name. It is put together on the first call and kept.
QString BancoDados::TConfiguracao::getInformacaoReduzida()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (fInformacaoReduzida.isEmpty()) {
        const QString nome = isPadrao() ? QString() : getNome() + QStringLiteral(" - ");
        fInformacaoReduzida = nome + getServidor() + QLatin1Char(':') + getCaminho();
    }
    return fInformacaoReduzida;
}

QString BancoDados::TConfiguracao::getInformacao()
{
    std::lock_guard t(fSincronizadorObjeto);
    if (fInformacao.isEmpty()) {
        const QString nome = isPadrao() ? QString() : QStringLiteral("Nome da Configuração: ") + getNome() + QLatin1Char('\r');
        fInformacao = nome + QStringLiteral("Servidor/Porta: ") + getServidor() + QLatin1Char('\r') +
                      QStringLiteral("Banco de Dados: ") + getCaminho();
    }
    return fInformacao;
}

QList<QPair<QString, QString>> BancoDados::TConfiguracao::getOpcoes()
{
    std::lock_guard t(fSincronizadorObjeto);
    // A flag is used, not a test for an empty list, because for types other than InterBase the
    // empty list is the finished result. setVersao lowers it, as the client library path depends
    // on the version.
    if (!fOpcoesCriadas) {
        fOpcoes.clear();
        if (isTipoInterBase()) {
            fOpcoes = {{QStringLiteral("InterBase.CharLength"), QStringLiteral("1")},
                       {QStringLiteral("InterBase.Charset"), QStringLiteral("WIN1252")},
                       {QStringLiteral("InterBase.SQLDialect"), QStringLiteral("3")},
                       {QStringLiteral("InterBase.ClientLibrary"), getCaminhoFirebirdCliente()},
                       {QStringLiteral("InterBase.ForceUnloadClientLibrary"), QStringLiteral("True")}};
        }
        fOpcoesCriadas = true;
    }
    return fOpcoes;
}

// ---- choosing the configuration ---------------------------------------------

QString BancoDados::getNomeConfiguracaoParametro()
{
    TEstado& e = estado();
    std::lock_guard t(e.travaNomes);
    if (e.nomeConfiguracaoParametro.isEmpty()) {
        const QStringList argumentos = Aplicacao::argumentos();
        for (qsizetype i = 0; i < argumentos.size(); ++i) {
            if (argumentos[i].toLower() == PARAMETRO_NOME_CONFIGURACAO) {
                e.nomeConfiguracaoParametro = i + 1 < argumentos.size() ? argumentos[i + 1].trimmed() : QString();
                break;
            }
        }
    }
    return e.nomeConfiguracaoParametro;
}

bool BancoDados::hasNomeConfiguracaoParametro()
{
    return !getNomeConfiguracaoParametro().isEmpty();
}

QString BancoDados::getNomeConfiguracaoPadrao()
{
    TEstado& e = estado();
    std::lock_guard t(e.travaNomes);
    if (e.nomeConfiguracaoPadrao.isEmpty()) {
        e.nomeConfiguracaoPadrao = QFileInfo(PastaPrograma::nomeExecutavel()).completeBaseName();
    }
    return e.nomeConfiguracaoPadrao;
}

void BancoDados::setNomeConfiguracaoPadrao(const QString& nome)
{
    TEstado& e = estado();
    std::lock_guard t(e.travaNomes);
    e.nomeConfiguracaoPadrao = nome;
}

namespace {
QString arquivoIniAplicacao()
{
    return PastaPrograma::arquivo(BancoDados::getNomeConfiguracaoPadrao() + QStringLiteral(".ini"));
}
}  // namespace

QString BancoDados::getNomeConfiguracao()
{
    if (hasNomeConfiguracaoParametro()) {
        return getNomeConfiguracaoParametro();
    }
    return TArquivoIni(arquivoIniAplicacao()).lerTexto(kSecaoAplicacao, kChaveNomeConfiguracao, getNomeConfiguracaoPadrao());
}

void BancoDados::setNomeConfiguracao(const QString& nomeConfiguracao)
{
    if (hasNomeConfiguracaoParametro()) {
        return;
    }
    TArquivoIni ini(arquivoIniAplicacao());
    ini.escreverTexto(kSecaoAplicacao, kChaveNomeConfiguracao,
                      nomeConfiguracao.isEmpty() ? getNomeConfiguracaoPadrao() : nomeConfiguracao);
    ini.salvar();
}

QString BancoDados::getNomeBancoDadosPadrao()
{
    TEstado& e = estado();
    std::lock_guard t(e.travaNomes);
    if (e.nomeBancoDadosPadrao.isEmpty()) {
        e.nomeBancoDadosPadrao = QStringLiteral("CONTABIL");
    }
    return e.nomeBancoDadosPadrao;
}

void BancoDados::setNomeBancoDadosPadrao(const QString& nome)
{
    TEstado& e = estado();
    std::lock_guard t(e.travaNomes);
    e.nomeBancoDadosPadrao = nome;
}

QString BancoDados::getTipoBancoDadosPadrao()
{
    TEstado& e = estado();
    std::lock_guard t(e.travaNomes);
    if (e.tipoBancoDadosPadrao.isEmpty()) {
        e.tipoBancoDadosPadrao = QStringLiteral("InterBase");
    }
    return e.tipoBancoDadosPadrao;
}

void BancoDados::setTipoBancoDadosPadrao(const QString& tipo)
{
    TEstado& e = estado();
    std::lock_guard t(e.travaNomes);
    e.tipoBancoDadosPadrao = tipo;
}

QString BancoDados::getVersaoFirebirdPadrao()
{
    const QString cliente = PastaPrograma::arquivo(QStringLiteral("libfbclient.so.2"));
    const QString versao = QFileInfo::exists(cliente) ? VersaoArquivo(cliente, 4) : QString();
    return versao.isEmpty() ? Firebird::VERSAO_PADRAO : versao;
}

// ---- configurations -----------------------------------------------------------

void BancoDados::atualizarConfiguracoes()
{
    TEstado& e = estado();
    bool duplicada = false;
    {
        TEscrita escrita(e.concorrente);
        for (auto& [chave, configuracao] : e.mapaConfiguracao) {
            e.descartadas.push_back(std::move(configuracao));
        }
        e.mapaConfiguracao.clear();
        const TArquivoIni ini(arquivoConfiguracoes());
        e.listaNomeConfiguracao = ini.listarSecoesNaOrdem();
        for (const QString& secao : e.listaNomeConfiguracao) {
            const QString chave = chaveMapa(secao);
            if (e.mapaConfiguracao.count(chave) != 0) {
                duplicada = true;
                continue;
            }
            QString senha = ini.lerTexto(secao, QStringLiteral("Senha"));
            if (!vazio(senha)) {
                senha = encriptarSenha(senha, Embaralhamento::chave());
            }
            auto configuracao = std::make_unique<TConfiguracao>(
                ini.lerInteiro(secao, QStringLiteral("Servidor"), 0) == 1, ini.lerTexto(secao, QStringLiteral("NomeServidor")),
                ini.lerTexto(secao, QStringLiteral("Arquivo")), ini.lerTexto(secao, QStringLiteral("Usuario")), senha,
                ini.lerTexto(secao, QStringLiteral("Tipo")), ini.lerTexto(secao, QStringLiteral("Versao")),
                static_cast<int>(ini.lerInteiro(secao, QStringLiteral("Esquema"), 0)));
            configuracao->setNome(secao);
            e.mapaConfiguracao.emplace(chave, std::move(configuracao));
        }
        e.atualizadoConfiguracao = true;
    }
    if (duplicada) {
        salvarConfiguracoes();  // the duplicate section leaves the file
    }
}

QStringList BancoDados::listarNomesConfiguracoes()
{
    TEstado& e = estado();
    {
        TLeitura leitura(e.concorrente);
        if (e.atualizadoConfiguracao) {
            return e.listaNomeConfiguracao;
        }
    }
    atualizarConfiguracoes();
    TLeitura leitura(e.concorrente);
    return e.listaNomeConfiguracao;
}

BancoDados::TConfiguracao* BancoDados::getConfiguracao(const QString& nomeConfiguracao, const QString& nomeBancoDadosPadrao)
{
    TEstado& e = estado();
    bool lido = false;
    {
        TLeitura leitura(e.concorrente);
        lido = e.atualizadoConfiguracao;
    }
    if (!lido) {
        atualizarConfiguracoes();
    }
    const QString nome = nomeConfiguracao.isEmpty() ? getNomeConfiguracao() : nomeConfiguracao;
    const QString banco = nomeBancoDadosPadrao.isEmpty() ? getNomeBancoDadosPadrao() : nomeBancoDadosPadrao;
    {
        TLeitura leitura(e.concorrente);
        const auto it = e.mapaConfiguracao.find(chaveMapa(nome));
        if (it != e.mapaConfiguracao.end()) {
            return it->second.get();
        }
        const auto padrao = e.mapaConfiguracaoPadrao.find(chaveMapa(banco));
        if (padrao != e.mapaConfiguracaoPadrao.end()) {
            return padrao->second.get();
        }
    }
    TEscrita escrita(e.concorrente);
    auto& slot = e.mapaConfiguracaoPadrao[chaveMapa(banco)];
    if (!slot) {
        slot = std::make_unique<TConfiguracao>(banco, QString(), nullptr);
    }
    return slot.get();
}

void BancoDados::salvarConfiguracao(TConfiguracao* configuracao, const QString& nomeConfiguracao)
{
    if (!configuracao) {
        throw EExcecao(QStringLiteral("Parâmetro nulo em Banco de Dados"));
    }
    TEscrita escrita(estado().concorrente);
    const QString nome = nomeConfiguracao.isEmpty() ? getNomeConfiguracao() : nomeConfiguracao;
    TArquivoIni ini(arquivoConfiguracoes());
    escreverSecao(ini, nome, configuracao, true);
    ini.salvar(true);  // it holds passwords
    atualizarConfiguracoes();
}

void BancoDados::salvarConfiguracoes()
{
    TEstado& e = estado();
    TEscrita escrita(e.concorrente);
    const QString arquivo = arquivoConfiguracoes();
    if (QFile::exists(arquivo)) {
        // the local clock read as if it were UTC, in whole seconds; never over an earlier copy
        const QDateTime agora = QDateTime::currentDateTime();
        const qint64 segundos = QDateTime(agora.date(), agora.time(), Qt::UTC).toSecsSinceEpoch();
        const QString base = PastaPrograma::arquivo(QStringLiteral("BancoDados") + QString::number(segundos));
        QString copia = base + QStringLiteral(".ini");
        for (int n = 1; QFile::exists(copia); ++n) {
            copia = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".ini");
        }
        if (!QFile::rename(arquivo, copia)) {
            throw EErro(QStringLiteral("Não foi possível copiar o arquivo \"%1\".").arg(arquivo));
        }
    }
    TArquivoIni ini(arquivo);
    QStringList escritas;
    for (const QString& nome : e.listaNomeConfiguracao) {
        const auto it = e.mapaConfiguracao.find(chaveMapa(nome));
        if (it == e.mapaConfiguracao.end() || escritas.contains(it->second->getNome())) {
            continue;
        }
        escreverSecao(ini, it->second->getNome(), it->second.get(), false);
        escritas.append(it->second->getNome());
    }
    ini.salvar(true);
    e.listaNomeConfiguracao = escritas;
}

void BancoDados::excluirConfiguracao(const QString& nomeConfiguracao)
{
    {
        TEscrita escrita(estado().concorrente);
        TArquivoIni ini(arquivoConfiguracoes());
        ini.apagarSecao(nomeConfiguracao.isEmpty() ? getNomeConfiguracao() : nomeConfiguracao);
        ini.salvar(true);
    }
    atualizarConfiguracoes();
}

void BancoDados::copiarConfiguracaoPara(const QString& nomeConfiguracao)
{
    salvarConfiguracao(getConfiguracao(), nomeConfiguracao);
}

void BancoDados::copiarConfiguracaoDe(const QString& nomeConfiguracao)
{
    salvarConfiguracao(getConfiguracao(nomeConfiguracao), QString());
}

std::unique_ptr<BancoDados::TConfiguracao> BancoDados::newConfiguracaoPadrao(const QString& nomeBancoDados,
                                                                            const QString& tipo)
{
    return std::make_unique<TConfiguracao>(nomeBancoDados, tipo, nullptr);
}

std::unique_ptr<BancoDados::TConfiguracao> BancoDados::newConfiguracao(const QString& nomeBancoDados,
                                                                      TConfiguracao* configuracao)
{
    return std::make_unique<TConfiguracao>(nomeBancoDados, QString(), configuracao);
}

std::unique_ptr<BancoDados::TConfiguracao> BancoDados::newConfiguracao(const QString& nomeBancoDados, const QString& tipo)
{
    return std::make_unique<TConfiguracao>(nomeBancoDados, tipo, getConfiguracao());
}

std::unique_ptr<BancoDados::TConfiguracao> BancoDados::newConfiguracao(bool remoto, const QString& servidor,
                                                                      const QString& caminho, const QString& usuario,
                                                                      const QString& senha, const QString& tipo,
                                                                      const QString& versao)
{
    return std::make_unique<TConfiguracao>(remoto, servidor, caminho, usuario, senha, tipo, versao);
}

// ---- connections --------------------------------------------------------------

void BancoDados::verificarConexao(const TFbConexao* conexao)
{
    if (!conexao) {
        throw EExcecao(QStringLiteral("Parâmetro nulo em Banco de Dados"));
    }
}

void BancoDados::configurarConexao(TFbConexao* conexao, TConfiguracao* configuracao)
{
    verificarConexao(conexao);
    if (!configuracao) {
        throw EExcecao(QStringLiteral("Parâmetro nulo em Banco de Dados"));
    }
    conexao->setProvedor(configuracao->getTipo());
    conexao->setServidor(configuracao->getServidorFormatado());
    conexao->setPorta(configuracao->getPorta());
    conexao->setBanco(configuracao->getCaminho());
    conexao->setUsuario(configuracao->getUsuario());
    conexao->setSenha(configuracao->getSenha());
    QString biblioteca;
    for (const auto& [nome, valor] : configuracao->getOpcoes()) {
        if (nome == QLatin1String("InterBase.ClientLibrary")) {
            biblioteca = valor;
        }
    }
    conexao->setBibliotecaCliente(biblioteca);
}

void BancoDados::configurarConexao(TFbConexao* conexao, const QString& nomeConfiguracao,
                                   const QString& nomeBancoDadosPadrao)
{
    configurarConexao(conexao, getConfiguracao(nomeConfiguracao, nomeBancoDadosPadrao));
}

TFbConexao* BancoDados::newConexao(const QString& nomeConfiguracao, const QString& nomeBancoDadosPadrao)
{
    auto conexao = std::make_unique<TFbConexao>();
    configurarConexao(conexao.get(), nomeConfiguracao, nomeBancoDadosPadrao);
    registrarConexao(conexao.get());
    return conexao.release();
}

bool BancoDados::isConexaoRegistrada(TFbConexao* conexao)
{
    TLeitura leitura(estado().concorrente);
    return estado().listaConexao.contains(conexao);
}

void BancoDados::registrarConexao(TFbConexao* conexao)
{
    verificarConexao(conexao);
    TEstado& e = estado();
    if (isConexaoRegistrada(conexao)) {
        return;
    }
    TEscrita escrita(e.concorrente);
    if (e.listaConexao.contains(conexao)) {
        return;
    }
    e.mapaConexaoEvento.insert(conexao, conexao->getAposConectar());
    conexao->setAposConectar([](TFbConexao& c) {
        atualizarConexao(&c);
        TFbConexao::TEventoConexao anterior;
        {
            TLeitura leitura(estado().concorrente);
            anterior = estado().mapaConexaoEvento.value(&c);
        }
        if (anterior) {
            anterior(c);
        }
    });
    atualizarConexao(conexao);
    e.listaConexao.append(conexao);
}

void BancoDados::desregistrarConexao(TFbConexao* conexao)
{
    verificarConexao(conexao);
    TEstado& e = estado();
    if (!isConexaoRegistrada(conexao)) {
        return;
    }
    TEscrita escrita(e.concorrente);
    if (!e.listaConexao.contains(conexao)) {
        return;
    }
    conexao->setAposConectar(e.mapaConexaoEvento.take(conexao));
    e.listaConexao.removeAll(conexao);
}

void BancoDados::atualizarConexao(TFbConexao* conexao)
{
    verificarConexao(conexao);
    if (!conexao->isConectado() || conexao->getProvedor().toLower() != QLatin1String("interbase")) {
        return;
    }
    QMap<QString, QVariant> variaveis;
    {
        TLeitura leitura(estado().concorrente);
        variaveis = estado().variaveisContexto;
    }
    for (auto it = variaveis.cbegin(); it != variaveis.cend(); ++it) {
        TFbConsulta q(conexao);
        q.setSql(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', :PAR_NOME, :PAR_VALOR) FROM RDB$DATABASE"));
        q.setParametro(QStringLiteral("PAR_NOME"), it.key());
        q.setParametro(QStringLiteral("PAR_VALOR"), it.value());
        q.abrir();
        q.fechar();
    }
}

void BancoDados::atualizarConexoes()
{
    TLeitura leitura(estado().concorrente);
    for (TFbConexao* conexao : estado().listaConexao) {
        try {
            atualizarConexao(conexao);
        } catch (...) {
            // one connection's failure does not stop the others
        }
    }
}

void BancoDados::desconectarConexao(TFbConexao* conexao)
{
    verificarConexao(conexao);
    conexao->desconectar();
}

void BancoDados::desconectarConexoes()
{
    TLeitura leitura(estado().concorrente);
    for (TFbConexao* conexao : estado().listaConexao) {
        try {
            conexao->desconectar();
        } catch (...) {
            // the others are still disconnected
        }
    }
}

void BancoDados::destruirConexoes()
{
    TEstado& e = estado();
    QList<TFbConexao*> conexoes;
    {
        TEscrita escrita(e.concorrente);
        conexoes = e.listaConexao;
        e.listaConexao.clear();
        e.mapaConexaoEvento.clear();
    }
    for (TFbConexao* conexao : conexoes) {
        try {
            conexao->setAposConectar({});
            conexao->desconectar();
        } catch (...) {
            // freed all the same
        }
        delete conexao;
    }
}

QVariant BancoDados::getVariavelContexto(const QString& nomeVariavel)
{
    TLeitura leitura(estado().concorrente);
    return estado().variaveisContexto.value(nomeVariavel);
}

void BancoDados::setVariavelContexto(const QString& nomeVariavel, const QVariant& valorVariavel)
{
    {
        TEscrita escrita(estado().concorrente);
        estado().variaveisContexto.insert(nomeVariavel, valorVariavel);
    }
    atualizarConexoes();
}

BancoDados::TQueryResult BancoDados::openQuerySql(const QString& querySql, const QVariantMap& queryParameters,
                                                  const QVariantMap& sessionVariables,
                                                  const QVariantMap& transactionVariables)
{
    TFbConexao conexao;
    configurarConexao(&conexao, getConfiguracao());
    conexao.setSomenteLeitura(true);
    conexao.conectar();
    aplicarVariaveis(conexao, sessionVariables, SESSION_CONTEXT_NAMESPACE);
    aplicarVariaveis(conexao, transactionVariables, TRANSACTION_CONTEXT_NAMESPACE);

    TFbConsulta q(&conexao);
    q.setUnidirecional(true);
    q.setSql(querySql);
    for (auto it = queryParameters.cbegin(); it != queryParameters.cend(); ++it) {
        if (!it.value().isNull() && varIsBlob(it.value())) {
            q.setParametroBytes(it.key(), decodeBlob(it.value().toString()));
        } else {
            q.setParametro(it.key(), it.value());
        }
    }
    q.abrir();
    TQueryResult resultado;
    resultado.columnNames = q.listarCampos();
    while (!q.isEof()) {
        QVariantList linha;
        for (int i = 0; i < resultado.columnNames.size(); ++i) {
            const QVariant valor = q.getValor(i);
            if (valor.isValid() && !valor.isNull() && q.isBlob(i)) {
                linha.append(encodeBlob(valor.metaType().id() == QMetaType::QByteArray
                                            ? valor.toByteArray()
                                            : Codificacao::paraWindows1252(valor.toString())));
            } else {
                linha.append(valor);
            }
        }
        resultado.rows.append(linha);
        q.proximo();
    }
    q.fechar();
    return resultado;
}

QString BancoDados::encodeBlob(const QByteArray& bytes)
{
    return ENCODED_BLOB_DATA_PREFIX + QString::fromLatin1(bytes.toBase64());
}

QByteArray BancoDados::decodeBlob(const QString& texto)
{
    QString limpo = texto;
    limpo.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(ENCODED_BLOB_DATA_PREFIX);
    return QByteArray::fromBase64(limpo.toLatin1());
}

bool BancoDados::varIsBlob(const QVariant& valor)
{
    return valor.metaType().id() == QMetaType::QString && valor.toString().startsWith(ENCODED_BLOB_DATA_PREFIX);
}

QString BancoDados::encriptarSenha(const QString& senha, quint16 chave)
{
    return Codificacao::deWindows1252(Strings::enDecrypt(Codificacao::paraWindows1252(senha), chave));
}

void BancoDados::finalizar()
{
    TEstado& e = estado();
    destruirConexoes();
    {
        TEscrita escrita(e.concorrente);
        e.mapaConfiguracao.clear();
        e.mapaConfiguracaoPadrao.clear();
        e.descartadas.clear();
        e.listaNomeConfiguracao.clear();
        e.variaveisContexto.clear();
        e.atualizadoConfiguracao = false;
    }
    std::lock_guard t(e.travaNomes);
    e.nomeConfiguracaoParametro.clear();
    e.nomeConfiguracaoPadrao.clear();
    e.nomeBancoDadosPadrao.clear();
    e.tipoBancoDadosPadrao.clear();
}
