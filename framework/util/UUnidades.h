#pragma once

#include <functional>

#include <QStringList>

// The start-up and tear-down of the framework's process-wide state, in one fixed
// order. Each layer registers the steps of what it owns (its state is created by
// its step, never by a static constructor that runs in an unknown order); the
// program runs `inicializar` once before its body and `finalizar` once at the end.
namespace Unidades {

// Start-up, in this order.
enum class TInicio {
    Objetos,          // the shared type context of the collection operations
    Regex,            // the lock of the regular-expression engines
    WindowsApi,       // the hook map and the message monitor (framework/desktop)
    Sistema,          // the file map and its mapping flag
    Log,              // the log indentation map
    ValorImplicito,   // the default-value table of the value carrier
    FilaLog,          // the log queue and its writer
    Json,             // the type context of the JSON operations
    Visualizacoes,    // the generic windows' icons and fallback window classes (framework/desktop)
};

// Tear-down, in this order. Every step's failure is ignored (the program is ending).
enum class TFim {
    Persistencia,         // the contexts, controllers and statement builders of the persistence
                          // framework, with their connections and cached objects, then its
                          // configurations (before the analyser that describes them)
    CacheAnalisador,      // the class analyser's cache
    RegistroAuxiliares,   // the registry of controls and auxiliary values
    Objetos,              // the shared type context
    FilaLog,              // the log queue: what is queued is written, the writer stops
    Criptografia,         // the cryptography libraries
    Sistema,              // the file map
    Estado,               // the remaining maps and tables of every layer
};

// Registers a step; the steps of one slot run in the order they were registered.
void registrarInicio(TInicio etapa, std::function<void()> passo);
void registrarFim(TFim etapa, std::function<void()> passo);

// Runs the registered start-up steps in order (once; later calls do nothing until finalizar).
void inicializar();
// Runs the registered tear-down steps in order (once after each inicializar).
void finalizar();

// The names of the steps run by the last inicializar / finalizar, in order (diagnostics, tests).
QStringList etapasExecutadas();

// Forgets every registration and the run state (tests).
void limpar();

}  // namespace Unidades
