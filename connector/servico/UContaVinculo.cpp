/*
 * Links the computer to a company and its accounting office through requests to the service, and
 * keeps the result in the window state and the local database. A first binding asks the service
 * for a hash, has the user confirm it, stores the account row and then runs the binding check;
 * later runs start from the stored row. That check fills the state with the online id, which the
 * rebuild of the company list reuses for the main company, so the check has to come first. Service
 * answers are read tag by tag, and malformed numbers or dates raise EErro.
 */
#include "servico/UContaVinculo.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QFileInfo>

#include "UAutoInicio.h"
#include "banco/UBancoLocalConnect.h"
#include "UDialogos.h"
#include "envio/UEstadoEnvio.h"
#include "UExcecoes.h"
#include "servico/UFuncoesConnect.h"
#include "UFuncoesStr.h"
#include "UPastaPrograma.h"
#include "servico/UWebBrowserKestro.h"

namespace ContaVinculo {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The longer mark has to go first: removing "KestroConnect" before "KestroConnect_" would leave
// the underscore behind. "KestroConnect_AB12.exe" becomes "AB12". The marks are removed wherever
// they occur, not just at the ends of the name.
QString semMarcas(QString nome)
{
    nome.remove(QStringLiteral("KestroConnect_"), Qt::CaseInsensitive);
    nome.remove(QStringLiteral("KestroConnect"), Qt::CaseInsensitive);
    nome.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
    return nome;
}

// The HTML 4 names of the characters 160 to 255, in code order.
const char* const ENTIDADES_LATIN1[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The character a reference names, or none.
std::optional<char32_t> caractereDaReferencia(const QString& nome)
{
    // Numeric references come in two forms, and both "#227" and "#xE3" give ã (227). Zero, values
    // above 0x10FFFF and text that does not parse give no character, so the caller keeps the
    // reference as it was written.
    if (nome.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint codigo = nome.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? nome.mid(2).toUInt(&ok, 16)
                                                                                      : nome.mid(1).toUInt(&ok, 10);
        if (ok && codigo > 0 && codigo <= 0x10FFFF) {
            return static_cast<char32_t>(codigo);
        }
        return std::nullopt;
    }
    static const std::pair<const char*, char32_t> basicas[] = {
        {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto& [n, c] : basicas) {
        if (nome == QLatin1String(n)) {
            return c;
        }
    }
    // The position in the table is the code minus 160, so the 96 names must stay complete and in
    // order: "atilde" is at index 67 and gives 227. The comparison respects case, because "Atilde"
    // (195) is a different character.
    for (int i = 0; i < 96; ++i) {
        if (nome == QLatin1String(ENTIDADES_LATIN1[i])) {
            return static_cast<char32_t>(160 + i);
        }
    }
    return std::nullopt;
}

// Names of the service come with HTML character references ("S&atilde;o").
QString decodificarHtml(const QString& texto)
{
    QString saida;
    qsizetype i = 0;
    while (i < texto.size()) {
        if (texto.at(i) == QLatin1Char('&')) {
            const qsizetype fim = texto.indexOf(QLatin1Char(';'), i + 1);
            // Requires at least one character between & and ;, and at most 11, so a lone & does
            // not pair with a distant semicolon. In "S&atilde;o" i is 1 and fim is 8, which gives
            // the six characters "atilde". A missing semicolon makes fim -1 and fails the first
            // test.
            if (fim > i + 1 && fim - i <= 12) {
                if (const std::optional<char32_t> c = caractereDaReferencia(texto.mid(i + 1, fim - i - 1))) {
                    saida += QString::fromUcs4(&*c, 1);
                    // Continues after the semicolon, so decoded text is not decoded again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    i = fim + 1;
                    continue;
                }
            }
        }
        // Ordinary characters land here, and so does the & of an unknown reference; the rest of
        // that reference is then copied one character at a time.
        saida += texto.at(i++);
    }
    return saida;
}

// Narrows the 64-bit result of converterInteiro. The range test must precede the cast, which would
// otherwise change a value such as 3000000000 without notice.
int inteiro(const QString& texto, const QString& nome)
{
    const qint64 valor = ContaVinculo::converterInteiro(texto, nome);
    if (valor < std::numeric_limits<int>::min() || valor > std::numeric_limits<int>::max()) {
        throw EErro(QStringLiteral("'%1' não é um valor inteiro válido para %2").arg(texto, nome));
    }
    return static_cast<int>(valor);
}

}  // namespace

QString getHash(const QString& pasta, const QString& nomePrograma)
{
    QStringList nomes = QDir(pasta).entryList({QStringLiteral("KestroConnect_*")},
                                              QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // the same order on every run, whatever the file system gives
    std::sort(nomes.begin(), nomes.end(), [](const QString& a, const QString& b) {
        // Names that differ only in case compare equal in the first test, so the case-sensitive
        // comparison settles their order. Without it their order would be unspecified, and with it
        // which one is taken last.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QString candidato;
    for (const QString& nome : nomes) {
        if (!nome.startsWith(QLatin1String("KestroConnect_"), Qt::CaseInsensitive)) {
            continue;
        }
        const QString resto = semMarcas(nome);
        if (!resto.isEmpty()) {
            // Later names overwrite earlier ones: with "KestroConnect_AA" and
            // "KestroConnect_BB.exe" the result is "BB". A name made up of nothing but marks
            // leaves the candidate unchanged.
            candidato = resto;
        }
    }
    if (!candidato.trimmed().isEmpty()) {
        return candidato;
    }
    return semMarcas(nomePrograma);
}

QString getHash()
{
    return getHash(PastaPrograma::caminho(), PastaPrograma::nomeExecutavel());
}

// Serves both the binding check of the main account and the id lookup of each additional company;
// the terminal name goes along with the hash.
QString getChaveEmpresaOnline(TWebBrowserKestro* navegador, const QString& aHash, const QString& versaoSistema)
{
    return getAPIResposta(navegador, ApiKestro::linkFuncao1(aHash, getTerminalName(), versaoSistema));
}

QString verificarCnpjValidoOnline(TWebBrowserKestro* navegador, IJanelaEnvio& janela, const QString& aClienteInscricao,
                                  const QString& aEmissorInscricao)
{
    janela.criaAguardandoConnect(QStringLiteral("Buscando dados online..."));
    try {
        // The digests are taken after punctuation is removed, so a formatted and an unformatted
        // inscription produce the same request.
        const QString resposta = getAPIResposta(
            navegador, ApiKestro::linkFuncao2(stringToMD5(removerPontuacao(aClienteInscricao).trimmed()),
                                              stringToMD5(removerPontuacao(aEmissorInscricao).trimmed())));
        janela.destroiAguardandoConnect();
        return resposta;
    } catch (...) {
        // The waiting window has to close on failure too, before the exception goes on to the
        // caller.
        janela.destroiAguardandoConnect();
        throw;
    }
}

qint64 converterInteiro(const QString& texto, const QString& nome)
{
    bool ok = false;
    // The whole trimmed text must be a decimal number: empty text, "12a" and values beyond 64 bits
    // all clear ok and raise the error.
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    if (!ok) {
        throw EErro(QStringLiteral("'%1' não é um valor inteiro válido para %2").arg(texto, nome));
    }
    return valor;
}

QDate converterFiltro(const QString& filtro)
{
    const QStringList partes = filtro.trimmed().split(QLatin1Char('-'));
    if (partes.size() == 3) {
        bool a = false;
        bool m = false;
        bool d = false;
        // Each part has its own flag, because toInt gives 0 on failure. "2024-2-5" is accepted
        // without leading zeros; "2024-02-30" parses as numbers but fails isValid().
        const QDate data(partes[0].toInt(&a), partes[1].toInt(&m), partes[2].toInt(&d));
        if (a && m && d && data.isValid()) {
            return data;
        }
    }
    throw EErro(QStringLiteral("'%1' não é uma data válida").arg(filtro));
}

TVinculo verificarAutenticacao(TWebBrowserKestro* navegador, TEstadoJanela& estado, IJanelaEnvio& janela)
{
    (void)janela;
    TVinculo v;
    const QString hash = estado.getHash();
    if (hash.isEmpty()) {
        return v;
    }
    const QString resposta = getChaveEmpresaOnline(navegador, hash, estado.getVersaoSistema());
    if (resposta.isEmpty()) {
        return v;
    }
    v.cliente = getApiTag(resposta, QStringLiteral("cliente"));
    v.emissor = getApiTag(resposta, QStringLiteral("emissor"));
    v.inscricaoEmissor = getApiTag(resposta, QStringLiteral("inscricaoEmissor"));
    v.inscricaoCliente = getApiTag(resposta, QStringLiteral("inscricaoCliente"));
    // The id and the sqlite version are stored before the client name is tested, so an answer with
    // an empty client still updates them, and a sqlite value that is no whole number raises even
    // then.
    estado.setIdOnline(getApiTag(resposta, QStringLiteral("id")));
    estado.setVersaoSqliteOnline(inteiro(getApiTag(resposta, QStringLiteral("sqlite")), QStringLiteral("sqlite")));
    if (v.cliente.isEmpty()) {
        return v;
    }
    // Converted before the online flags are set: a bad date raises here and leaves sistemaOnline
    // and podePausar as they were.
    estado.setFiltroData(converterFiltro(getApiTag(resposta, QStringLiteral("filtro"))));
    v.vinculado = true;
    // A CPF has 11 digits and a CNPJ 14 characters. The length is taken from the tag text as
    // received, before any punctuation is removed.
    v.emissorPessoaFisica = v.inscricaoEmissor.size() == 11;
    v.clientePessoaFisica = v.inscricaoCliente.size() == 11;
    estado.setNomeCliente(v.cliente);
    estado.setInscricaoEmpresa(removerPontuacao(v.inscricaoEmissor).trimmed());
    estado.sistemaOnline = true;
    estado.podePausar = true;
    // HTML references are decoded just for the two labels; the name stored in the state stays as
    // the service sent it.
    v.lblNomeCliente =
        QStringLiteral("Escritório: ") + formatarInscricao(v.inscricaoCliente) + QStringLiteral(" - ") + decodificarHtml(v.cliente);
    v.lblNomeEmissor =
        QStringLiteral("Empresa: ") + formatarInscricao(v.inscricaoEmissor) + QStringLiteral(" - ") + decodificarHtml(v.emissor);
    autoInicializarWindows();
    return v;
}

TValidacao gravarAutenticacao(TWebBrowserKestro* navegador, TEstadoJanela& estado, IJanelaEnvio& janela,
                              const QString& inscricaoCliente, const QString& inscricaoEmissor,
                              const QString& rotuloInscricao)
{
    TValidacao v;
    // The digits serve purely as a test that something was filled in; the request below gets the
    // inscription as typed.
    if (SomenteNumeros(inscricaoCliente).isEmpty()) {
        Dialogos::aviso(QStringLiteral("O CNPJ do escritório deve ser preenchido!"), QStringLiteral("Preenchimento vazio!"));
        return v;
    }
    if (SomenteNumeros(inscricaoEmissor).isEmpty()) {
        Dialogos::aviso(QStringLiteral("A inscrição (CNPJ/CPF) do estabelecimento deve ser preenchida!"),
                        QStringLiteral("Preenchimento vazio!"));
        return v;
    }
    const QString resposta = verificarCnpjValidoOnline(navegador, janela, inscricaoCliente, inscricaoEmissor);
    // verificarCnpjValidoOnline has already closed its own waiting window, so this second one
    // opens after it and is closed before any message or question appears.
    janela.criaAguardandoConnect(QStringLiteral("Validando dados online..."));
    v.cliente = getApiTag(resposta, QStringLiteral("cliente"));
    v.emissor = getApiTag(resposta, QStringLiteral("emissor"));
    v.hash = getApiTag(resposta, QStringLiteral("hash"));
    // The name enters the state before the user confirms, while the hash is set only after a yes.
    // buscarInserirHashBancoDados later reads both from the state when it creates the account row.
    estado.setNomeCliente(v.cliente);
    janela.destroiAguardandoConnect();
    if (v.cliente.isEmpty()) {
        Dialogos::aviso(QStringLiteral("Dados não encontrados com estas informações, verifique se os campos estão "
                                       "preenchidos corretamente ou entre em contato com o suporte!"),
                        QStringLiteral("Dados não encontrados!"));
        return v;
    }
    const QString pergunta = QStringLiteral("Cadastro encontrado! Confira os dados antes de confirmar.") + CRLF + CRLF
                             + QStringLiteral("Escritório: ") + v.cliente.toUpper() + CRLF + QStringLiteral("Empresa: ")
                             + v.emissor.toUpper() + CRLF + rotuloInscricao + QStringLiteral(": ") + inscricaoEmissor
                             + CRLF + CRLF
                             + QStringLiteral("Clique em SIM para confirmar os dados, clique em NÃO caso estejam "
                                              "incorretos.");
    if (!Dialogos::confirmar(pergunta, QStringLiteral("Validação de dados!"))) {
        return v;
    }
    estado.setHash(v.hash);
    v.confirmado = true;
    return v;
}

TVinculo buscarInserirHashBancoDados(TWebBrowserKestro* navegador, TBancoLocalConnect& banco, TEstadoJanela& estado,
                                     IJanelaEnvio& janela, const QString& inscricaoCliente,
                                     const QString& inscricaoEmissor, const QString& nomeEmissor, bool* executado)
{
    // Cleared first, so the early return below reports that no check ran.
    if (executado != nullptr) {
        *executado = false;
    }
    const TContaLocal conta = banco.conta();
    // An existing account row takes precedence: its hash replaces the one in the state, and the
    // inscriptions passed in are not used.
    if (conta.existe) {
        estado.setHash(conta.hash);
    } else {
        const QString cliente = RemoveCaracter(inscricaoCliente, QStringLiteral("./-")).trimmed();
        const QString emissor = RemoveCaracter(inscricaoEmissor, QStringLiteral("./-")).trimmed();
        // Without a stored row, the hash must already be in the state, as gravarAutenticacao
        // leaves it after confirmation. If it or either inscription is missing, nothing is stored
        // or asked.
        if (cliente.isEmpty() || emissor.isEmpty() || estado.getHash().isEmpty()) {
            return {};
        }
        TContaLocal nova;
        nova.inscricao = emissor;
        nova.nome = nomeEmissor;
        nova.inscricaoCliente = cliente;
        nova.nomeCliente = estado.getNomeCliente();
        nova.hash = estado.getHash();
        nova.terminal = getTerminalName();
        // The row is stored before the check runs. If the check then raises, the row remains and
        // the next call takes the branch for an existing account.
        banco.inserirConta(nova);
    }
    // Set before the check, so the flag stays true even when the check raises.
    if (executado != nullptr) {
        *executado = true;
    }
    return verificarAutenticacao(navegador, estado, janela);
}

QStringList atualizarListaEmpresaExtraXml(TWebBrowserKestro* navegador, TBancoLocalConnect& banco,
                                         TEstadoJanela& estado, const QString& inscricaoEmissor)
{
    QStringList lista;
    const QList<std::pair<QString, QString>> linhas = banco.empresas();
    if (linhas.isEmpty()) {
        return lista;
    }
    // Both sides of the comparison lose their punctuation, so the main company is recognised
    // whichever way its inscription was written.
    const QString principal = removerPontuacao(inscricaoEmissor).trimmed();
    TListaEmpresas empresas;
    for (const auto& [inscricao, hash] : linhas) {
        try {
            TEmpresa empresa;
            empresa.inscricao = inscricao;
            if (removerPontuacao(inscricao).trimmed() != principal) {
                const QString resposta = getChaveEmpresaOnline(navegador, hash, estado.getVersaoSistema());
                empresa.id = getApiTag(resposta, QStringLiteral("id"));
                // Added after the request has succeeded, so a failing company is missing from the
                // displayed list as well as from the state. The length of the stored text picks
                // the format: 14 characters give a CNPJ, anything else a CPF.
                lista.append(FormataStr(inscricao, inscricao.size() == 14 ? TFormatoStr::tfsCNPJ : TFormatoStr::tfsCPF));
            } else {
                // The main company needs no request of its own; its id is the one that
                // verificarAutenticacao put in the state.
                empresa.id = estado.getIdOnline();
            }
            empresas.append(empresa);
        } catch (const EAbort&) {
            // An abort ends the whole rebuild instead of skipping one row. The state keeps its
            // previous company list, because setEmpresas is not reached. This handler must stay
            // ahead of the general one.
            throw;
        } catch (const std::exception&) {
            // a company whose id cannot be asked now is left out of this run's list
        }
    }
    // The new list replaces the old one in a single step after the loop, so a partly built list
    // does not reach the state.
    estado.setEmpresas(empresas);
    return lista;
}

bool adicionarEmpresaExtraXml(TWebBrowserKestro* navegador, TBancoLocalConnect& banco, TEstadoJanela& estado,
                              const QString& resposta, const QString& inscricaoCliente, const QString& inscricaoEmissor,
                              QStringList* lista)
{
    // A cancelled input box arrives as empty text and ends here without a message, as does an
    // answer without digits.
    if (SomenteNumeros(resposta).isEmpty()) {
        return false;
    }
    const QString inscricao = removerPontuacao(resposta).trimmed();
    // The office's own inscription is refused without a message, since it cannot be an additional
    // company of itself.
    if (inscricao == removerPontuacao(inscricaoCliente).trimmed()) {
        return false;
    }
    // Duplicates are caught before the service is asked, which saves a request.
    if (banco.isEmpresaCadastrada(inscricao)) {
        Dialogos::aviso(QStringLiteral("Empresa já cadastrada!"), QStringLiteral("Empresa adicional!"));
        return false;
    }
    const QString texto = getAPIResposta(navegador, ApiKestro::linkFuncao2(stringToMD5(removerPontuacao(inscricaoCliente).trimmed()),
                                                                           stringToMD5(inscricao)));
    const QString emissor = getApiTag(texto, QStringLiteral("emissor"));
    const QString hash = getApiTag(texto, QStringLiteral("hash"));
    // An empty company name means that the service knows no such company under this office, so
    // nothing is stored.
    if (emissor.isEmpty()) {
        Dialogos::informacao(QStringLiteral("Esta inscrição não está cadastrada no registro do cliente, entre em contato "
                                            "com a empresa responsavel pelo registro do Kestro Connect!"),
                             QStringLiteral("Empresa não adicionada!"));
        return false;
    }
    banco.inserirEmpresaAdicional(RemoveCaracter(resposta, QStringLiteral("./-")).trimmed(), hash);
    // The rebuild must follow the insert, because it reads the companies back from the database.
    // If the new company's id request fails, its row stays stored but is missing from the returned
    // list.
    const QStringList nova = atualizarListaEmpresaExtraXml(navegador, banco, estado, inscricaoEmissor);
    if (lista != nullptr) {
        *lista = nova;
    }
    Dialogos::informacao(QStringLiteral("A inscrição foi validada e adicionada na lista com êxito!"),
                         QStringLiteral("Empresa adicionada!"));
    return true;
}

bool removerEmpresaExtraXml(TBancoLocalConnect& banco, const QString& selecionada)
{
    if (selecionada.isEmpty()) {
        return false;
    }
    if (!Dialogos::confirmar(QStringLiteral("Tem certeza que deseja apagar esta empresa adicional?"),
                             QStringLiteral("Empresa adicional - exclusão"))) {
        return false;
    }
    // The selected entry is the formatted text from atualizarListaEmpresaExtraXml, so its
    // punctuation is removed to match the form in which companies are stored.
    banco.removerEmpresaAdicional(removerPontuacao(selecionada));
    return true;
}

// The CPF mask has 3+3+3+2 = 11 places and the CNPJ mask 2+3+3+4+2 = 14, the same lengths that the
// binding check and the company list go by. The caption also appears in the confirmation question
// of gravarAutenticacao.
TMascara mascaraEstabelecimento(bool pessoaFisica)
{
    return pessoaFisica ? TMascara{QStringLiteral("!999.999.999-99;1;_"), QStringLiteral("CPF do Estabelecimento")}
                        : TMascara{QStringLiteral("!aa.aaa.aaa/aaaa-aa;1;_"), QStringLiteral("CNPJ do Estabelecimento")};
}

TMascara mascaraEscritorio(bool pessoaFisica)
{
    return pessoaFisica ? TMascara{QStringLiteral("!999.999.999-99;1;_"), QStringLiteral("CPF do Escritório")}
                        : TMascara{QStringLiteral("!aa.aaa.aaa/aaaa-aa;1;_"), QStringLiteral("CNPJ do Escritório")};
}

QString TITULO_INCLUSAO()
{
    return QStringLiteral("Inscrição");
}

// The text asks for no punctuation, but adicionarEmpresaExtraXml removes it anyway, so a formatted
// answer works too.
QString PERGUNTA_INCLUSAO()
{
    return QStringLiteral("Informe (sem pontuação) a inscrição da empresa, CNPJ ou CPF");
}

// Called after each successful binding check, so the registration is repeated with the executable
// path of the running program.
void autoInicializarWindows()
{
    AutoInicio::autoIniciar(true, Dialogos::tituloAplicacao(), PastaPrograma::caminhoExecutavel());
}

}  // namespace ContaVinculo
