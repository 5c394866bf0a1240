#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>

// The application object that hand-overs to the main thread and the page client
// need. A test file registers it once: `const auto* const gAmbienteQt =
// ::testing::AddGlobalTestEnvironment(new AmbienteAplicacaoQt);`
class AmbienteAplicacaoQt : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char nome[] = "kestro_teste";
            static char* argv[] = {nome, nullptr};
            fApp = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    // Gone before the process's exit handlers, which run after Qt's own statics.
    void TearDown() override { fApp.reset(); }

private:
    std::unique_ptr<QCoreApplication> fApp;
};
