/*
 * Builds a modal table of store certificates and turns the user's choice into a serial number, or
 * lets the user pick a certificate file instead. The selector opens the dialog and reads the
 * chosen row after it closes. Table rows keep the order of the copied list, so a row number
 * doubles as an index into it.
 */
#include "manifesto/UfrmSelecaoCertificado.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "UFormatosBR.h"
#include "UStrings.h"

namespace SelecaoCertificado {

QStringList titulos()
{
    return {QStringLiteral("Número de série"), QStringLiteral("Emitido para"), QStringLiteral("CPF/CNPJ"),
            QStringLiteral("Validade"), QStringLiteral("Token")};
}

// The order must match titulos(), whose size fixes the number of table columns. An invalid end
// date gives an empty cell.
QStringList colunas(const TCertificadoArmazem& c)
{
    return {c.numeroSerie, c.titular, Strings::getInscricaoFormatada(c.inscricao),
            c.validadeFim.isValid() ? FormatosBR::data(c.validadeFim.date()) : QString(), c.token};
}

}  // namespace SelecaoCertificado

TfrmSelecaoCertificado::TfrmSelecaoCertificado(const QList<TCertificadoArmazem>& certificados, QWidget* parent)
    : QDialog(parent), fCertificados(certificados)
{
    setWindowTitle(QStringLiteral("Selecione o certificado digital"));
    auto* layout = new QVBoxLayout(this);
    fTabela = new QTableWidget(static_cast<int>(certificados.size()), static_cast<int>(SelecaoCertificado::titulos().size()), this);
    fTabela->setHorizontalHeaderLabels(SelecaoCertificado::titulos());
    fTabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTabela->setSelectionMode(QAbstractItemView::SingleSelection);
    fTabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fTabela->horizontalHeader()->setStretchLastSection(true);
    for (int linha = 0; linha < certificados.size(); ++linha) {
        const QStringList valores = SelecaoCertificado::colunas(certificados[linha]);
        for (int coluna = 0; coluna < valores.size(); ++coluna) {
            fTabela->setItem(linha, coluna, new QTableWidgetItem(valores[coluna]));
        }
    }
    // Makes the first row current, so OK without a click answers the first certificate.
    if (!certificados.isEmpty()) {
        fTabela->selectRow(0);
    }
    layout->addWidget(fTabela);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fTabela, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    layout->addWidget(botoes);
    resize(720, 320);
}

QString TfrmSelecaoCertificado::getSerieEscolhida() const
{
    // currentRow() is -1 in an empty table, hence the lower bound. Sorting the table would break
    // this lookup, because fCertificados would keep its old order.
    const int linha = fTabela->currentRow();
    return linha >= 0 && linha < fCertificados.size() ? fCertificados[linha].numeroSerie : QString();
}

QString TSeletorCertificadoJanela::escolherCertificado(const QList<TCertificadoArmazem>& certificados)
{
    // Cancelling and accepting an empty list both give an empty string, so the caller cannot tell
    // them apart.
    TfrmSelecaoCertificado janela(certificados);
    return janela.exec() == QDialog::Accepted ? janela.getSerieEscolhida() : QString();
}

QString TSeletorCertificadoJanela::escolherArquivo()
{
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Selecione o certificado digital"), QString(),
                                        QStringLiteral("Certificado digital (*.pfx *.p12)"));
}
