#pragma once

#include <exception>
#include <functional>

#include <QString>

class TFbConexao;

// An attachment to the database that its holder keeps between the user's actions (a registered
// controller's, the statement builder's; a kept unit of work, TConexaoMantida): it may die while
// nobody uses it (the server restarted, the attachment killed, the network cut, the program's own
// disconnect of every connection). Every holder follows one rule:
// - a read that finds an attachment kept from before it lost runs once more on a new attachment;
// - a write never runs twice, since it may have reached the server before the loss was seen: a
//   kept attachment is asked first whether it still serves, and a dead one is replaced before the
//   write begins;
// - what was written in a transaction that went with the attachment is not read past nor written
//   over as if it were there: the loss reaches the caller;
// - a loss that no new attachment mends reaches the caller as the data access base's sentence
//   (TAcessoDados::falhaConexao), the engine's words in the log.
namespace AnexoMantido {

// Whether the failure says that the attachment is gone or the server cannot be reached.
bool isPerdido(const std::exception& e);

// The lost attachment told as the user reads it; the engine's words go to the log.
[[noreturn]] void falhar(const QString& nomeConfiguracao, const std::exception& causa);
// The log's note of a kept attachment found lost and replaced by a new one.
void registrarPerda(const QString& nomeConfiguracao, const std::exception& causa);

// `leitura` on `conexao`, an attachment its holder keeps: attached first when it is not (a
// failure to attach told as above); read once more on a new attachment when the one kept from
// before is found lost and no write was pending in its transaction.
void ler(TFbConexao& conexao, const QString& nomeConfiguracao, const std::function<void()>& leitura);
// `gravacao` on `conexao`, likewise kept: a kept attachment is asked first whether it serves and
// a lost one replaced (none when writes were pending in its transaction); the write itself is
// never run again, its loss told as above.
void gravar(TFbConexao& conexao, const QString& nomeConfiguracao, const std::function<void()>& gravacao);

}  // namespace AnexoMantido
