/*
 * Checks how a certificate is chosen from a list: the text of the columns, the serial number the
 * dialog returns for the selected row, and the results of Certificados when the choice yields
 * nothing. The last test replaces the dialogs with a scripted selector, which is shared static
 * state and has to be removed again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTimer>

#include "manifesto/UfrmSelecaoCertificado.h"

namespace {

QList<TCertificadoArmazem> lista()
{
    return {{"0A1B", "EMPRESA TESTE LTDA", "11222333000181", {}, QDateTime(QDate(2027, 12, 17), QTime(0, 0)), "AC", "TOKEN A"},
            {"FF01", "FULANO DE TAL", "12345678909", {}, QDateTime(QDate(2026, 1, 2), QTime(0, 0)), "AC", "TOKEN B"}};
}

// Answers with preset strings instead of opening a dialog. Both start out empty, which is how a
// user who chooses nothing is played.
class SeletorFixo : public ISeletorCertificado {
public:
    QString escolherCertificado(const QList<TCertificadoArmazem>& c) override
    {
        vistos = c.size();
        return resposta;
    }
    QString escolherArquivo() override { return arquivo; }
    QString resposta;
    QString arquivo;
    qsizetype vistos = -1;
};

TEST(SelecaoCertificado, ColunasDaListaComInscricaoEValidadeFormatadas)
{
    EXPECT_EQ(SelecaoCertificado::colunas(lista()[0]),
              (QStringList{"0A1B", "EMPRESA TESTE LTDA", "11.222.333/0001-81", "17/12/2027", "TOKEN A"}));
    EXPECT_EQ(SelecaoCertificado::colunas(lista()[1])[2], QStringLiteral("123.456.789-09"));
}

TEST(SelecaoCertificado, JanelaDevolveASerieDaLinhaEscolhida)
{
    int argc = 1;
    char nome[] = "teste";
    char* argv[] = {nome};
    // Declared before the dialog so that it is destroyed after it; widgets cannot outlive the
    // application.
    QApplication app(argc, argv);
    TfrmSelecaoCertificado janela(lista());
    ASSERT_EQ(janela.getTabela()->rowCount(), 2);
    // The first row counts as chosen before a selection is made by hand.
    EXPECT_EQ(janela.getSerieEscolhida(), QStringLiteral("0A1B"));
    janela.getTabela()->selectRow(1);
    EXPECT_EQ(janela.getSerieEscolhida(), QStringLiteral("FF01"));
    // Queued first because exec blocks: the timer fires inside the dialog's own loop and closes
    // it.
    QTimer::singleShot(0, &janela, &QDialog::accept);
    EXPECT_EQ(janela.exec(), QDialog::Accepted);
}

TEST(SelecaoCertificado, EscolhaSemResultadoDevolveNada)
{
    auto seletor = std::make_shared<SeletorFixo>();
    Certificados::setSeletor(seletor);
    std::unique_ptr<TCertificadoDigital> certificado;
    EXPECT_FALSE(Certificados::selecionar(certificado, false));
    EXPECT_EQ(certificado, nullptr);
    EXPECT_EQ(Certificados::selecionar(), QString());
    // A path was chosen this time, but no file is there to load, so the result is still false.
    seletor->arquivo = QStringLiteral("/nao/existe.pfx");
    EXPECT_FALSE(Certificados::selecionar(certificado, true));
    seletor->resposta = QStringLiteral("0A1B");
    EXPECT_EQ(Certificados::selecionar(), QStringLiteral("0A1B"));
    // Puts the selector back to none, so that later tests do not get the scripted one.
    Certificados::setSeletor(nullptr);
}

}  // namespace
