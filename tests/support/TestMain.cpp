// One main for every test executable: a QApplication exists (widgets and event loops
// need it), then GoogleTest runs. A main window made by a test keeps its settings in a
// folder of the test run's own, never in a user's settings file or beside the test.
#include "SettingsFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zvuchar"));
    QTemporaryDir settingsDir;
    zv::setSettingsFileLocationOverride(settingsDir.filePath(QStringLiteral("zvuchar.INI")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
