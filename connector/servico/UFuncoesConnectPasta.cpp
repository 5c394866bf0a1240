#include <QFileDialog>
#include <QFileInfo>

#include "UDialogos.h"
#include "servico/UFuncoesConnect.h"

// The folder picker of the configuration page (a window: lives apart from the
// rest of UFuncoesConnect).
QString selecionarDiretorio(const QString& APadrao)
{
    const QString escolhido = QFileDialog::getExistingDirectory(nullptr, {}, APadrao);
    if (!escolhido.isEmpty() && !QFileInfo(escolhido).isDir()) {
        Dialogos::aviso(QStringLiteral("Foi selecionado uma biblioteca ou um caminho inválido, ao invéz disso "
                                       "selecione uma pasta válida!"),
                        QStringLiteral("Atenção"));
    }
    return escolhido;
}
