// Headers nearly every test reads: parsed once for all tests when the build
// precompiles them (KESTRO_PCH), included as usual otherwise.
#pragma once

#include "PchCamadas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
