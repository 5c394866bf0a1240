#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

namespace Sistema {

// The names (without folder) of the "*.txt" files directly in `pasta`, in name
// order; empty when the folder does not exist.
QStringList listarArquivosLog(const QString& pasta);

// Shows the log viewer over the current month's log folder (modal).
void mostrarLogs();

}  // namespace Sistema

// "Visualizador de Logs": 800 by 600, centred; "Atualizar" in a 40-high panel at the
// top lists the month's log files on the left; a chosen file's text (decoded as the
// log writer wrote it) fills the memo on the right, without word wrap.
class TfrmVisualizadorLogs : public QDialog {
    Q_OBJECT
public:
    // `pasta`: the log folder shown (empty: the current month's).
    explicit TfrmVisualizadorLogs(const QString& pasta = {}, QWidget* parent = nullptr);

    QListWidget* lstArquivos() const { return fLista; }
    QPlainTextEdit* memo() const { return fMemo; }

    // Lists the folder's log files again.
    void atualizar();
    // Loads the named file of the folder into the memo.
    void exibirArquivo(const QString& nome);

private:
    QString pasta() const;

    QString fPasta;
    QListWidget* fLista = nullptr;
    QPlainTextEdit* fMemo = nullptr;
};
