#pragma once

#include <QDialog>
#include <QString>

#include "janela/UFeedback.h"

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The feedback form ("Feedback"): shows what TFeedback needs and forwards the
// user's actions to it.
class TfrmKestroConnectFeedback : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKestroConnectFeedback(QWidget* pai = nullptr);

    // The texts of the main window's office and company labels.
    void setDadosCliente(const QString& dadosCliente);
    void setDadosEmissor(const QString& dadosEmissor);

    TFeedback& feedback() { return fFeedback; }
    QString caminhoImagem() const { return fFeedback.caminhoImagem; }

    // Takes the picture when the file exists (what the file dialog answered).
    void carregarImagem(const QString& caminho);
    void lblFilePathDblClick();
    void btnCarregarArquivoClick();
    void pnlCancelarClick();
    // Sends; the form closes only when the mail was sent.
    void pnlEnviarClick();

    // "Reportar Erro / Feedback" of the main window: without a binding (`idOnline`
    // empty) tells that one is needed; otherwise shows the form modally.
    // Answers whether the form was shown.
    static bool abrir(QWidget* pai, const QString& idOnline, const QString& dadosCliente, const QString& dadosEmissor,
                      const std::function<void(const QString&)>& mostrarAguarde = {},
                      const std::function<void()>& fecharAguarde = {});

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void lerControles();

    TFeedback fFeedback;
    QButtonGroup* rdgTipo = nullptr;
    QPlainTextEdit* mmTexto = nullptr;
    QLabel* lblFilePath = nullptr;
    QPushButton* btnCarregarArquivo = nullptr;
    QPushButton* pnlCancelar = nullptr;
    QPushButton* pnlEnviar = nullptr;
};
