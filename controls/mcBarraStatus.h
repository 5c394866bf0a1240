#pragma once

#include <QList>
#include <QStatusBar>
#include <QString>

class QLabel;

// A status bar made of an ordered list of text panels. The captioned controls
// write their hint in the last panel of the one named "StatusBar" on the main form.
class TBarraStatus : public QStatusBar {
    Q_OBJECT

public:
    explicit TBarraStatus(QWidget* parent = nullptr);

    // Appends a panel; a width of 0 lets it take the room left. Answers its index.
    int adicionarPainel(int largura = 0);
    int quantidadePaineis() const { return static_cast<int>(fPaineis.size()); }
    QLabel* painel(int indice) const;
    QString textoPainel(int indice) const;
    void setTextoPainel(int indice, const QString& texto);

private:
    QList<QLabel*> fPaineis;
};

// The application's main form: the window whose "StatusBar" shows the hints.
// The program sets it once its main window exists.
namespace FormPrincipal {

void definir(QWidget* form);
QWidget* atual();

}  // namespace FormPrincipal
