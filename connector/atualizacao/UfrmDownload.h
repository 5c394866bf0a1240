#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// One file from the maker's download server onto disk: the target is DIRETORIO
// plus the extension of URL. Only a complete answer with a success status is
// saved (written under a temporary name, renamed at the end); an answer with an
// HTTP error status saves nothing.
class TDownload {
public:
    QString URL;            // address to fetch (HTTPS, verified)
    QString DIRETORIO;      // target path without extension
    QString NOME_ARQUIVO;   // name shown

    // Progress: position and maximum in bytes (maximum 0 while unknown) and the text
    // of the status label.
    std::function<void(qint64 posicao, qint64 maximo, const QString& status)> aoProgredir;

    // DIRETORIO + the extension of URL ("/sqlite3.dll" and ".../sqlite3" give ".../sqlite3.dll").
    QString arquivoDestino() const;

    // Fetches URL; with `md5`, the saved file must have that digest (case ignored)
    // or it is deleted. True when the file was saved (and matched).
    bool Baixar(const QString& md5 = {});

    // "1,50 MB": bytes / 1024 / 1024 with two decimals.
    static QString CalculaMegabytes(qint64 bytes);

    qint64 posicao() const { return fPosicao; }
    qint64 maximo() const { return fMaximo; }
    QString status() const { return fStatus; }

private:
    void httpStatus(qint64 recebido, qint64 total);
    void finalizar();

    qint64 fPosicao = 0;
    qint64 fMaximo = 0;
    QString fStatus = QStringLiteral("Aguardando inicialização");
};

// "Gerenciador de Downloads": shows a TDownload's progress.
class TfrmDownload : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownload(QWidget* pai = nullptr);

    QString URL;
    QString DIRETORIO;
    QString NOME_ARQUIVO;
    // Label and progress bar of another window that mirror the progress (optional).
    QLabel* labelExterno = nullptr;
    QProgressBar* progressExterno = nullptr;

    bool Baixar(const QString& md5 = {});
    void btnBaixarClick() { Baixar(); }
    void btnFecharClick() { close(); }

    QProgressBar* progresso() const { return fProgresso; }
    QLabel* lblStatus() const { return fLblStatus; }
    QCheckBox* chkFecharAposTerminar() const { return fChkFechar; }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void mostrarProgresso(qint64 posicao, qint64 maximo, const QString& status);

    QLabel* fLblArquivo = nullptr;
    QLabel* fLblStatus = nullptr;
    QProgressBar* fProgresso = nullptr;
    QPushButton* fBtnBaixar = nullptr;
    QPushButton* fBtnFechar = nullptr;
    QCheckBox* fChkFechar = nullptr;
};
