#pragma once

#include <QDateTime>
#include <QString>

#include "URtti.h"
#include "UTiposPrimitivos.h"

// Which manifestation is sent automatically for a company.
enum class TTipoManifesto { tmCiencia, tmConfirmacao, tmDesconhecimento, tmNaoRealizado };
KESTRO_ENUMERACAO(TTipoManifesto)

// A company registered in an office-side database ("EMPRESA", with the settings of its
// automatic manifestation from "CONFIGURACAO_MANIFESTO_NFE"): what the participation and
// folder rules of the distributed documents look up by CNPJ or CPF.
class TEmpresaPesquisa : public TObject {
    KESTRO_CLASSE(TEmpresaPesquisa)
public:
    TEmpresaPesquisa() = default;

    qint32 getId() const { return fId; }
    void setId(qint32 v) { fId = v; }
    qint32 getCodigo() const { return fCodigo; }
    void setCodigo(qint32 v) { fCodigo = v; }
    QString getApelido() const { return fApelido; }
    void setApelido(const QString& v) { fApelido = v; }
    QString getCnpj() const { return fCnpj; }
    void setCnpj(const QString& v) { fCnpj = v; }
    QString getCpf() const { return fCpf; }
    void setCpf(const QString& v) { fCpf = v; }
    QString getRazaoSocial() const { return fRazaoSocial; }
    void setRazaoSocial(const QString& v) { fRazaoSocial = v; }
    QString getNomeFantasia() const { return fNomeFantasia; }
    void setNomeFantasia(const QString& v) { fNomeFantasia = v; }
    QString getUF() const { return fUF; }
    void setUF(const QString& v) { fUF = v; }
    bool isManifestoAutomatico() const { return fManifestoAutomatico; }
    void setManifestoAutomatico(bool v) { fManifestoAutomatico = v; }
    TTipoManifesto getTipoManifestoAutomatico() const { return fTipoManifestoAutomatico; }
    void setTipoManifestoAutomatico(TTipoManifesto v) { fTipoManifestoAutomatico = v; }
    QString getComputador() const { return fComputador; }
    void setComputador(const QString& v) { fComputador = v; }
    TDateTime getUltimaBuscaManifesto() const { return fUltimaBuscaManifesto; }
    void setUltimaBuscaManifesto(TDateTime v) { fUltimaBuscaManifesto = v; }
    bool isConsumoIndevido() const { return fConsumoIndevido; }
    void setConsumoIndevido(bool v) { fConsumoIndevido = v; }
    bool isConfiguracaoManifestoNfe() const { return fConfiguracaoManifestoNfe; }
    void setConfiguracaoManifestoNfe(bool v) { fConfiguracaoManifestoNfe = v; }
    // Bounded before it is answered (and kept so): zero becomes the first day of last
    // month, 100 or more whole days (of 24 hours) away becomes now minus 99 days, a future
    // value today.
    TDateTime getUltimaEmissaoNfce();
    void setUltimaEmissaoNfce(TDateTime v) { fUltimaEmissaoNfce = v; }
    bool isConsumoIndevidoNfce() const { return fConsumoIndevidoNfce; }
    void setConsumoIndevidoNfce(bool v) { fConsumoIndevidoNfce = v; }
    bool isBuscarNfce() const { return fBuscarNfce; }
    void setBuscarNfce(bool v) { fBuscarNfce = v; }

    // The CPF when there is one, else the CNPJ.
    QString getInscricao() const;
    QString getCnpjComMascara() const;
    // The CPF masked; an 11-character CNPJ field is a CPF too.
    QString getCpfComMascara() const;

    // The moment the bounds of getUltimaEmissaoNfce are measured from (tests fix it).
    static void setAgora(const QDateTime& agora);

private:
    qint32 fId = 0;
    qint32 fCodigo = 0;
    QString fApelido;
    QString fCnpj;
    QString fCpf;
    QString fRazaoSocial;
    QString fNomeFantasia;
    QString fUF;
    bool fManifestoAutomatico = false;
    TTipoManifesto fTipoManifestoAutomatico = TTipoManifesto::tmCiencia;
    QString fComputador;
    TDateTime fUltimaBuscaManifesto;
    bool fConsumoIndevido = false;
    bool fConfiguracaoManifestoNfe = false;
    TDateTime fUltimaEmissaoNfce;
    bool fConsumoIndevidoNfce = false;
    bool fBuscarNfce = false;
};
