#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// What the SQLite assistant tells about this terminal. SQLite is linked into the
// program, so the check asks the library the program really uses for its version;
// no library is ever downloaded or loaded.
class TAssistenteSQLite {
public:
    enum class TCor { Preto = 0, Vermelho = 1, Verde = 2 };

    static constexpr const char* NOME_ARQUIVO = "sqlite3";

    QString diretorioAtual;        // the program's folder

    QString mensagem;
    QString descricao;
    TCor cor = TCor::Preto;
    QString acao;                  // caption of the action button ("Instalar [F9]")
    bool acaoHabilitada = true;

    TAssistenteSQLite();

    void AltereEstado(const QString& parametroMensagem, const QString& parametroDescricao, TCor parametroCor,
                      const QString& parametroAcao);
    void Verificar();

    // The running library's version ("3.40.1"), and whether it is a usable SQLite 3.
    static QString versaoBiblioteca();
    static bool isBibliotecaDisponivel();
};

// "Reparar SQLite": shows the assistant's state.
class TfrmKestroConnectSQLite : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKestroConnectSQLite(QWidget* pai = nullptr);

    TAssistenteSQLite& assistente() { return fAssistente; }
    QPushButton* btnAcao() const { return fBtnAcao; }
    QLabel* lblEstado() const { return fLblEstado; }
    QLabel* lblDescricao() const { return fLblDescricao; }

    // Asks for another folder (the folder dialog; tests replace it).
    std::function<QString()> escolherDiretorio;

    void Verificar();
    void btnAcaoClick();
    void btnCancelarClick() { close(); }

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void mostrar();

    TAssistenteSQLite fAssistente;
    QLabel* fLblEstado = nullptr;
    QLabel* fLblDescricao = nullptr;
    QPushButton* fBtnAcao = nullptr;
    QPushButton* fBtnCancelar = nullptr;
};
