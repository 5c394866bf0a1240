#pragma once

#include <QApplication>

// The one QApplication of a test executable, created on first use.
QApplication& aplicacaoTeste();
