#pragma once

#include <functional>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "UDataSet.h"
#include "servico/UEmpresas.h"

class TBancoLocalConnect;
class TEstadoJanela;
class TTemporizador;

// The manifest configuration: the rows of `configuracao_manifesto` (one per
// company, with its certificate, state, start date and last NSUs), the
// "Manifesto" tab of the configuration page that keeps them, the scramble of the
// certificate password, the run interval, and the checks the run makes for each
// row before it talks to the national services (verificarConfiguracaoManifesto).

// One row as the run uses it (a copy taken on the main thread).
struct TLinhaManifesto {
    qint64 rowid = 0;
    QString inscricao;
    QString uf;
    QDate dataInicial;        // invalid: not set
    QString numeroSerie;      // a store certificate; empty for a PFX row
    QString senhaArmazenada;  // `certificado_senha` as stored (scrambled)
    QByteArray pfx;           // `CERTIFICADOPFX`; empty: a store certificate
    qint64 ultimoNsuNfe = 0;
    qint64 ultimoNsuCte = 0;
    // Why the run leaves the row aside (its token refused the stored PIN); empty: it does not.
    QString bloqueioCertificado;

    bool isPfx() const { return !pfx.isEmpty(); }
    // The certificate's password (the stored form unscrambled).
    QString getSenha() const;
    // The inscription without ".", ",", "/" and "-".
    QString getInscricaoLimpa() const;
};

namespace ConfiguracaoManifesto {

// Columns of `configuracao_manifesto` (matched without regard to case).
inline constexpr const char* INSCRICAO = "inscricao";
inline constexpr const char* UF = "uf";
inline constexpr const char* DATA_INICIAL = "data_inicial";
inline constexpr const char* NUMERO_SERIE = "certificado_numero_serie";
inline constexpr const char* SENHA = "certificado_senha";
inline constexpr const char* PFX = "CERTIFICADOPFX";
inline constexpr const char* ULTIMO_NSU_NFE = "ultimo_nsu_nfe";
inline constexpr const char* ULTIMO_NSU_CTE = "ultimo_nsu_cte";
// Not a column of the table: the reason a row is left aside (see bloquearCertificado).
inline constexpr const char* BLOQUEIO_CERTIFICADO = "bloqueio_certificado";
// The row's identity in the page's list (SQLite's rowid: the table's own columns
// are the service's).
inline constexpr const char* ROWID = "linha_rowid";

// The 27 states of the UF combo, in its order.
QStringList UFS();

// "kestroconnect.ini", section "config", key "INTERVALO_MANIFESTO" (minutes, default 45).
inline constexpr int INTERVALO_PADRAO_MINUTOS = 45;
// The longest interval a timer takes: its milliseconds must fit a 32-bit integer
// (35,791 minutes, almost 25 days). Past it the product wraps around and a long
// interval would become a run every few seconds.
inline constexpr int INTERVALO_MAXIMO_MINUTOS = 35791;
// The interval kept within 1 .. INTERVALO_MAXIMO_MINUTOS.
int limitarIntervaloMinutos(qint64 minutos);
// The timer's milliseconds for an interval in minutes, computed in 64 bits from
// the interval kept within its bounds.
int intervaloMs(qint64 minutos);
// The setting as written: a missing, unreadable or non-positive value gives the
// default, a value past the maximum the maximum.
int lerIntervaloMinutos();
// Writes the interval (the settings file is kept private, mode 0600).
void gravarIntervaloMinutos(int minutos);

// The manifest folder: the program's folder, "Xml Manifesto" and a separator.
QString getPastaManifesto();
// The XML schema folder: the program's folder and "Schemas".
QString getPastaSchemas();

// The password's stored form and back, with the installation's scramble key.
QString embaralharSenha(const QString& senha);
QString desembaralharSenha(const QString& armazenada);

// "." "," "/" and "-" removed.
QString limparInscricao(const QString& inscricao);

// Whether a certificate of inscription `inscricaoCertificado` (CNPJ or CPF) may be
// used by the company `inscricao`: the same CNPJ base (first 8 characters; letters of an
// alphanumeric CNPJ compared without regard to case), or the same CPF.
bool isInscricaoDoCertificado(const QString& inscricaoCertificado, const QString& inscricao);

}  // namespace ConfiguracaoManifesto

// The fields of the edit page that the logic names (focus, values).
enum class TCampoManifesto {
    Nenhum,
    IncluirConfiguracao,    // btnIncluirConfiguracaoManifesto
    SelecionarCertificado,  // rdgSelecionarCertificado (the first control of the group)
    CertificadoNumeroSerie,
    Inscricao,
    CertificadoSenha,
    SelecionaCertificado,  // btnSelecionaCertificado
    UF,
    DataInicial,
    UltimoNsuNfe,
    UltimoNsuCte
};

// What the page shows besides the rows and the edit buffer (habilitaCampos).
struct TEstadoPaginaManifesto {
    bool memoVisivel = false;          // the main page's "Manifesto" tab
    bool controlesHabilitados = true;  // the controls of the "Manifesto" configuration tab
    bool paginaDados = false;          // tabDadosManifesto (else tabGridManifesto)
    bool numeroSerieHabilitado = true;
    bool alterarHabilitado = false;
    bool excluirHabilitado = false;
};

// What the page's window does for the logic. Called on the main thread only.
class IPaginaManifesto {
public:
    virtual ~IPaginaManifesto() = default;
    // The rows, the edit buffer, the radio item or the page state changed.
    virtual void atualizarPaginaManifesto() {}
    virtual void focarCampoManifesto(TCampoManifesto campo) { (void)campo; }
};

// The "Manifesto" tab of the configuration page without its widgets: the list of
// rows (`qryManifesto`), its edit buffer, the certificate choice, the save rules
// and the page state. Everything runs on the main thread except
// verificarConfiguracaoManifesto, which runs on the manifest task.
class TPaginaConfiguracaoManifesto {
public:
    static constexpr int ITEM_ARMAZEM = 0;  // "Selecionar Certificado A1/A3"
    static constexpr int ITEM_PFX = 1;      // "Arquivo .PFX A1"

    // `empresas`: the registered companies (read when needed).
    TPaginaConfiguracaoManifesto(TBancoLocalConnect& banco, TEstadoJanela& estado, TTemporizador& timerManifesto,
                                 std::function<TListaEmpresas()> empresas);

    void setPagina(IPaginaManifesto* pagina) { fPagina = pagina ? pagina : &fPaginaPadrao; }

    // Opens (or reads again) the rows, keeping the current one.
    void abrir();
    // The list the grid shows; the current row and, while inserting or editing,
    // the edit buffer (values through valor/setValor).
    TDataSet& getQuery() { return fQuery; }
    QVariant valor(const char* coluna) const;
    bool isEditando() const;
    bool temRegistroAtual() const;
    // The current row (main thread); none: rowid 0.
    TLinhaManifesto getLinhaAtual() const;
    // Every row, first to last (main thread).
    QList<TLinhaManifesto> getLinhas() const;

    int getItemCertificado() const { return fItemCertificado; }
    // The PFX file loaded with "Selecionar" (certificadopfx).
    const QByteArray& getCertificadoPfx() const { return fCertificadoPfx; }
    const TEstadoPaginaManifesto& getEstado() const { return fEstadoPagina; }

    // The grid's row chosen (ignored while inserting or editing).
    void selecionarLinha(int registro);

    // Handlers of the tab.
    void btnIncluirConfiguracaoManifestoClick();
    void btnAlterarConfiguracaoManifestoClick();
    void btnExcluirConfiguracaoManifestoClick();
    void btnCancelaConfiguracaoManifestoClick();
    void btnSelecionaCertificadoClick();
    void rdgSelecionarCertificadoChange(int item);
    // A typed value into the edit buffer (ignored while browsing).
    void setValor(TCampoManifesto campo, const QVariant& valor);
    // True when the row was saved.
    bool btnGravaConfiguracaomanifestoClick();
    // The interval typed, kept within its bounds, written to the settings and given to the timer.
    void spnConfiguracaoIntervaloManifestoChange(qint64 minutos);
    int getIntervaloMinutos() const { return fIntervaloMinutos; }

    // Page state (Algorithms of the page); also called by the run.
    void habilitaCampos();

    // The run's checks for a row, on the run's thread; `memo` writes one memo line
    // (it hands over to the main thread itself). Raises on failure.
    void verificarConfiguracaoManifesto(TLinhaManifesto& linha, const std::function<void(const QString&)>& memo);
    // Stores a row's last NSU of a distribution (main thread): NF-e and NFC-e in
    // ultimo_nsu_nfe, CT-e and CT-e OS in ultimo_nsu_cte.
    void atualizarNsu(qint64 rowid, bool nfe, qint64 nsu);
    // Leaves a row aside (main thread): its token refused the stored PIN, and each
    // further try would count towards locking the token. Saving the row again (or
    // deleting it) ends that.
    void bloquearCertificado(qint64 rowid, const QString& motivo);

private:
    void consultarLista(TDataSet& dados) const;
    static const char* coluna(TCampoManifesto campo);
    void gravarLinha();
    void posicionar(qint64 rowid);
    void alterado();

    TBancoLocalConnect& fBanco;
    TEstadoJanela& fEstado;
    TTemporizador& fTimerManifesto;
    std::function<TListaEmpresas()> fEmpresas;
    IPaginaManifesto fPaginaPadrao;
    IPaginaManifesto* fPagina = &fPaginaPadrao;

    TDataSet fQuery;
    QByteArray fCertificadoPfx;
    int fItemCertificado = ITEM_ARMAZEM;
    int fIntervaloMinutos = ConfiguracaoManifesto::INTERVALO_PADRAO_MINUTOS;
    TEstadoPaginaManifesto fEstadoPagina;
    bool fPaginaDadosAnterior = false;
};
