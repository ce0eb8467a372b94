// The processor timeline a parallel recording writes when ZV_RECORDING_TIMELINE names a
// file: a row for each worker's thread and the joining thread, the processors used, and a
// summary whose states account for the whole recording.
#include "Prose.h"
#include "SpeechRig.h"
#include "TextToSpeech.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace zv;

namespace {

// The summary lines, by thread: its processor time and the seconds of each state.
std::map<QString, std::map<QString, double>> summaries(const QString& text) {
    std::map<QString, std::map<QString, double>> out;
    static const QRegularExpression line(QStringLiteral("^summary ([^:]+): (.*)$"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression state(QStringLiteral("([a-z -]+) ([0-9.]+) s"));
    for (auto m = line.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch l = m.next();
        for (auto s = state.globalMatch(l.captured(2)); s.hasNext();) {
            const QRegularExpressionMatch f = s.next();
            out[l.captured(1)][f.captured(1).trimmed()] = f.captured(2).toDouble();
        }
    }
    return out;
}

TEST(RecordingTimeline, EachRecordingWritesItsThreadsStatesAndProcessors) {
    QTemporaryDir dir;
    // Read once, at the first recording of the process.
    qputenv("ZV_RECORDING_TIMELINE", dir.filePath(QStringLiteral("t%n.txt")).toLocal8Bit());
    TCTextToSpeech& tts = zv::test::sharedComponent();
    const std::string text = zv::test::prose(40);
    ASSERT_GT(text.size(), 6000u);
    struct Case {
        int format, quality, workers;
        const char* file;
    };
    // MP3 is encoded on the workers' threads; WAV by the file's one encoder.
    const Case cases[] = {{1, 4, 3, "book.mp3"}, {0, 0, 2, "book.wav"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        tts.setFileFormat(c.format);
        tts.setQuality(c.quality);
        QElapsedTimer clock;
        clock.start();
        const zv::test::Said said =
            zv::test::record(tts, text, dir.filePath(QLatin1String(c.file)), c.workers);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        ASSERT_EQ(said.workers, c.workers);
        QFile f(dir.filePath(QStringLiteral("t%1.txt").arg(++n)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QString timeline = QString::fromUtf8(f.readAll());
        for (const char* row : {"join ", "cpu self ", "cpu workers ", "cpu machine "})
            EXPECT_TRUE(timeline.contains(QLatin1String("\n") + QLatin1String(row)))
                << row << "\n" << timeline.toStdString();
        const auto threads = summaries(timeline);
        // The recording's length as the timeline measured it, within the call's.
        static const QRegularExpression length(QStringLiteral("timeline of a recording: ([0-9.]+) s"));
        const double recorded = length.match(timeline).captured(1).toDouble();
        EXPECT_GT(recorded, 0);
        EXPECT_LE(recorded, seconds);
        const auto stateSum = [](const std::map<QString, double>& states) {
            double sum = 0;
            for (const auto& [name, value] : states)
                if (name != QLatin1String("processor")) sum += value;
            return sum;
        };
        for (int w = 0; w < c.workers; ++w) {
            const QString slot = QStringLiteral("slot %1").arg(w);
            ASSERT_TRUE(threads.count(slot)) << timeline.toStdString();
            const std::map<QString, double>& states = threads.at(slot);
            // A worker's thread began after the recording did and ended before it.
            EXPECT_GT(stateSum(states), 0) << slot.toStdString();
            EXPECT_LE(stateSum(states), recorded + 0.05) << slot.toStdString();
            EXPECT_GT(states.at(QStringLiteral("worker")) + states.at(QStringLiteral("first answer")), 0)
                << slot.toStdString();
            EXPECT_GT(states.at(QStringLiteral("processor")), 0) << slot.toStdString();
        }
        EXPECT_FALSE(threads.count(QStringLiteral("slot %1").arg(c.workers)));
        ASSERT_TRUE(threads.count(QStringLiteral("join")));
        // The joining thread is the recording's own: every moment of it is in one state.
        EXPECT_NEAR(stateSum(threads.at(QStringLiteral("join"))), recorded, 0.05);
        EXPECT_GT(threads.at(QStringLiteral("join")).at(QStringLiteral("waiting")), 0);
        // The workers' processes spoke: their processor time was read while they ran.
        const QRegularExpression used(
            QStringLiteral("summary processors: this process ([0-9.]+) s, its workers ([0-9.]+) s"));
        const QRegularExpressionMatch m = used.match(timeline);
        ASSERT_TRUE(m.hasMatch()) << timeline.toStdString();
        EXPECT_GT(m.captured(1).toDouble(), 0);
        EXPECT_GT(m.captured(2).toDouble(), 0);
    }
}

}  // namespace
