/*
 * Builds certificate objects from a store serial or PFX bytes, then loads, tests, chooses and
 * describes them for the rest of the program. Loading goes through carregar, which can withhold
 * the password; validar adds a real signature, and isPresente wraps validar with an observer that
 * notes a PIN request. The expiry and validity checks build on carregar, while aguardar repeats
 * isPresente with a dialog between tries. The presence flag, the provider query and the selector
 * are process-wide, each with a mutex, and dialogs are sent to the main thread.
 */
#include "UCertificados.h"

#include <atomic>
#include <mutex>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include "UCodificacao.h"
#include "UDialogos.h"
#include "UFormatosBR.h"
#include "UHelpers.h"

namespace {

const QString MENSAGEM_KSP = QStringLiteral(
    "O provedor de criptografia não é suportado pelo sistema, tente reiniciar o seu computador e caso o erro persista "
    "entre em contato com o suporte.");

// Set when the token asked for its PIN during a presence test (the token's logon prompt).
std::atomic_bool certificadoConectado{false};
// Presence tests never overlap: the flag and the observer are process-wide.
std::mutex travaPresenca;

// Guards consultaProvedor and seletor. It is not recursive, so code that runs while it is held
// must not reach another function that takes it.
std::mutex travaConfiguracao;
std::function<Certificados::TCertProviderType(const QString&)> consultaProvedor;
std::shared_ptr<ISeletorCertificado> seletor;

// The literals join without any white space between elements, so a line feed or tab found after
// signing was added by the signing.
const QByteArray AMOSTRA_ESOCIAL =
    "<eSocial xmlns=\"http://www.esocial.gov.br/schema/evt/evtTabRubrica/v_S_01_00_00\">"
    "<evtTabRubrica Id=\"ID0000\"><ideEvento><tpAmb>1</tpAmb><procEmi>1</procEmi><verProc>2023.3.6.320</verProc>"
    "</ideEvento><ideEmpregador><tpInsc>1</tpInsc><nrInsc>00000000</nrInsc></ideEmpregador><infoRubrica><inclusao>"
    "<ideRubrica><codRubr>164</codRubr><ideTabRubr>1</ideTabRubr><iniValid>2023-03</iniValid></ideRubrica>"
    "<dadosRubrica><dscRubr>AVISO PREVIO LEI 12.506/2011</dscRubr><natRubr>6003</natRubr><tpRubr>1</tpRubr>"
    "<codIncCP>00</codIncCP><codIncIRRF>74</codIncIRRF><codIncFGTS>21</codIncFGTS></dadosRubrica></inclusao>"
    "</infoRubrica></evtTabRubrica></eSocial>";

const QByteArray AMOSTRA_CIENCIA =
    "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID000000\">"
    "<cOrgao>91</cOrgao><tpAmb>1</tpAmb><CNPJ>000000000000000</CNPJ><chNFe>0000</chNFe>"
    "<dhEvento>2023-07-05T14:10:58-03:00</dhEvento><tpEvento>210210</tpEvento><nSeqEvento>1</nSeqEvento>"
    "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Ciencia da Operacao</descEvento></detEvento>"
    "</infEvento></evento>";

// Signs the sample and reports the outcome without raising for standard exceptions. erro is
// cleared first, so one variable can serve several tests in a row. A result can also be false with
// erro empty: that is the case where signing succeeded but the output holds no signature element.
bool testarAssinatura(TCertificadoDigital* certificado, const QByteArray& amostra, const QString& elementoDocumento,
                      const QString& elementoInfo, QString& erro)
{
    erro.clear();
    try {
        if (certificado == nullptr) {
            throw EErro(QStringLiteral("Certificado não informado."));
        }
        const QByteArray assinado = certificado->assinar(amostra, elementoDocumento, elementoInfo);
        // a signature with line feeds, carriage returns or tabs is refused by the services
        if (assinado.contains('\n') || assinado.contains('\r') || assinado.contains('\t')) {
            throw EErro(QStringLiteral("A assinatura contém caracteres de edição."));
        }
        // Neither sample contains this word itself, so finding it shows that a signature was
        // inserted.
        return assinado.contains("Signature");
    } catch (const std::exception& e) {
        erro = mensagemDe(e);
        return false;
    }
}

// Runs `f` where dialogs may be shown: on the main thread.
void naThreadPrincipal(const std::function<void()>& f)
{
    // Callers capture locals by reference and read them right after this call, so it has to return
    // after f has run, not merely queue it.
    TObjectHelper::executarMetodoSincronizado(f);
}

}  // namespace

// Nothing is loaded here: the serial and password are stored and the certificate is reached on
// first use. The provider check comes first, so a refused serial yields no object.
std::unique_ptr<TCertificadoDigital> Certificados::newSSL(const QString& numeroSerie, const QByteArray& senha)
{
    validarProvedor(numeroSerie);
    auto certificado = std::make_unique<TCertificadoDigital>();
    certificado->setNumeroSerie(numeroSerie);
    certificado->setSenha(senha);
    return certificado;
}

// Stores the bytes and password without opening the PFX, so a wrong password shows up at the first
// load. The device remains the caller's and is not closed.
std::unique_ptr<TCertificadoDigital> Certificados::newSSL(QIODevice* dadosPFX, const QByteArray& senha)
{
    if (dadosPFX == nullptr) {
        return nullptr;
    }
    auto certificado = std::make_unique<TCertificadoDigital>();
    certificado->setSenha(senha);
    // A random-access device is read whole from its start and then put back where it was: one
    // standing at byte 10 is read from 0 and returns to 10. A sequential device has no position to
    // restore, so it is read from its current point and consumed.
    const qint64 posicao = dadosPFX->isSequential() ? 0 : dadosPFX->pos();
    if (!dadosPFX->isSequential()) {
        dadosPFX->seek(0);
    }
    certificado->setDadosPFX(dadosPFX->readAll());
    if (!dadosPFX->isSequential()) {
        dadosPFX->seek(posicao);
    }
    return certificado;
}

Certificados::TCertProviderType Certificados::getCertificateProviderTypeBySerialNumber(const QString& numeroSerie)
{
    {
        std::lock_guard trava(travaConfiguracao);
        if (consultaProvedor) {
            // The installed function runs with the lock held, so it must not call
            // setConsultaProvedor, setSeletor or selecionar.
            return consultaProvedor(numeroSerie);
        }
    }
    // Tokens reached through PKCS#11 are signed with by the system itself; a
    // serial that no present token holds has no provider.
    const QString procurado = ArmazemCertificados::normalizarSerie(numeroSerie);
    // Without an installed query the answer is ptCSP or ptUnknown, so ptKSP can come just from
    // setConsultaProvedor's function.
    for (const TCertificadoArmazem& c : ArmazemCertificados::listar()) {
        if (c.numeroSerie.compare(procurado, Qt::CaseInsensitive) == 0) {
            return ptCSP;
        }
    }
    return ptUnknown;
}

void Certificados::setConsultaProvedor(std::function<TCertProviderType(const QString&)> consulta)
{
    std::lock_guard trava(travaConfiguracao);
    consultaProvedor = std::move(consulta);
}

void Certificados::validarProvedor(const QString& numeroSerie)
{
    // ptUnknown passes on purpose: an unplugged token is not listed, yet its serial must still be
    // accepted so that aguardar can ask for it. A blank serial skips the lookup altogether.
    if (numeroSerie.trimmed().isEmpty() || getCertificateProviderTypeBySerialNumber(numeroSerie) != ptKSP) {
        return;
    }
    naThreadPrincipal([] { Dialogos::erro(MENSAGEM_KSP); });
    abortarSilenciosamente();
}

// Loads with or without the stored password, and leaves that password as it was on every path.
// EDFeSSL is passed on so the caller can tell a wrong password or refused PIN from the rest; other
// failures, and a null certificate, give false.
bool Certificados::carregar(TCertificadoDigital* certificado, bool validarSenha, bool forcarCarregamento)
{
    if (certificado == nullptr) {
        return false;
    }
    // PFX data loads on first use
    if (!certificado->getDadosPFX().isEmpty()) {
        // True here means that bytes are present, not that they open. A wrong PFX password appears
        // later, when a reading such as getCertDataVenc loads it.
        return true;
    }
    // carregarCertificadoSeNecessario does nothing for a certificate already loaded, so a password
    // check has to unload first or the password would not be used.
    if (forcarCarregamento || validarSenha) {
        certificado->descarregarCertificado();
    }
    const QByteArray senha = certificado->getSenha();
    if (!validarSenha) {
        // The password is taken away for the duration of the load and put back below; both the
        // rethrow and the normal exit need their own restore.
        certificado->setSenha({});
    }
    bool carregado = false;
    try {
        if (forcarCarregamento) {
            certificado->carregarCertificado();
        } else {
            certificado->carregarCertificadoSeNecessario();
        }
        carregado = true;
    } catch (const EDFeSSL&) {
        certificado->setSenha(senha);
        throw;
    } catch (...) {
    }
    certificado->setSenha(senha);
    return carregado;
}

// Loading alone can succeed from public data, so the signature is what proves that the private key
// answers. Any failure, a refused PIN included, becomes false.
bool Certificados::validar(TCertificadoDigital* certificado)
{
    try {
        certificado->carregarCertificado();
        if (!certificado->isCertificadoNuvem()) {
            certificado->calcHash(QByteArrayLiteral("teste"), true);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool Certificados::isPresente(TCertificadoDigital* certificado, QString& mensagemErro)
{
    if (certificado == nullptr) {
        return false;
    }
    // Held for the whole test, signature and PIN prompt included, so a second test on another
    // thread waits until this one ends.
    std::lock_guard trava(travaPresenca);
    // Cleared before each test so that a PIN request seen by an earlier one does not make this
    // certificate count as present.
    certificadoConectado = false;
    try {
        ArmazemCertificados::setObservadorPedidoPin([](const QString&) { certificadoConectado = true; });
        const bool valido = validar(certificado);
        // The observer is removed on both exits; left installed, a PIN request from ordinary
        // signing would set the flag outside a test.
        ArmazemCertificados::setObservadorPedidoPin(nullptr);
        // A user who cancels the PIN prompt makes validar fail, but the prompt itself showed that
        // the token is there.
        return valido || certificadoConectado;
    } catch (const std::exception& e) {
        ArmazemCertificados::setObservadorPedidoPin(nullptr);
        mensagemErro = mensagemDe(e);
        return certificadoConectado;
    }
}

bool Certificados::isPresente(TCertificadoDigital* certificado)
{
    QString mensagem;
    return isPresente(certificado, mensagem);
}

bool Certificados::isPresente(const QString& numeroSerie)
{
    auto certificado = newSSL(numeroSerie, {});
    return isPresente(certificado.get());
}

bool Certificados::isCertificadoConectado()
{
    // Reads the flag without the lock, so it tells of the latest test started, which may still be
    // running on another thread.
    return certificadoConectado;
}

// Reads the expiry without using the password for a store certificate.
QDateTime Certificados::getDataVencimento(TCertificadoDigital* certificado)
{
    if (!carregar(certificado, false, false)) {
        throw EErro(QStringLiteral("Falha ao carregar o certificado."));
    }
    const QDateTime vencimento = certificado->getDadosCertificado().dataVenc;
    // For PFX data carregar returns before loading, so the data may still be empty and dataVenc
    // invalid; getCertDataVenc then loads the PFX with its password.
    return vencimento.isValid() ? vencimento : certificado->getCertDataVenc();
}

QDateTime Certificados::getDataVencimento(const QString& numeroSerie)
{
    auto certificado = newSSL(numeroSerie, {});
    return getDataVencimento(certificado.get());
}

QDateTime Certificados::getDataVencimento(QIODevice* dadosPFX, const QString& senha)
{
    auto certificado = newSSL(dadosPFX, Codificacao::paraWindows1252(senha));
    return getDataVencimento(certificado.get());
}

bool Certificados::isValido(TCertificadoDigital* certificado, bool validarSenha)
{
    try {
        if (!carregar(certificado, validarSenha, false)) {
            return false;
        }
        // Compares with today's midnight, not the present time. An expiry on 10 May at 14:00 is
        // still valid at 20:00 that day, because 10 May 00:00 is not later; on 11 May, 00:00 is
        // later and the result is false.
        return !(QDate::currentDate().startOfDay() > getDataVencimento(certificado));
    } catch (...) {
        return false;
    }
}

bool Certificados::isValido(const QString& numeroSerie, const QString& senha, bool validarSenha)
{
    // Created outside the try block of the overload below it, so the silent abort of a refused
    // provider is not turned into false.
    auto certificado = newSSL(numeroSerie, Codificacao::paraWindows1252(senha));
    return isValido(certificado.get(), validarSenha);
}

bool Certificados::isValido(QIODevice* dadosPFX, const QString& senha, bool validarSenha)
{
    auto certificado = newSSL(dadosPFX, Codificacao::paraWindows1252(senha));
    return certificado && isValido(certificado.get(), validarSenha);
}

void Certificados::setSeletor(std::shared_ptr<ISeletorCertificado> novo)
{
    std::lock_guard trava(travaConfiguracao);
    seletor = std::move(novo);
}

bool Certificados::selecionar(std::unique_ptr<TCertificadoDigital>& certificado, bool selecionarArquivo)
{
    // Emptied before anything is asked, so a cancelled choice also drops the certificate the
    // caller had.
    certificado.reset();
    std::shared_ptr<ISeletorCertificado> atual;
    {
        std::lock_guard trava(travaConfiguracao);
        // The copy keeps the selector alive if another is installed meanwhile, and lets the lock
        // go before the dialog opens and before validarProvedor takes the same mutex.
        atual = seletor;
    }
    auto novo = std::make_unique<TCertificadoDigital>();
    if (atual) {
        if (selecionarArquivo) {
            QString arquivo;
            naThreadPrincipal([&] { arquivo = atual->escolherArquivo(); });
            if (!arquivo.isEmpty()) {
                novo->setDadosPFX(getDadosPFx(arquivo));
            }
            // A cancelled dialog and a file that is missing, unreadable or empty all end here with
            // no bytes, and count as nothing chosen.
            if (!novo->getDadosPFX().isEmpty()) {
                certificado = std::move(novo);
            }
        } else {
            const QList<TCertificadoArmazem> lista = ArmazemCertificados::listar();
            QString serie;
            naThreadPrincipal([&] { serie = atual->escolherCertificado(lista); });
            if (!serie.isEmpty()) {
                validarProvedor(serie);
                novo->setNumeroSerie(serie);
                certificado = std::move(novo);
            }
        }
    }
    return certificado != nullptr;
}

QString Certificados::selecionar()
{
    std::unique_ptr<TCertificadoDigital> certificado;
    return selecionar(certificado, false) ? certificado->getNumeroSerie() : QString();
}

// Returns at once, without a dialog, when the certificate is already present. Otherwise each
// confirmation runs one more presence test, with no limit on tries; any answer other than Ok or
// Sim ends the wait with false.
bool Certificados::aguardar(TCertificadoDigital* certificado, const QString& nome)
{
    if (isPresente(certificado)) {
        return true;
    }
    const QString mensagem =
        (nome.isEmpty()
             ? QStringLiteral("O certificado com número de série \"%1\"").arg(getNumeroSerie(certificado))
             : QStringLiteral("O certificado de \"%1\"").arg(nome)) +
        QStringLiteral(" não está conectado, verifique a leitora ou token e clique em ok para continuar.");
    for (;;) {
        // Starting from Cancelar makes the loop end if the dialog assigns no answer.
        Dialogos::TResposta resposta = Dialogos::TResposta::Cancelar;
        naThreadPrincipal([&] {
            resposta = Dialogos::servico()->exibir(
                {Dialogos::TTipoMensagem::Aviso, mensagem, Dialogos::tituloAplicacao(), true});
        });
        if (resposta != Dialogos::TResposta::Ok && resposta != Dialogos::TResposta::Sim) {
            return false;
        }
        if (isPresente(certificado)) {
            return true;
        }
    }
}

bool Certificados::aguardar(const QString& numeroSerie, const QString& nome)
{
    auto certificado = newSSL(numeroSerie, {});
    return aguardar(certificado.get(), nome);
}

QString Certificados::getInformacoes(TCertificadoDigital* certificado, bool validarSenha)
{
    if (validarSenha) {
        // The result is ignored: the call is made to load with the stored password and sign, so
        // the readings below find the data already there.
        validar(certificado);
    }
    QString vencimento;
    try {
        vencimento = FormatosBR::data(getDataVencimento(certificado).date());
    } catch (...) {
    }
    QString texto = QStringLiteral("Certificado emitido para: ") + getRazaoSocial(certificado) + "\r\r" +
                    QStringLiteral("CPF/CNPJ: ") + getInscricao(certificado) + "\r\r" + QStringLiteral("Vencimento: ") +
                    vencimento + "\r";
    texto += QStringLiteral("\rTeste de presença: ") + (isPresente(certificado) ? "ok" : "reprovado") + "\r";
    texto += QStringLiteral("\rTeste de validade: ") + (isValido(certificado, false) ? "ok" : "reprovado") + "\r";
    QString erro;
    texto += testeAssinaturaEsocial(certificado, erro)
                 ? QStringLiteral("\rTeste de assinatura eSocial: ok")
                 : QStringLiteral("\rTeste de assinatura eSocial: reprovado \"%1\".").arg(erro);
    texto += testeAssinaturaEventoCiencia(certificado, erro)
                 ? QStringLiteral("\rTeste de assinatura evento de ciência: ok")
                 : QStringLiteral("\rTeste de assinatura evento de ciência: reprovado \"%1\".").arg(erro);
    return texto;
}

bool Certificados::testeAssinaturaEsocial(TCertificadoDigital* certificado, QString& erro)
{
    // the information element is the one that carries the first Id
    const QByteArray antes = AMOSTRA_ESOCIAL.left(AMOSTRA_ESOCIAL.indexOf(" Id="));
    // The text before the first Id ends in "<evtTabRubrica", so what follows its last "<" is the
    // element name evtTabRubrica.
    const QString elementoInfo = QString::fromLatin1(antes.mid(antes.lastIndexOf('<') + 1));
    return testarAssinatura(certificado, AMOSTRA_ESOCIAL, QStringLiteral("eSocial"), elementoInfo, erro);
}

bool Certificados::testeAssinaturaEventoCiencia(TCertificadoDigital* certificado, QString& erro)
{
    return testarAssinatura(certificado, AMOSTRA_CIENCIA, QStringLiteral("evento"), QStringLiteral("infEvento"), erro);
}

QString Certificados::getRazaoSocial(TCertificadoDigital* certificado)
{
    if (certificado == nullptr) {
        return {};
    }
    // Data already loaded is used first; only when it is empty does the reading below load the
    // certificate, which may involve the token. Failure gives an empty text.
    const QString valor = certificado->getDadosCertificado().razaoSocial;
    if (!valor.isEmpty()) {
        return valor;
    }
    try {
        return certificado->getCertRazaoSocial();
    } catch (...) {
        return {};
    }
}

QString Certificados::getInscricao(TCertificadoDigital* certificado)
{
    if (certificado == nullptr) {
        return {};
    }
    const QString valor = certificado->getDadosCertificado().CNPJ;
    if (!valor.isEmpty()) {
        return valor;
    }
    try {
        return certificado->getCertCNPJ();
    } catch (...) {
        return {};
    }
}

QString Certificados::getNumeroSerie(TCertificadoDigital* certificado)
{
    if (certificado == nullptr) {
        return {};
    }
    const QString valor = certificado->getDadosCertificado().numeroSerie;
    // Does not load anything: before a load it gives the serial that was configured, which is what
    // aguardar shows for an absent token.
    return valor.isEmpty() ? certificado->getNumeroSerie() : valor;
}

std::unique_ptr<QBuffer> Certificados::getDadosPFxStream(const QString& nomeArquivo)
{
    QFile arquivo(nomeArquivo);
    // The isFile test turns away directories. A file that exists but cannot be opened also gives
    // nullptr.
    if (!QFileInfo(nomeArquivo).isFile() || !arquivo.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    auto fluxo = std::make_unique<QBuffer>();
    fluxo->setData(arquivo.readAll());
    fluxo->open(QIODevice::ReadWrite);
    return fluxo;
}

QByteArray Certificados::getDadosPFx(const QString& nomeArquivo)
{
    auto fluxo = getDadosPFxStream(nomeArquivo);
    return fluxo ? fluxo->data() : QByteArray();
}

QString Certificados::bytesToHex(const QByteArray& bytes)
{
    QString r;
    r.reserve(bytes.size() * 2);
    // Bytes 01 AB FF give "FFAB01". The signed index makes an empty array skip the loop and return
    // an empty text.
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        r += QString::asprintf("%02X", static_cast<unsigned char>(bytes.at(i)));
    }
    return r;
}

QString Certificados::invertEndian(const QString& hex)
{
    QString limpo = hex;
    limpo.remove(u' ').remove(u':');
    limpo = limpo.toUpper();
    if (limpo.isEmpty()) {
        throw EErro(QStringLiteral("A string fornecida é inválida"));
    }
    if (limpo.size() % 2 != 0) {
        // Pairs are counted from the right, so an odd length needs a leading zero: "1:2A" becomes
        // "12A", then "012A", and the loop returns "2A01".
        limpo.prepend(u'0');
    }
    QString r;
    for (qsizetype i = limpo.size() - 2; i >= 0; i -= 2) {
        r += limpo.mid(i, 2);
    }
    return r;
}
