#pragma once

#include <QtGlobal>

class TFbConexao;

// What the server's administrator does to the attachments of the test database: a killed
// attachment, or every attachment at once as a server restart leaves them to their clients.
namespace AnexosServidor {

// The server's number of the attachment `conexao` holds (asked through it; its transaction ends).
qint64 idAnexo(TFbConexao* conexao);
// Ends the attachment `id` from `administrador` (SYSDBA), committed at once.
void derrubar(TFbConexao* administrador, qint64 id);
// Ends the attachment `alvo` holds, likewise.
void derrubar(TFbConexao* administrador, TFbConexao* alvo);
// Ends every attachment of the database but the administrator's own; answers how many.
int derrubarOutros(TFbConexao* administrador);

}  // namespace AnexosServidor
