/*
 * Downloads one file to disk and shows how far it has got. TfrmDownload::Baixar copies its
 * settings into a fresh TDownload, whose httpStatus and finalizar report through aoProgredir to
 * mostrarProgresso, which updates the window and the optional outside widgets. The transfer runs
 * inside that call, with events handled at each report. A new file takes the target name only
 * after a successful answer, and a digest, when given, is checked after the rename.
 */
#include "atualizacao/UfrmDownload.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

#include "UArquivos.h"
#include "UFormatosBR.h"
#include "UHttp.h"
#include "UInternet.h"

QString TDownload::arquivoDestino() const
{
    // Only the URL's path is looked at, so for sqlite3.dll?v=1 the extension is dll and the query
    // stays out of it.
    const QString sufixo = QFileInfo(QUrl(URL).path()).suffix();
    return sufixo.isEmpty() ? DIRETORIO : DIRETORIO + QLatin1Char('.') + sufixo;
}

QString TDownload::CalculaMegabytes(qint64 bytes)
{
    // 1572864 bytes divide to 1.5 and are shown as 1,50 MB.
    return FormatosBR::numero(static_cast<double>(bytes) / 1024.0 / 1024.0, 2, false) + QStringLiteral(" MB");
}

void TDownload::httpStatus(qint64 recebido, qint64 total)
{
    // The first known total is kept for the rest of the transfer; until then the maximum stays 0.
    if (fMaximo == 0 && total > 0) {
        fMaximo = total;
    }
    // Reports without new bytes are dropped, so the window is not redrawn for them.
    if (recebido == fPosicao) {
        return;
    }
    fPosicao = recebido;
    fStatus = QStringLiteral("Baixando... ") + CalculaMegabytes(fPosicao);
    if (aoProgredir) {
        aoProgredir(fPosicao, fMaximo, fStatus);
    }
}

void TDownload::finalizar()
{
    // Going back to 0 tells mostrarProgresso that the transfer is over, which enables its button
    // again. When no byte arrived there was no report to undo, so nothing is sent.
    if (fPosicao > 0) {
        fPosicao = 0;
        fStatus = QStringLiteral("Download Finalizado");
        if (aoProgredir) {
            aoProgredir(fPosicao, fMaximo, fStatus);
        }
    }
}

bool TDownload::Baixar(const QString& md5)
{
    const QString destino = arquivoDestino();
    // The old file is removed before the transfer, not after it, so a failed download does not
    // bring it back.
    if (QFileInfo::exists(destino)) {
        QFile::remove(destino);
    }
    // Cleared for each run: httpStatus sets the maximum only while it is 0, so the total of an
    // earlier file would otherwise stay.
    fPosicao = 0;
    fMaximo = 0;

    QSaveFile arquivo(destino);
    if (!arquivo.open(QIODevice::WriteOnly)) {
        return false;
    }
    const Internet::TLimites limites = Internet::getLimites();
    THttpRequisicao requisicao;
    requisicao.url = URL;
    requisicao.destino = &arquivo;
    requisicao.arquivoCA = THttp::arquivoCAInstalacao();
    requisicao.limiteConexaoMs = limites.conexaoMs;
    requisicao.limiteTotalMs = limites.totalMs;
    requisicao.tempoVelocidadeMinimaS = limites.velocidadeBaixaSegundos;
    requisicao.progresso = [this](qint64 recebido, qint64 total) {
        httpStatus(recebido, total);
        return true;
    };
    const THttpResposta resposta = THttp::executar(requisicao);
    finalizar();
    // an error page (404, 500...) never takes the file's name
    if (!resposta.sucesso()) {
        arquivo.cancelWriting();
        return false;
    }
    if (!arquivo.commit()) {
        return false;
    }
    // md5Arquivo reads by path, so the file must carry its final name before it can be checked; on
    // a mismatch it is deleted again.
    if (!md5.isEmpty() && md5.trimmed().toUpper() != Arquivos::md5Arquivo(destino).toUpper()) {
        QFile::remove(destino);
        return false;
    }
    return true;
}

TfrmDownload::TfrmDownload(QWidget* pai)
    : QDialog(pai, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Gerenciador de Downloads"));
    auto* layout = new QVBoxLayout(this);
    fLblArquivo = new QLabel(QStringLiteral("Nome do Arquivo:"), this);
    fLblArquivo->setObjectName(QStringLiteral("lblArquivo"));
    layout->addWidget(fLblArquivo);
    layout->addWidget(new QLabel(QStringLiteral("O download do arquivo necessário do sistema vai ser efetuado e colocado na \n"
                                                "pasta correta automaticamente."),
                                 this));

    auto* grupoProgresso = new QGroupBox(QStringLiteral("Progresso"), this);
    auto* layoutProgresso = new QVBoxLayout(grupoProgresso);
    fLblStatus = new QLabel(QStringLiteral("Aguardando inicialização"), grupoProgresso);
    fLblStatus->setObjectName(QStringLiteral("lblStatus"));
    fProgresso = new QProgressBar(grupoProgresso);
    fProgresso->setObjectName(QStringLiteral("progresso"));
    // A range of 0 to 0 makes Qt show a busy bar, and mostrarProgresso takes the maximum of 0 as
    // the sign that no total has been set yet.
    fProgresso->setRange(0, 0);
    fProgresso->setValue(0);
    layoutProgresso->addWidget(fLblStatus);
    layoutProgresso->addWidget(fProgresso);
    layout->addWidget(grupoProgresso);

    auto* grupoOpcoes = new QGroupBox(QStringLiteral("Opções"), this);
    auto* layoutOpcoes = new QHBoxLayout(grupoOpcoes);
    fBtnFechar = new QPushButton(QStringLiteral("Fechar"), grupoOpcoes);
    fBtnBaixar = new QPushButton(QStringLiteral("Baixar"), grupoOpcoes);
    fBtnBaixar->setObjectName(QStringLiteral("btnBaixar"));
    fChkFechar = new QCheckBox(QStringLiteral("Fechar após terminar"), grupoOpcoes);
    fChkFechar->setChecked(true);
    layoutOpcoes->addWidget(fBtnFechar);
    layoutOpcoes->addWidget(fBtnBaixar);
    layoutOpcoes->addWidget(fChkFechar);
    layout->addWidget(grupoOpcoes);

    connect(fBtnFechar, &QPushButton::clicked, this, [this] { btnFecharClick(); });
    connect(fBtnBaixar, &QPushButton::clicked, this, [this] { btnBaixarClick(); });
}

void TfrmDownload::showEvent(QShowEvent* evento)
{
    // NOME_ARQUIVO is filled in after construction, so the label takes it when the window appears.
    if (!NOME_ARQUIVO.isEmpty()) {
        fLblArquivo->setText(QStringLiteral("Nome do Arquivo: ") + NOME_ARQUIVO);
    }
    QDialog::showEvent(evento);
}

void TfrmDownload::mostrarProgresso(qint64 posicao, qint64 maximo, const QString& status)
{
    // the bar counts kilobytes so that files above 2 GB fit its int range
    const int max = static_cast<int>(maximo / 1024);
    const int pos = static_cast<int>(posicao / 1024);
    // Set once, at the first report with a usable total. A 3 GB file gives 3145728 here; a total
    // below 1024 bytes divides to 0 and leaves the bar busy.
    if (fProgresso->maximum() == 0 && max > 0) {
        fProgresso->setRange(0, max);
        if (progressExterno != nullptr) {
            progressExterno->setRange(0, max);
        }
    }
    fProgresso->setValue(pos);
    fLblStatus->setText(status);
    // Position 0 means idle, so the button is off while bytes arrive and on again after finalizar.
    fBtnBaixar->setEnabled(posicao == 0);
    if (progressExterno != nullptr) {
        progressExterno->setValue(pos);
    }
    if (labelExterno != nullptr) {
        labelExterno->setText(status);
    }
    // The download runs on this same thread, so without this call the window would not repaint
    // until the end. Slots such as btnFecharClick can therefore run in the middle of a transfer.
    QApplication::processEvents();
}

bool TfrmDownload::Baixar(const QString& md5)
{
    TDownload download;
    download.URL = URL;
    download.DIRETORIO = DIRETORIO;
    download.NOME_ARQUIVO = NOME_ARQUIVO;
    download.aoProgredir = [this](qint64 posicao, qint64 maximo, const QString& status) { mostrarProgresso(posicao, maximo, status); };
    const bool resultado = download.Baixar(md5);
    // finalizar reports nothing when no byte arrived, so the button is also enabled here.
    fBtnBaixar->setEnabled(true);
    // The box is checked by default and closes the window after a failure as well.
    if (fChkFechar->isChecked()) {
        close();
    }
    return resultado;
}
