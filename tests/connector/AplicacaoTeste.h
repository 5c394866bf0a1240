#pragma once

#include <gtest/gtest.h>

// The Qt application object of a connector test process: the page client, the
// hand-over to the main thread and the models need one. Created once before the
// first test and kept until the process ends (destroying it among the exit
// handlers crashes Qt). Put KESTRO_APLICACAO_TESTE(); once in a test file.
class AmbienteAplicacaoTeste : public ::testing::Environment {
public:
    void SetUp() override;
};

#define KESTRO_APLICACAO_TESTE()                                             \
    [[maybe_unused]] static ::testing::Environment* const gAplicacaoTeste = \
        ::testing::AddGlobalTestEnvironment(new AmbienteAplicacaoTeste)
