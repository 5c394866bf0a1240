#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The waiting window: no border, centred on the screen, shown modeless while a
// long step of the main window runs. Touched on the main thread only.
class TfrmKestroConnectCarregando : public QWidget {
    Q_OBJECT
public:
    explicit TfrmKestroConnectCarregando(QWidget* pai = nullptr);

    // A non-empty text replaces the description and the window is repainted at once.
    void setDescricao(const QString& texto);
    QString descricao() const;
    // Shows it centred on the screen and paints it before returning.
    void exibir();

private:
    QLabel* lblDescricao = nullptr;
};
