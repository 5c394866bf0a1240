#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "UExcecoes.h"
#include "USincronizador.h"
#include "comum/Espera.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds LIMITE(Espera::LIMITE_MS);

TEST(Sincronizador, EscritorReentraComoEscritorELeitor)
{
    TSincronizadorLeituraEscrita s;
    {
        TEscrita e1(s);
        TEscrita e2(s);
        TLeitura l(s);
    }
    // released completely: another thread writes at once
    auto outro = std::async(std::launch::async, [&] {
        TEscrita e(s);
        return true;
    });
    EXPECT_EQ(outro.wait_for(LIMITE), std::future_status::ready);
}

TEST(Sincronizador, LeitoresJuntosEscritorEspera)
{
    TSincronizadorLeituraEscrita s;
    std::atomic<bool> escreveu{false};
    std::future<void> escritor;
    {
        TLeitura l1(s);
        auto leitor = std::async(std::launch::async, [&] {
            TLeitura l(s);  // a second reader is not held up by the first
            return true;
        });
        EXPECT_EQ(leitor.wait_for(LIMITE), std::future_status::ready);
        escritor = std::async(std::launch::async, [&] {
            TEscrita e(s);
            escreveu = true;
        });
        // Not a wait for anything: the writer cannot go before the readers let go, so there is
        // no condition to wait for; the pause is its chance to go early, which only a lock that
        // let a writer in among readers would give it.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(escreveu.load());
        TLeitura l2(s);  // the reader reads again while the writer waits: no deadlock
    }
    EXPECT_EQ(escritor.wait_for(LIMITE), std::future_status::ready);
    EXPECT_TRUE(escreveu.load());
}

TEST(Sincronizador, LeitorNaoViraEscritor)
{
    TSincronizadorLeituraEscrita s;
    TLeitura l(s);
    EXPECT_THROW(s.bloquearEscrita(), EErro);
}

}  // namespace
