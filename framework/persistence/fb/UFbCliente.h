#pragma once

#include <functional>

#include <firebird/Interface.h>

#include <QList>
#include <QString>

// The Firebird client library's object interface, as the layer uses it: the master
// interface of the linked client library, a status that raises, and the engine's
// failures turned into EBancoDados.
namespace FbCliente {

Firebird::IMaster* master();

// The client library turns the UTF-8 file names it is given into the process's character type,
// with a converter it makes once, at its first use: file names are UTF-8 here whatever the
// machine's locale says, so the character type is made UTF-8 (by the locale named) before that
// first use. It changes the whole process: the program's start runs it once, on the main thread,
// before any task reaches a database (URegistroPersistencia). False when the locale is missing.
bool prepararNomesArquivoUtf8(const char* localidade = "C.UTF-8");
Firebird::IUtil* util();

// A throwing status for one call sequence; disposed at the end of its scope.
class TStatus {
public:
    TStatus();
    ~TStatus();
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &fWrapper; }

private:
    Firebird::IStatus* fStatus;
    Firebird::ThrowStatusWrapper fWrapper;
};

// Runs `acao`; a failure of the engine comes out as EBancoDados with its message.
void chamar(const std::function<void(Firebird::ThrowStatusWrapper*)>& acao);

// The engine's message of a failed status.
QString mensagemStatus(Firebird::IStatus* status);
long codigoStatus(Firebird::IStatus* status);
// Every error code of a failed status, in order.
QList<long> codigosStatus(Firebird::IStatus* status);

// The character sets of the layer: the attachment's and the raw bytes'.
inline constexpr unsigned CHARSET_NONE = 0;
inline constexpr unsigned CHARSET_OCTETS = 1;
inline constexpr unsigned CHARSET_WIN1252 = 53;

}  // namespace FbCliente

// What a TFbConexao holds of the client library.
struct TFbAnexoNativo {
    Firebird::IAttachment* anexo = nullptr;
    Firebird::ITransaction* transacao = nullptr;
};

// What a TFbConsulta holds of the client library.
struct TFbInstrucaoNativa {
    Firebird::IStatement* instrucao = nullptr;
    Firebird::IResultSet* cursor = nullptr;
    Firebird::IMessageMetadata* metaSaida = nullptr;
};
