#pragma once

#include <gtest/gtest.h>

#include "ServicoSimulado.h"

// Base of a test suite that talks to the stand-in service: started once for the
// suite (its test PKI is made once per process), stopped after the suite.
// `Base` is the fixture it extends (a suite of its own over another fixture).
template <class Base = ::testing::Test>
class SuiteComServicoDe : public Base {
protected:
    static void SetUpTestSuite()
    {
        sServico = new ServicoSimulado;
        sIniciado = sServico->iniciar();
    }
    static void TearDownTestSuite()
    {
        delete sServico;
        sServico = nullptr;
    }

    static inline ServicoSimulado* sServico = nullptr;
    static inline bool sIniciado = false;
};

using SuiteComServico = SuiteComServicoDe<>;
