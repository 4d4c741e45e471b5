// The GUI tests' own main: one QApplication for all tests, and no display needed
// unless one is asked for.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/Application.h"

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    SetUpApplication(app);
    return RUN_ALL_TESTS();
}
