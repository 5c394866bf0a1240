/*
 * Gives a test executable its whole run: GoogleTest's options, then Qt, then the tests.
 */
#include "AplicacaoOffscreen.h"

#include <gtest/gtest.h>

#include <QApplication>

int executarTestesOffscreen(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Must precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro Connect"));
    return RUN_ALL_TESTS();
}
