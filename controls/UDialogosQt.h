#pragma once

#include "UDialogos.h"

// The dialog service on Qt widgets: a message box owned by the active window.
// The program installs it at start-up: Dialogos::instalar(std::make_shared<TServicoDialogosQt>()).
class TServicoDialogosQt : public Dialogos::IServicoDialogos {
public:
    Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override;
};
