// A recording with subtitles: every audio file the run writes has its NAME.vtt and NAME.lrc,
// timed from that file's start, with the book's tags; without the option there are none;
// a book recorded in M4B fragments, resumed, ends with one set for the joined book.
#include "AudioFiles.h"
#include "Cp1251.h"
#include "FileBytes.h"
#include "ParsedSubtitles.h"
#include "RunRig.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// Three lines, a fragment each at step 1: 00-12 (3 words), 13-25 (2), 26-36 (2).
const std::string kText = cp1251("раз два три\r\nчетыре пять\r\nшесть семь");
constexpr int kWordMs = 200;

std::unique_ptr<RunRig> bookRig(const QString& folder, int format, bool realTime = false) {
    auto rig = std::make_unique<RunRig>(
        ScriptedEngine::Options{.wordMs = kWordMs, .realTime = realTime});
    rig->setText(kText);
    rig->source = folder + QStringLiteral("/Книга.txt");
    rig->book = QStringLiteral("Книга");
    rig->speech->setFileFormat(format);
    rig->speech->setQuality(format == 7 ? 2 : 5);
    rig->step = QStringLiteral("1");
    rig->subtitlesOn = true;
    return rig;
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

ParsedSubtitles vttOf(const QString& path) {
    return parseWebVtt(QByteArray::fromStdString(readBytes(path)));
}
ParsedSubtitles lrcOf(const QString& path) {
    return parseLrc(QByteArray::fromStdString(readBytes(path)));
}

std::vector<QString> words(const char* utf8) {
    return lettersAndDigits(QString::fromUtf8(utf8));
}

}  // namespace

TEST(RecordSubtitles, EachFragmentHasItsOwnTimedFromItsStart) {
    QTemporaryDir dir;
    const auto rig = bookRig(dir.path(), 0);
    rig->run->recordToFile();
    struct Fragment {
        const char* stem;
        const char* words;
    };
    const Fragment fragments[] = {
        {"00-12 Книга", "раз два три"}, {"13-25 Книга", "четыре пять"}, {"26-36 Книга", "шесть семь"}};
    QStringList expected{"Книга.m3u8", "Книга.zvc", "Книга.zvc.state"};
    for (const Fragment& f : fragments) {
        SCOPED_TRACE(f.stem);
        const QString stem = dir.filePath(QString::fromUtf8(f.stem));
        for (const char* ext : {".WAV", ".lrc", ".vtt"}) expected << QString::fromUtf8(f.stem) + ext;
        const double seconds = duration(stem + ".WAV");
        for (const bool vtt : {true, false}) {
            const ParsedSubtitles s = vtt ? vttOf(stem + ".vtt") : lrcOf(stem + ".lrc");
            ASSERT_TRUE(s.valid);
            EXPECT_EQ(s.words(), words(f.words));
            // Word k of the fragment is heard k word lengths into its own file.
            std::int64_t k = 0;
            for (const ParsedCue& c : s.cues)
                for (const ParsedWord& w : c.words) EXPECT_EQ(w.ms, k++ * kWordMs);
            ASSERT_FALSE(s.cues.empty());
            EXPECT_NEAR(double(s.cues.back().end) / 1000, seconds, 0.1);
        }
        // The tags the audio file carries.
        const QMap<QString, QString> tags = ffprobeTags(stem + ".WAV");
        EXPECT_EQ(lrcOf(stem + ".lrc").tags,
                  (QStringList{"ti:" + tags.value("title"), "ar:" + tags.value("artist"),
                               "al:" + tags.value("album")}));
        EXPECT_EQ(tags.value("album"), QStringLiteral("Книга"));
    }
    expected.sort();
    EXPECT_EQ(filesIn(dir.path()), expected);
}

TEST(RecordSubtitles, TheWholeBookInOneFileAndNoneWithoutTheOption) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "with subtitles" : "without");
        QTemporaryDir dir;
        const auto rig = bookRig(dir.path(), 1);
        rig->cut = false;
        rig->subtitlesOn = on;
        rig->run->recordToFile();
        QStringList expected{"Книга.MP3"};
        if (on) expected << "Книга.lrc" << "Книга.vtt";
        EXPECT_EQ(filesIn(dir.path()), expected);
        if (!on) continue;
        const ParsedSubtitles s = vttOf(dir.filePath("Книга.vtt"));
        ASSERT_TRUE(s.valid);
        // A cue a line: each line is a paragraph of the book.
        ASSERT_EQ(s.cues.size(), 3u);
        EXPECT_EQ(s.cues[1].text, QStringLiteral("четыре пять"));
        EXPECT_EQ(s.cues[1].begin, 3 * kWordMs);
        EXPECT_EQ(s.words(), words("раз два три четыре пять шесть семь"));
        EXPECT_NEAR(double(s.cues.back().end) / 1000, duration(dir.filePath("Книга.MP3")), 0.1);
    }
}

// Resumed, with the first fragment recorded with subtitles or without them (the option
// turned on for the rest): the book has the subtitles of what was recorded with them, and
// no fragment's are left once their audio is joined.
TEST(RecordSubtitles, AResumedBookInM4bFragmentsEndsWithTheJoinedBooksSubtitles) {
    for (const bool firstWith : {true, false}) {
        SCOPED_TRACE(firstWith ? "first fragment with subtitles" : "first fragment without");
        QTemporaryDir dir;
        QString next;
        {  // Stopped during its first fragment: that fragment is finished.
            const auto rig = bookRig(dir.path(), 7, true);
            rig->subtitlesOn = firstWith;
            QTimer::singleShot(30, [&] { rig->run->stop(); });
            rig->run->recordToFile();
            next = rig->start;
        }
        QStringList first{"00-12 Книга.M4B", "Книга.m3u8", "Книга.zvc", "Книга.zvc.state"};
        if (firstWith) first << "00-12 Книга.lrc" << "00-12 Книга.vtt";
        first.sort();
        EXPECT_EQ(filesIn(dir.path()), first);
        {
            const auto rig = bookRig(dir.path(), 7, true);
            rig->start = next;
            rig->run->recordToFile();
            EXPECT_TRUE(rig->log.contains(QStringLiteral("info:Запись завершена")));
        }
        // The fragments' subtitles go with the fragments.
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"Книга.M4B", "Книга.lrc", "Книга.vtt",
                                                    "Книга.zvc", "Книга.zvc.state"}));
        const double seconds = duration(dir.filePath("Книга.M4B"));
        for (const bool vtt : {true, false}) {
            SCOPED_TRACE(vtt ? "WebVTT" : "LRC");
            const ParsedSubtitles s =
                vtt ? vttOf(dir.filePath("Книга.vtt")) : lrcOf(dir.filePath("Книга.lrc"));
            ASSERT_TRUE(s.valid);
            EXPECT_EQ(s.words(), words(firstWith ? "раз два три четыре пять шесть семь"
                                                 : "четыре пять шесть семь"));
            expectTimesRise(s, vtt);
            // Each fragment's words after the fragments before it: within an AAC frame or
            // two of where the words fall in the text.
            std::int64_t k = firstWith ? 0 : 3;
            for (const ParsedCue& c : s.cues)
                for (const ParsedWord& w : c.words)
                    EXPECT_NEAR(double(w.ms), double(k++ * kWordMs), 100);
            ASSERT_FALSE(s.cues.empty());
            EXPECT_NEAR(double(s.cues.back().end) / 1000, seconds, 0.1);
        }
        EXPECT_EQ(lrcOf(dir.filePath("Книга.lrc")).tags.value(0), QStringLiteral("ti:Книга"));
    }
}
