#pragma once

#include <QWidget>

#include "manifesto/UConfiguracaoManifesto.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class TDataSetModel;
class TmcBtn;
class TmcDateEdit;
class TmcEdit;
class TmcRadioGroup;
class TmcSpinEdit;

// The "Manifesto" tab of the configuration page: the grid of the manifest rows
// and the edit page of one row. It only shows TPaginaConfiguracaoManifesto and
// forwards what the user does; the main window places it on its tab.
class TfrmConfiguracaoManifesto : public QWidget, public IPaginaManifesto {
    Q_OBJECT
public:
    explicit TfrmConfiguracaoManifesto(TPaginaConfiguracaoManifesto& pagina, QWidget* pai = nullptr);
    ~TfrmConfiguracaoManifesto() override;

    // IPaginaManifesto
    void atualizarPaginaManifesto() override;
    void focarCampoManifesto(TCampoManifesto campo) override;

private:
    void montar();
    void conectar();
    QWidget* campo(TCampoManifesto campo) const;

    TPaginaConfiguracaoManifesto& fPagina;
    TDataSetModel* fModelo = nullptr;
    bool fMostrando = false;

    QStackedWidget* pgcManifesto = nullptr;
    QWidget* tabGridManifesto = nullptr;
    QTableView* gridManifesto = nullptr;
    QPushButton* btnIncluirConfiguracaoManifesto = nullptr;
    QPushButton* btnAlterarConfiguracaoManifesto = nullptr;
    QPushButton* btnExcluirConfiguracaoManifesto = nullptr;
    QWidget* tabDadosManifesto = nullptr;
    QScrollArea* rolagemDadosManifesto = nullptr;   // holds tabDadosManifesto
    QGroupBox* grpDadosManifesto = nullptr;
    TmcRadioGroup* rdgSelecionarCertificado = nullptr;
    TmcEdit* edtCertificadoNumeroSerie = nullptr;
    TmcEdit* edtInscricao = nullptr;
    TmcEdit* edtCertificadoSenha = nullptr;
    TmcBtn* btnSelecionaCertificado = nullptr;
    QComboBox* cbxUF = nullptr;
    TmcDateEdit* edtDataInicial = nullptr;
    TmcSpinEdit* edtUltimoNsuNfe = nullptr;
    TmcSpinEdit* edtUltimoNsuCte = nullptr;
    QPushButton* btnGravaConfiguracaomanifesto = nullptr;
    QPushButton* btnCancelaConfiguracaoManifesto = nullptr;
};
