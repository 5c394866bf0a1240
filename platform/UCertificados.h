#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "UArmazemCertificados.h"
#include "UCertificadoDigital.h"
#include "UExcecoes.h"

class QBuffer;
class QIODevice;

// Failures about the company's certificate, raised by the DF-e engine with its own messages.
class ECertificadoExcecao : public EErro {
public:
    using EErro::EErro;
};
class ECertificadoDesconectado : public ECertificadoExcecao { public: using ECertificadoExcecao::ECertificadoExcecao; };
class ECertificadoVencido : public ECertificadoExcecao { public: using ECertificadoExcecao::ECertificadoExcecao; };
class ECertificadoNaoEncontrado : public ECertificadoExcecao { public: using ECertificadoExcecao::ECertificadoExcecao; };
// The token refused the stored PIN: trying it again would lock the token.
class ECertificadoPinRecusado : public ECertificadoExcecao { public: using ECertificadoExcecao::ECertificadoExcecao; };

// What shows the certificate choices to the user: the store's list, or a file.
// The program installs one with windows; without one nothing is chosen.
class ISeletorCertificado {
public:
    virtual ~ISeletorCertificado() = default;
    // The serial chosen among `certificados`, or empty.
    virtual QString escolherCertificado(const QList<TCertificadoArmazem>& certificados) = 0;
    // The PFX file chosen, or empty.
    virtual QString escolherArquivo() = 0;
};

// The framework's operations on the company's digital certificate. Every
// certificate object handled here belongs to the caller.
class Certificados {
public:
    // Who holds the private key of a store certificate.
    enum TCertProviderType {
        ptUnknown,  // no such certificate, or its key could not be reached
        ptCSP,      // a provider the system signs with
        ptKSP       // a key-storage provider the system does not support
    };

    // A certificate of the store by serial (after the provider check), or of PFX bytes.
    static std::unique_ptr<TCertificadoDigital> newSSL(const QString& numeroSerie, const QByteArray& senha);
    // nullptr when `dadosPFX` is nullptr.
    static std::unique_ptr<TCertificadoDigital> newSSL(QIODevice* dadosPFX, const QByteArray& senha);

    static TCertProviderType getCertificateProviderTypeBySerialNumber(const QString& numeroSerie);
    // Replaces the provider check (tests; nullptr restores the store's).
    static void setConsultaProvedor(std::function<TCertProviderType(const QString&)> consulta);
    // A key-storage provider is refused: message box, then a silent abort.
    static void validarProvedor(const QString& numeroSerie);

    static bool carregar(TCertificadoDigital* certificado, bool validarSenha, bool forcarCarregamento);
    // Loads and, unless it is a cloud certificate, signs a probe.
    static bool validar(TCertificadoDigital* certificado);

    // The presence test: really signs, so an absent token fails; a token that
    // asks for its PIN counts as present.
    static bool isPresente(TCertificadoDigital* certificado, QString& mensagemErro);
    static bool isPresente(TCertificadoDigital* certificado);
    static bool isPresente(const QString& numeroSerie);

    // Raise EErro "Falha ao carregar o certificado." when it does not load.
    static QDateTime getDataVencimento(TCertificadoDigital* certificado);
    static QDateTime getDataVencimento(const QString& numeroSerie);
    static QDateTime getDataVencimento(QIODevice* dadosPFX, const QString& senha);

    // Loads and compares the expiry with today: valid through the whole last day.
    static bool isValido(TCertificadoDigital* certificado, bool validarSenha);
    static bool isValido(const QString& numeroSerie, const QString& senha, bool validarSenha);
    static bool isValido(QIODevice* dadosPFX, const QString& senha, bool validarSenha);

    // Interactive choice (a file with `selecionarArquivo`, else the store). True when
    // something was chosen; `certificado` then holds the new object.
    static bool selecionar(std::unique_ptr<TCertificadoDigital>& certificado, bool selecionarArquivo);
    // The serial chosen from the store, or empty.
    static QString selecionar();
    static void setSeletor(std::shared_ptr<ISeletorCertificado> seletor);

    // Asks the user to connect the certificate until it is present or the user cancels.
    static bool aguardar(TCertificadoDigital* certificado, const QString& nome);
    static bool aguardar(const QString& numeroSerie, const QString& nome);

    // The plain-text report with the presence, validity and two signing self-tests.
    static QString getInformacoes(TCertificadoDigital* certificado, bool validarSenha);
    static bool testeAssinaturaEsocial(TCertificadoDigital* certificado, QString& erro);
    static bool testeAssinaturaEventoCiencia(TCertificadoDigital* certificado, QString& erro);

    static QString getRazaoSocial(TCertificadoDigital* certificado);
    static QString getInscricao(TCertificadoDigital* certificado);
    static QString getNumeroSerie(TCertificadoDigital* certificado);

    // The file's bytes in a new stream, or nullptr when the file does not exist.
    static std::unique_ptr<QBuffer> getDadosPFxStream(const QString& nomeArquivo);
    static QByteArray getDadosPFx(const QString& nomeArquivo);

    // Two upper-case hexadecimal digits per byte, from the last byte to the first.
    static QString bytesToHex(const QByteArray& bytes);
    // The byte pairs in reverse order; raises EErro "A string fornecida é inválida" for an empty text.
    static QString invertEndian(const QString& hex);

    // The process-wide flag of the presence test: set when the token asked for its PIN.
    static bool isCertificadoConectado();
};
