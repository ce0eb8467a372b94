// A recording in the EPUB format makes one read-along book: a chapter of the book each
// document and MP3, each overlay clip the time its word or sentence was heard in the
// chapter's audio, epubcheck content with it, and nothing else left in the folder; a Stop
// keeps the chapters recorded, a full disk leaves nothing.
#include "Cp1251.h"
#include "Error.h"
#include "Needs.h"
#include "ReadAlongFiles.h"
#include "RunRig.h"
#include "Tmpfs.h"
#include "ZipArchive.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

constexpr int kWordMs = 100;
const int kEpubIndex = 8;  // the format list's last entry

// The book: a chapter heading a line, and the chapters' paragraphs; a dash is a word to the
// engine but none to the text, and a stress mark is not shown.
const QString kBook = QString::fromUtf8(
    "Глава первая\r\n"
    "Мороз и солнце; день чудесный! Ещё ты дремлешь — друг прелестный.\r\n"
    "Пора, красавица, просни`сь.\r\n"
    "Глава вторая\r\n"
    "Вечор, ты помнишь, вьюга злилась.\r\n");

std::unique_ptr<RunRig> bookRig(const QString& folder, bool byWords, bool chapters) {
    auto rig = std::make_unique<RunRig>(ScriptedEngine::Options{.wordMs = kWordMs});
    rig->setText(toCp1251(kBook));
    rig->source = folder + QStringLiteral("/Книга.txt");
    rig->book = QStringLiteral("Книга");
    rig->speech->setFileFormat(kEpubIndex);
    rig->speech->setQuality(4);
    rig->byWords = byWords;
    rig->info.title = QStringLiteral("Зимнее утро");
    rig->info.authors = {QStringLiteral("Александр Пушкин")};
    if (chapters)
        rig->info.chapters = {{QStringLiteral("Глава первая"), 0, 0},
                              {QStringLiteral("Глава вторая"), qsizetype(toCp1251(kBook).find(toCp1251(QStringLiteral("Глава вторая")))), 0}};
    return rig;
}

// What each chapter's overlay must play, from the text alone: the engine takes every run of
// non-blank characters as a word of kWordMs, so a word of the text is heard from its run's
// place in the chapter; a sentence from its first word to where the next one begins.
struct Clip {
    QString text;
    double begin, end;
};

std::vector<std::vector<Clip>> expectedClips(const QString& book, const std::vector<qsizetype>& starts,
                                             bool byWords) {
    std::vector<std::vector<Clip>> chapters;
    const QString shownBook = QString(book).remove(QLatin1Char('`'));
    const QList<QStringView> parts = [&] {
        QList<QStringView> out;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : shownBook.size();
            out << QStringView(shownBook).mid(starts[i], end - starts[i]);
        }
        return out;
    }();
    static const QRegularExpression word(QStringLiteral("[\\w]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    for (const QStringView part : parts) {
        std::vector<Clip> clips;
        int run = 0;  // the engine's words so far
        for (const QString& line : part.toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // Sentences end at ".", "!" or "?" and the line's end.
            static const QRegularExpression sentence(QStringLiteral("[^.!?]+[.!?]*"));
            for (auto s = sentence.globalMatch(line); s.hasNext();) {
                const QString text = s.next().captured().trimmed();
                if (text.isEmpty()) continue;
                const int first = run;
                QList<Clip> words;
                for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    const auto m = word.match(token);
                    if (m.hasMatch()) words << Clip{m.captured(), run * kWordMs / 1000.0, 0};
                    ++run;
                }
                for (qsizetype k = 0; k < words.size(); ++k)
                    words[k].end = k + 1 < words.size() ? words[k + 1].begin : run * kWordMs / 1000.0;
                if (byWords)
                    clips.insert(clips.end(), words.begin(), words.end());
                else
                    clips.push_back({text, first * kWordMs / 1000.0, run * kWordMs / 1000.0});
            }
        }
        chapters.push_back(clips);
    }
    return chapters;
}

QStringList entriesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                               QDir::Name);
}

struct BookCase {
    const char* name;
    bool byWords;
    bool chapters;
};

class RecordReadAlong : public ::testing::TestWithParam<BookCase> {};

TEST_P(RecordReadAlong, OneBookWhoseClipsAreTheWordsTimes) {
    const BookCase c = GetParam();
    QTemporaryDir dir;
    const auto rig = bookRig(dir.path(), c.byWords, c.chapters);
    rig->cut = true;  // fragments do not apply to a read-along book
    rig->run->recordToFile();
    EXPECT_TRUE(rig->log.contains(QStringLiteral("info:Запись завершена")));
    const QString path = dir.filePath(QStringLiteral("Книга.epub"));
    EXPECT_EQ(entriesIn(dir.path()), QStringList{QFileInfo(path).fileName()})
        << "only the book stays: no chapters' audio, project or playlist";

    const EpubCheck check = epubcheck(path);
    EXPECT_TRUE(check.passed) << check.report.toStdString();

    const QString shown = QString(kBook).remove(QLatin1Char('`'));
    const std::vector<qsizetype> starts =
        c.chapters ? std::vector<qsizetype>{0, shown.indexOf(QStringLiteral("Глава вторая"))}
                   : std::vector<qsizetype>{0};
    const auto expected = expectedClips(kBook, starts, c.byWords);
    ZipArchive zip(path);
    const XhtmlIds nav = xhtmlIds(zip.read(QStringLiteral("OEBPS/nav.xhtml")));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("chapter " + std::to_string(i + 1));
        const QString name = QStringLiteral("chapter%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(zip.contains(QStringLiteral("OEBPS/%1.mp3").arg(name)));
        const XhtmlIds ids = xhtmlIds(zip.read(QStringLiteral("OEBPS/%1.xhtml").arg(name)));
        const std::vector<SmilPar> pars = smilPars(zip.read(QStringLiteral("OEBPS/%1.smil").arg(name)));
        ASSERT_EQ(pars.size(), expected[i].size());
        for (std::size_t k = 0; k < pars.size(); ++k) {
            const qsizetype at = ids.ids.indexOf(pars[k].id);
            ASSERT_GE(at, 0) << pars[k].id.toStdString();
            EXPECT_EQ(ids.texts[at], expected[i][k].text) << k;
            EXPECT_NEAR(pars[k].begin, expected[i][k].begin, 0.0005) << k;
            EXPECT_NEAR(pars[k].end, expected[i][k].end, 0.0005) << k;
        }
    }
    // The table of contents names the book's chapters, or the book when it has none.
    const QString toc = nav.texts.value(nav.ids.indexOf(QStringLiteral("toc")));
    if (c.chapters) {
        EXPECT_TRUE(toc.contains(QStringLiteral("Глава первая"))) << toc.toStdString();
        EXPECT_TRUE(toc.contains(QStringLiteral("Глава вторая"))) << toc.toStdString();
    } else {
        EXPECT_EQ(toc.count(QStringLiteral("Зимнее утро")), 2) << toc.toStdString();  // heading, entry
    }
}

INSTANTIATE_TEST_SUITE_P(
    Books, RecordReadAlong,
    ::testing::Values(BookCase{"chapters by sentences", false, true},
                      BookCase{"chapters by words", true, true},
                      BookCase{"no chapters by words", true, false}),
    [](const auto& info) {
        return std::string(info.param.byWords ? "Words" : "Sentences") +
               (info.param.chapters ? "Chapters" : "OneDocument");
    });

// A Stop during the first chapter: that chapter is finished, the book holds it alone.
TEST(RecordReadAlongStop, TheBookHoldsTheChaptersRecorded) {
    QTemporaryDir dir;
    const auto rig = bookRig(dir.path(), false, true);
    rig->afterFile = [&](const QString&) { rig->run->stop(); };
    rig->run->recordToFile();
    const QString path = dir.filePath(QStringLiteral("Книга.epub"));
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(std::count_if(rig->log.begin(), rig->log.end(),
                            [](const QString& e) { return e.startsWith(QStringLiteral("file:")); }),
              1);
    ZipArchive zip(path);
    EXPECT_TRUE(zip.contains(QStringLiteral("OEBPS/chapter001.smil")));
    EXPECT_FALSE(zip.contains(QStringLiteral("OEBPS/chapter002.xhtml")));
    EXPECT_TRUE(epubcheck(path).passed);
}

// The disk fills up with the chapters' audio or the book: the error says so, and the folder
// keeps nothing of the recording.
TEST(RecordReadAlongFailure, FullDiskLeavesNothing) {
    QTemporaryDir dir;
    zv::test::TmpfsMount disk(dir.path(), QStringLiteral("size=48k"));
    ZV_NEED(disk.ok(), "cannot mount a small tmpfs here (needs root)");
    auto rig = std::make_unique<RunRig>(ScriptedEngine::Options{.wordMs = 500});
    std::string text;  // 40 s of 64 kbit/s audio: 320 KB
    for (int i = 0; i < 8; ++i) text += "a b c d e f g h i j\r\n";
    rig->setText(text);
    rig->source = dir.filePath(QStringLiteral("t.txt"));
    rig->speech->setFileFormat(kEpubIndex);
    rig->speech->setQuality(4);
    QString error;
    try {
        rig->run->recordToFile();
    } catch (const Error& e) {
        error = e.message();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("нет места на диске")) ||
                error.contains(QLatin1String("No space left on device")))
        << error.toStdString();
    EXPECT_EQ(entriesIn(dir.path()), QStringList{}) << "nothing half-written";
}

}  // namespace
