// The GUI tests' own main: one QApplication for all tests, and no display needed
// unless one is asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/window/Application.h"
#include "app/window/Recovery.h"

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ChoosePlatform();
    // Settings go to a folder of the run's own, never the user's (nor, on Windows, the
    // registry).
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    // So do the recovery journals (the program's data folder), unless the run is an
    // editor a test starts and kills, which leaves them where that test looks.
    if (qEnvironmentVariableIsEmpty("TLK_TEST_DATA_HOME"))
        qputenv("XDG_DATA_HOME", QFile::encodeName(settings.path() + QStringLiteral("/data")));
    else
        qputenv("XDG_DATA_HOME", qgetenv("TLK_TEST_DATA_HOME"));
    TRecovery::SetFolder(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recovery"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    SetUpApplication(app);
    return RUN_ALL_TESTS();
}
