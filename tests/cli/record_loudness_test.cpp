// The command line's --loudness, and the settings file's [TTS] Loudness under it: the book
// recorded with espeak-ng's Russian voice lands at the target with the loudness on, and at
// the engine's own level with it off.
#include "AudioFiles.h"
#include "CliRun.h"
#include "LoudnessMeter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv::test;

namespace {

// The whole book as one WAV file, 16-bit mono at 22050 Hz: its loudness.
double recordedLufs(const QByteArray& settings, const QStringList& extra) {
    QTemporaryDir dir;
    const QString program = programCopy(dir, settings);
    EXPECT_FALSE(program.isEmpty());
    const QString book = bookIn(dir.filePath(QStringLiteral("b")), 12);
    const QStringList args = QStringList{QStringLiteral("--record"),  book,
                                         QStringLiteral("--voice"),   QStringLiteral("Русский"),
                                         QStringLiteral("--format"),  QStringLiteral("WAV"),
                                         QStringLiteral("--quality"), QStringLiteral("5"),
                                         QStringLiteral("--single")} +
                             extra;
    const ProcessResult r = runCli(program, args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList wav =
        filesIn(dir.filePath(QStringLiteral("b"))).filter(QStringLiteral(".WAV"));
    EXPECT_EQ(wav.size(), 1) << wav.join(u' ').toStdString();
    if (wav.size() != 1) return 0;
    QFile f(dir.filePath(QStringLiteral("b/") + wav.first()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return measureLoudness(wavSamples(f.readAll()), 22050).lufs;
}

}  // namespace

TEST(CliRecordLoudness, TheOptionOverTheSettingsOverTheDefault) {
    const QByteArray off = "[TTS]\r\nLoudness=0\r\n";
    const struct {
        const char* what;
        QByteArray settings;
        QStringList extra;
        bool on;
    } cases[] = {
        {"the default", {}, {}, true},
        {"the settings' off", off, {}, false},
        {"--loudness on over the settings' off", off, {"--loudness", "on"}, true},
        {"--loudness=off", {}, {"--loudness=off"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double lufs = recordedLufs(c.settings, c.extra);
        // espeak-ng speaks at about -21 LUFS by itself.
        if (c.on)
            EXPECT_NEAR(lufs, -18.0, 1.0);
        else
            EXPECT_LT(lufs, -19.5);
    }
}
