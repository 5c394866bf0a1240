#pragma once

#include "UDialogos.h"

// The dialog service on Qt widgets: a message box owned by the active window.
// The program installs it at start-up: Dialogos::instalar(std::make_shared<TServicoDialogosQt>()).
class TServicoDialogosQt : public Dialogos::IServicoDialogos {
public:
    Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override;
    // QFileDialog: open-file with read-only hidden and a resizable window.
    bool selecionarArquivo(QString& caminho, const QString& diretorioInicial) override;
    // The system's folder dialog, or Qt's own compact folder dialog for `janelaReduzida`.
    bool selecionarDiretorio(QString& diretorio, const QString& diretorioInicial, bool janelaReduzida) override;
};
