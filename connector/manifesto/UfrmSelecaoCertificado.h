#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "UCertificados.h"

class QTableWidget;

// The choice of the company's certificate: the store's list (serial, holder,
// CNPJ/CPF, validity, token) or a PFX file.
namespace SelecaoCertificado {
// The columns of one certificate as the list shows them.
QStringList colunas(const TCertificadoArmazem& certificado);
QStringList titulos();
}  // namespace SelecaoCertificado

class TfrmSelecaoCertificado : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelecaoCertificado(const QList<TCertificadoArmazem>& certificados, QWidget* parent = nullptr);
    // The serial of the chosen row (empty when none).
    QString getSerieEscolhida() const;
    QTableWidget* getTabela() const { return fTabela; }

private:
    QList<TCertificadoArmazem> fCertificados;
    QTableWidget* fTabela = nullptr;
};

// Installed by the program (Certificados::setSeletor): shows the windows above.
class TSeletorCertificadoJanela : public ISeletorCertificado {
public:
    QString escolherCertificado(const QList<TCertificadoArmazem>& certificados) override;
    QString escolherArquivo() override;
};
