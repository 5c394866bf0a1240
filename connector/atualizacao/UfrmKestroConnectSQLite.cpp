/*
 * Checks the SQLite library linked into the program and shows the outcome in a small dialog.
 * TAssistenteSQLite holds the state as plain data: Verificar fills it through AltereEstado, and
 * the form's mostrar copies it into the labels and the button. The button or F9 leads to
 * btnAcaoClick, which runs the check again and closes the window.
 */
#include "atualizacao/UfrmKestroConnectSQLite.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "UPastaPrograma.h"

// The path ends in a slash, the same form btnAcaoClick gives to a folder chosen later.
TAssistenteSQLite::TAssistenteSQLite()
    : diretorioAtual(PastaPrograma::caminho() + QLatin1Char('/'))
{
}

// Sets the four shown values together, so no text of an earlier state stays behind. The key hint
// is added here and callers pass the bare word: Instalar becomes Instalar [F9]. btnAcaoClick
// compares the caption in that full form, so the two must change together. acaoHabilitada is left
// to Verificar.
void TAssistenteSQLite::AltereEstado(const QString& parametroMensagem, const QString& parametroDescricao, TCor parametroCor,
                                     const QString& parametroAcao)
{
    mensagem = parametroMensagem;
    descricao = parametroDescricao;
    cor = parametroCor;
    acao = parametroAcao + QStringLiteral(" [F9]");
}

QString TAssistenteSQLite::versaoBiblioteca()
{
    return QString::fromLatin1(sqlite3_libversion());
}

bool TAssistenteSQLite::isBibliotecaDisponivel()
{
    // SQLite numbers a version as major times 1000000 plus minor times 1000 plus release, so
    // 3.40.1 is 3040001 and the division leaves 3.
    return sqlite3_libversion_number() / 1000000 == 3;
}

void TAssistenteSQLite::Verificar()
{
    // Each run starts from an enabled action, since an earlier one may have switched it off.
    acaoHabilitada = true;
    AltereEstado(QStringLiteral("Verificando..."), QStringLiteral("O sistema está verificando como está o SQLite."), TCor::Preto,
                 QStringLiteral("Aguardando"));
    if (!QDir(diretorioAtual).exists()) {
        AltereEstado(QStringLiteral("Diretorio não existe!"),
                     QStringLiteral("É necessário apontar o diretório dos arquivos do Windows para que o sistema possa fazer a instalação"),
                     TCor::Vermelho, QStringLiteral("Diretório"));
    }
    if (isBibliotecaDisponivel()) {
        acaoHabilitada = false;
        return;
    }
    // Replaces whatever the folder test set: a missing library outweighs a missing folder.
    AltereEstado(QStringLiteral("Não instalado!"),
                 QStringLiteral("O SQLite não está instalado neste terminal.") + QLatin1Char('\n')
                     + QStringLiteral("Gostaria de instala-lo automaticamente agora?"),
                 TCor::Vermelho, QStringLiteral("Instalar"));
}

TfrmKestroConnectSQLite::TfrmKestroConnectSQLite(QWidget* pai)
    : QDialog(pai, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Reparar SQLite"));
    auto* layout = new QVBoxLayout(this);
    auto* grupoEstado = new QGroupBox(QStringLiteral("Estado do SQLite neste terminal:"), this);
    auto* layoutEstado = new QVBoxLayout(grupoEstado);
    fLblEstado = new QLabel(grupoEstado);
    fLblEstado->setObjectName(QStringLiteral("lblEstado"));
    fLblDescricao = new QLabel(grupoEstado);
    fLblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    fLblDescricao->setWordWrap(true);
    layoutEstado->addWidget(fLblEstado);
    layoutEstado->addWidget(fLblDescricao);
    layout->addWidget(grupoEstado);

    auto* grupoAcao = new QGroupBox(QStringLiteral("O que deseja fazer?"), this);
    auto* layoutAcao = new QHBoxLayout(grupoAcao);
    fBtnAcao = new QPushButton(QStringLiteral("Ação [F9]"), grupoAcao);
    fBtnAcao->setObjectName(QStringLiteral("btnAcao"));
    fBtnCancelar = new QPushButton(QStringLiteral("Cancelar [ESC]"), grupoAcao);
    fBtnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    layoutAcao->addWidget(fBtnAcao);
    layoutAcao->addWidget(fBtnCancelar);
    layout->addWidget(grupoAcao);

    // Reads the current folder when called, not now, so the dialog opens at the last one chosen.
    // Cancelling returns an empty path, which btnAcaoClick takes as no change.
    escolherDiretorio = [this] { return QFileDialog::getExistingDirectory(this, QString(), fAssistente.diretorioAtual); };
    connect(fBtnAcao, &QPushButton::clicked, this, [this] { btnAcaoClick(); });
    connect(fBtnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    // Comes last because mostrar writes to the widgets created above.
    Verificar();
}

void TfrmKestroConnectSQLite::mostrar()
{
    // Indexed by the numeric value of TCor, so the order must follow the enum: Vermelho is 1 and
    // gives red.
    static const char* cores[] = {"black", "red", "green"};
    fLblEstado->setText(fAssistente.mensagem);
    fLblEstado->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(cores[static_cast<int>(fAssistente.cor)])));
    fLblDescricao->setText(fAssistente.descricao);
    fBtnAcao->setText(fAssistente.acao);
    fBtnAcao->setEnabled(fAssistente.acaoHabilitada);
}

void TfrmKestroConnectSQLite::Verificar()
{
    fAssistente.Verificar();
    mostrar();
}

void TfrmKestroConnectSQLite::btnAcaoClick()
{
    // F9 arrives here without passing through the button, so a switched-off action has to be
    // refused by hand.
    if (!fBtnAcao->isEnabled()) {
        return;
    }
    // Off while the folder dialog and the check run; mostrar sets it again from acaoHabilitada.
    fBtnAcao->setEnabled(false);
    if (fBtnAcao->text() == QLatin1String("Diretório [F9]")) {
        const QString pasta = escolherDiretorio ? escolherDiretorio() : QString();
        if (!pasta.isEmpty()) {
            fAssistente.diretorioAtual = pasta + QLatin1Char('/');
        }
    }
    // the library is part of the program: "Instalar" only checks again, nothing is fetched
    Verificar();
    close();
}

void TfrmKestroConnectSQLite::keyPressEvent(QKeyEvent* evento)
{
    // Both keys return before QDialog sees them; its own Escape handling would call reject()
    // instead of btnCancelarClick.
    if (evento->key() == Qt::Key_F9) {
        btnAcaoClick();
        return;
    }
    if (evento->key() == Qt::Key_Escape) {
        btnCancelarClick();
        return;
    }
    QDialog::keyPressEvent(evento);
}
