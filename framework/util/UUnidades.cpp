/*
 * Keeps two tables of callbacks, one for start-up and one for tear-down, and runs them stage by
 * stage in enumeration order, whatever order the stages were registered in. Layers register first;
 * inicializar then copies its table and runs it, and finalizar does the same with the other, but
 * only after a start-up. All share one registry behind one lock, which is released while a step
 * runs.
 */
#include "UUnidades.h"

#include <map>
#include <vector>
#include <mutex>

#include "UArquivos.h"
#include "USistema.h"

namespace Unidades {

namespace {

const char* nome(TInicio e)
{
    switch (e) {
    case TInicio::Objetos: return "Objetos";
    case TInicio::Regex: return "Regex";
    case TInicio::WindowsApi: return "WindowsApi";
    case TInicio::Sistema: return "Sistema";
    case TInicio::Log: return "Log";
    case TInicio::ValorImplicito: return "ValorImplicito";
    case TInicio::FilaLog: return "FilaLog";
    case TInicio::Json: return "Json";
    case TInicio::Visualizacoes: return "Visualizacoes";
    }
    return "";
}

const char* nome(TFim e)
{
    switch (e) {
    case TFim::Persistencia: return "Persistencia";
    case TFim::CacheAnalisador: return "CacheAnalisador";
    case TFim::RegistroAuxiliares: return "RegistroAuxiliares";
    case TFim::Objetos: return "Objetos";
    case TFim::FilaLog: return "FilaLog";
    case TFim::Criptografia: return "Criptografia";
    case TFim::Sistema: return "Sistema";
    case TFim::Estado: return "Estado";
    }
    return "";
}

struct TRegistro {
    std::mutex trava;
    std::map<TInicio, std::vector<std::function<void()>>> inicio;   // ordered by the enumeration
    std::map<TFim, std::vector<std::function<void()>>> fim;
    bool iniciado = false;
    bool utilitarios = false;  // the utilities' own steps are in
    QStringList executadas;
};

// Built on first use, so a static constructor elsewhere can already register.
TRegistro& registro()
{
    static TRegistro r;
    return r;
}

// What the utilities own themselves, first in their slots.
void registrarUtilitarios(TRegistro& r)
{
    // Goes in front because layers may have registered before inicializar calls this: [a, b]
    // becomes [own, a, b]. The caller holds the lock.
    const auto primeiro = [](auto& passos, std::function<void()> passo) {
        passos.insert(passos.begin(), std::move(passo));
    };
    primeiro(r.inicio[TInicio::Sistema], [] { Sistema::setMapeandoArquivos(false); });
    primeiro(r.fim[TFim::FilaLog], [] { Arquivos::finalizarEscrita(); });
    primeiro(r.fim[TFim::Sistema], [] { Sistema::limparMapaArquivos(); });
}

}  // namespace

void registrarInicio(TInicio etapa, std::function<void()> passo)
{
    std::lock_guard lock(registro().trava);
    registro().inicio[etapa].push_back(std::move(passo));
}

void registrarFim(TFim etapa, std::function<void()> passo)
{
    std::lock_guard lock(registro().trava);
    registro().fim[etapa].push_back(std::move(passo));
}

void inicializar()
{
    auto& r = registro();
    std::map<TInicio, std::vector<std::function<void()>>> passos;
    {
        std::lock_guard lock(r.trava);
        if (r.iniciado) {
            return;
        }
        // Set before the steps run: a call from inside one returns at once, and after a step that
        // throws, finalizar still tears down.
        r.iniciado = true;
        if (!r.utilitarios) {
            r.utilitarios = true;
            registrarUtilitarios(r);
        }
        // Copied so that the steps run unlocked: the mutex is not recursive, and a step may
        // register others. A start-up step added from here on waits for a later start-up.
        passos = r.inicio;
        r.executadas.clear();
    }
    // a failure at start-up reaches the program, which cannot run without its state
    for (const auto& [etapa, lista] : passos) {
        {
            // Noted before its steps run, so after a throw the last name is the stage that failed.
            // Stages without steps are absent: with no layer registered, the list is just
            // "Sistema".
            std::lock_guard lock(r.trava);
            r.executadas.append(QString::fromLatin1(nome(etapa)));
        }
        for (const auto& passo : lista) {
            passo();
        }
    }
}

void finalizar()
{
    auto& r = registro();
    std::map<TFim, std::vector<std::function<void()>>> passos;
    {
        std::lock_guard lock(r.trava);
        if (!r.iniciado) {
            return;
        }
        r.iniciado = false;
        // Read only now, so tear-down steps registered during or after start-up are included.
        passos = r.fim;
        r.executadas.clear();
    }
    for (const auto& [etapa, lista] : passos) {
        {
            std::lock_guard lock(r.trava);
            r.executadas.append(QString::fromLatin1(nome(etapa)));
        }
        for (const auto& passo : lista) {
            try {
                passo();
            } catch (...) {
                // the program is ending: the next step still runs
            }
        }
    }
}

QStringList etapasExecutadas()
{
    std::lock_guard lock(registro().trava);
    return registro().executadas;
}

void limpar()
{
    auto& r = registro();
    std::lock_guard lock(r.trava);
    r.inicio.clear();
    r.fim.clear();
    r.iniciado = false;
    // Reset with the maps, which held the utilities' steps too; otherwise the next inicializar
    // would not put them back.
    r.utilitarios = false;
    r.executadas.clear();
}

}  // namespace Unidades
