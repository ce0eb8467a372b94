// One main for every test executable: a QApplication exists (widgets and event loops
// need it), then GoogleTest runs. A main window made by a test keeps its settings in a
// folder of the test run's own, never in a user's settings file or beside the test
// (where the test links the settings at all), and its caches in a folder of its own. An executable that passed with tests
// skipped says so on its last line, and CTest shows it as skipped.
#if __has_include("SettingsFile.h")
#include "SettingsFile.h"
#define ZV_TEST_HAS_SETTINGS 1
#endif

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zvuchar"));
#ifdef ZV_TEST_HAS_SETTINGS
    QTemporaryDir settingsDir;
    zv::setSettingsFileLocationOverride(settingsDir.filePath(QStringLiteral("zvuchar.INI")));
#endif
    // Nor a user's cache: each test executable measures its voices' loudness afresh, in a
    // folder of its own that the programs and workers it starts inherit.
    QTemporaryDir cacheDir;
    qputenv("XDG_CACHE_HOME", cacheDir.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (failed == 0 && run.skipped_test_count() > 0)
        std::printf("zvuchar-test: %d of %d tests skipped\n", run.skipped_test_count(),
                    run.test_to_run_count());
    return failed;
}
