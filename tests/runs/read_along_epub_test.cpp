// The read-along book as readers take it: epubcheck passes on it, each overlay's clips are
// the times the words and sentences were given, each clip's text is there under its id, and a
// failed or cancelled writing leaves nothing.
#include "AudioFileWriter.h"
#include "BookStructure.h"
#include "Cp1251.h"
#include "Error.h"
#include "FileBytes.h"
#include "Needs.h"
#include "ReadAlongEpub.h"
#include "ReadAlongFiles.h"
#include "TextFile.h"
#include "Tmpfs.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// Every word and every sentence of signs alone takes this long, so times in a chapter are sums of
// it: the third word runs from 0.6 to 0.9.
constexpr double kWordSeconds = 0.3;

// Silent MP3 audio of the given length, as the recording makes it.
void writeMp3(const QString& path, double seconds) {
    AudioFileWriter writer(path, AudioFormat::Mp3, 4, 22050);
    // One sample per instant, so the count is seconds times the rate given to the writer: 30 s
    // makes 661500 samples. The two rates must stay equal, or the audio's length no longer matches
    // the chapter's duration.
    const std::vector<int16_t> silence(std::size_t(seconds * 22050), 0);
    writer.write(silence.data(), silence.size());
    writer.finish();
}

// A chapter whose words are heard one after another, kWordSeconds each, from the audio's
// start; a sentence without words ("…") takes as long as one.
ReadAlongChapter chapter(const QString& title, const std::vector<QStringList>& paragraphs,
                         const QString& audio) {
    ReadAlongChapter c{title, {}, audio, 0};
    double t = 0;
    for (const QStringList& sentences : paragraphs) {
        ReadAlongParagraph p;
        for (const QString& text : sentences) {
            // The end is provisional: it becomes known only after the words have moved t on.
            ReadAlongSentence s{text, t, t, {}};
            qsizetype at = 0;
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // Searching on from the end of the previous word gives a repeated word, or one
                // contained in an earlier word, its own place. In "Вот и всё." the offsets are 0,
                // 4 and 6; punctuation stays with its word, because the split is at spaces only.
                at = text.indexOf(word, at);
                // The sign gets no word entry but still uses up time, so in "…" followed by "Одно
                // слово." the first word begins at 0.3, not at 0.
                if (word != QStringLiteral("…"))
                    s.words.push_back({at, word.size(), t, t + kWordSeconds});
                at += word.size();
                t += kWordSeconds;
            }
            // The next sentence starts at this same t, so sentences follow each other without
            // gaps, across paragraphs too.
            s.end = t;
            p.sentences.push_back(s);
        }
        c.paragraphs.push_back(p);
    }
    // Without paragraphs t is still 0, so such a chapter has 0.5 s of audio, which its overlay
    // must cover whole.
    c.duration = t + 0.5;  // the audio goes on a little after the last word
    writeMp3(audio, c.duration);
    return c;
}

// The encoded bytes are kept, not the image, because the reopened book's cover is compared with
// them byte for byte.
QByteArray pngCover() {
    QImage image(16, 24, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The outer vector of a chapter holds its paragraphs, each a list of sentences. The name serves
// only to tell the cases apart in failure messages.
struct BookCase {
    const char* name;
    bool byWords;
    bool cover;
    std::vector<std::pair<QString, std::vector<QStringList>>> chapters;
};

// The cases are built at the first call, so they are ready whenever the suite's instantiation asks
// for their number. The first case is also used by index in the reopening test, which needs its
// cover and the title of each chapter repeated as the first paragraph.
const std::vector<BookCase>& bookCases() {
    static const std::vector<BookCase> cases = {
        {"chapters and a cover, by sentences", false, true,
         {{QStringLiteral("Глава первая"),
           {{QStringLiteral("Глава первая")},
            {QStringLiteral("Мороз и солнце."), QStringLiteral("День чудесный!")},
            {QStringLiteral("Ещё ты дремлешь, друг прелестный.")}}},
          {QStringLiteral("Глава вторая <и & последняя>"),
           {{QStringLiteral("Глава вторая <и & последняя>")},
            {QStringLiteral("Слова a<b, R&D и --> тоже текст.")}}}}},
        {"one chapter without a cover, by words", true, false,
         {{QStringLiteral("Книга"),
           {{QStringLiteral("Слова a<b, R&D и --> тоже текст."), QStringLiteral("Вот и всё.")},
            {QStringLiteral("Последний абзац.")}}}}},
        {"signs alone and a chapter without text, by words", true, false,
         {{QStringLiteral("Многоточие"), {{QStringLiteral("…"), QStringLiteral("Одно слово.")}}},
          {QStringLiteral("Пустая глава"), {}}}},
    };
    return cases;
}

// The parameter is an index into bookCases(). A plain TEST_F on this fixture has no parameter and
// must not call GetParam().
class ReadAlongEpubTest : public ::testing::TestWithParam<std::size_t> {
protected:
    ReadAlongBook makeBook(const BookCase& c) {
        ReadAlongBook book;
        book.title = QStringLiteral("Зимнее утро");
        book.authors = {QStringLiteral("Александр Пушкин")};
        book.identifier = QStringLiteral("urn:uuid:6c9e3c57-3f0e-4a5c-9a7e-1b2b5d0c4e11");
        book.modified = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), Qt::UTC);
        book.byWords = c.byWords;
        if (c.cover) {
            book.cover = pngCover();
            book.coverMime = QStringLiteral("image/png");
        }
        // The audio is numbered c1.mp3, c2.mp3 and so on, unlike the names expected inside the
        // book (chapter001.mp3), so a source name carried over would show.
        int n = 0;
        for (const auto& [title, paragraphs] : c.chapters)
            book.chapters.push_back(
                chapter(title, paragraphs, dir.filePath(QStringLiteral("c%1.mp3").arg(++n))));
        return book;
    }
    // Holds the chapters' audio as well as the book. The chapters keep only paths into it, so it
    // must outlive the writing.
    QTemporaryDir dir;
};

TEST_P(ReadAlongEpubTest, PassesEpubcheck) {
    const BookCase& c = bookCases()[GetParam()];
    const QString path = dir.filePath(QStringLiteral("book.epub"));
    ASSERT_TRUE(writeReadAlongEpub(path, makeBook(c)));
    const EpubCheck check = epubcheck(path);
    EXPECT_TRUE(check.passed) << c.name << "\n" << check.report.toStdString();
}

TEST_P(ReadAlongEpubTest, OverlayClipsAreTheGivenTimesOfTextThatIsThere) {
    const BookCase& c = bookCases()[GetParam()];
    const ReadAlongBook book = makeBook(c);
    const QString path = dir.filePath(QStringLiteral("book.epub"));
    ASSERT_TRUE(writeReadAlongEpub(path, book));
    ZipArchive zip(path);
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        const ReadAlongChapter& ch = book.chapters[i];
        SCOPED_TRACE(c.name + (" chapter " + std::to_string(i + 1)));
        // What the overlay must play: each word (by words) or sentence, with its times; a
        // sentence without words by itself; a chapter without text as its title, throughout.
        struct Expected {
            QString text;
            double begin, end;
        };
        // Filled in reading order, since the clips are compared with it one by one.
        std::vector<Expected> expected;
        for (const ReadAlongParagraph& p : ch.paragraphs)
            for (const ReadAlongSentence& s : p.sentences) {
                // A sentence without words is expected whole even by words: "…" plays from 0 to
                // 0.3, then "Одно" from 0.3 to 0.6.
                if (c.byWords && !s.words.empty())
                    for (const ReadAlongWord& w : s.words)
                        expected.push_back({s.text.mid(w.offset, w.length), w.begin, w.end});
                else
                    expected.push_back({s.text, s.begin, s.end});
            }
        if (expected.empty()) expected.push_back({ch.title, 0, ch.duration});

        const QString name = QStringLiteral("chapter%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const XhtmlIds ids = xhtmlIds(zip.read(QStringLiteral("OEBPS/%1.xhtml").arg(name)));
        ASSERT_TRUE(ids.wellFormed);
        // The set drops duplicates, so equal sizes mean that no id occurs twice; otherwise a
        // clip's target would be ambiguous.
        EXPECT_EQ(ids.ids.size(), QSet<QString>(ids.ids.begin(), ids.ids.end()).size());
        const std::vector<SmilPar> pars = smilPars(zip.read(QStringLiteral("OEBPS/%1.smil").arg(name)));
        // Fatal, because the loop indexes both lists with the same k.
        ASSERT_EQ(pars.size(), expected.size());
        for (std::size_t k = 0; k < pars.size(); ++k) {
            EXPECT_EQ(pars[k].document, name + QStringLiteral(".xhtml"));
            EXPECT_EQ(pars[k].audio, name + QStringLiteral(".mp3"));
            // The ids and texts run in parallel, so an id's place gives its text. A missing id
            // gives -1, which must stop the test before it is used as an index.
            const qsizetype at = ids.ids.indexOf(pars[k].id);
            ASSERT_GE(at, 0) << pars[k].id.toStdString();
            EXPECT_EQ(ids.texts[at], expected[k].text) << k;
            // Half a millisecond is allowed, as clock values are rounded to three decimals.
            EXPECT_NEAR(pars[k].begin, expected[k].begin, 0.0005) << k;
            EXPECT_NEAR(pars[k].end, expected[k].end, 0.0005) << k;
        }
    }
}

// The program opens the book it made as any EPUB: the chapters keep their titles and
// places, the text its sentences, and the book its title, author and cover.
TEST_F(ReadAlongEpubTest, OpenedAgainItKeepsItsChaptersAndMetadata) {
    const BookCase& c = bookCases()[0];
    const ReadAlongBook book = makeBook(c);
    const QString path = dir.filePath(QStringLiteral("book.epub"));
    ASSERT_TRUE(writeReadAlongEpub(path, book));
    LoadReport report;
    const std::string raw = LoadTextFile(path, {}, &report);
    SilentOverlay overlay;
    BookInfo info = report.book;
    // The chapter positions checked below index the text returned here, not raw.
    const std::string text = formatBook(overlay, raw, info);
    EXPECT_EQ(info.title, book.title);
    EXPECT_EQ(info.authors, book.authors);
    EXPECT_EQ(info.cover, book.cover);
    ASSERT_EQ(info.chapters.size(), book.chapters.size());
    // Cp1251 has one byte per character, so the title's length in characters is also its length in
    // text: 12 for "Глава первая".
    for (std::size_t i = 0; i < info.chapters.size(); ++i) {
        EXPECT_EQ(info.chapters[i].title, book.chapters[i].title) << i;
        // Each chapter begins at its heading, the first paragraph of its document.
        EXPECT_EQ(fromCp1251(text.substr(size_t(info.chapters[i].position),
                                         size_t(book.chapters[i].title.size()))),
                  book.chapters[i].title)
            << i;
    }
    // Each sentence must be found unbroken; a line break or changed sign inside it would fail the
    // search.
    for (const ReadAlongChapter& ch : book.chapters)
        for (const ReadAlongParagraph& p : ch.paragraphs)
            for (const ReadAlongSentence& s : p.sentences)
                EXPECT_NE(text.find(toCp1251(s.text)), std::string::npos) << s.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Books, ReadAlongEpubTest,
                         ::testing::Range<std::size_t>(0, bookCases().size()));

// Times round to the nearest millisecond and the carry goes up through the fields: 59.9996 becomes
// a full minute. A negative time becomes zero.
TEST(ReadAlongEpubClock, ClockValues) {
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0:00:00.000"},      {1.2344, "0:00:01.234"}, {1.2346, "0:00:01.235"},
        {59.9996, "0:01:00.000"}, {3723.5, "1:02:03.500"}, {-1, "0:00:00.000"},
    };
    for (const auto& [seconds, clock] : cases) EXPECT_EQ(smilClock(seconds), QLatin1String(clock)) << seconds;
}

// The disk fills up while the audio is copied in: the error says so, as a recording's does,
// and the name keeps the book that was there.
TEST(ReadAlongEpubFailure, FullDiskLeavesTheOldBookAndNothingElse) {
    // The audio lies outside the small disk, so only writing the book can fill it.
    QTemporaryDir media, dir;
    // Declared after dir and so destroyed before it, while the mount point still exists.
    zv::test::TmpfsMount disk(dir.path(), QStringLiteral("size=64k"));
    ZV_NEED(disk.ok(), "cannot mount a small tmpfs here (needs root)");
    const QString path = dir.filePath(QStringLiteral("book.epub"));
    writeBytes(path, "the book before");
    ReadAlongBook book;
    book.title = QStringLiteral("Книга");
    book.chapters.push_back(chapter(QStringLiteral("Глава"), {{QStringLiteral("Слово.")}},
                                    media.filePath(QStringLiteral("c.mp3"))));
    // Overwrites the 0.8 s file that chapter() made under the same path.
    writeMp3(book.chapters[0].audioPath, 30);  // 240 KB: more than the disk holds
    // Stays empty if nothing is thrown, and then the checks of its text fail.
    QString error;
    try {
        writeReadAlongEpub(path, book);
    } catch (const Error& e) {
        error = e.message();
    }
    // The system's message may come translated or in English, depending on the locale.
    EXPECT_TRUE(error.contains(QStringLiteral("нет места на диске")) ||
                error.contains(QLatin1String("No space left on device")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(readBytes(path), "the book before");
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.epub")});
}

TEST(ReadAlongEpubFailure, CancelledLeavesNothing) {
    QTemporaryDir dir;
    ReadAlongBook book;
    book.chapters.push_back(chapter(QStringLiteral("Глава"), {{QStringLiteral("Слово.")}},
                                    dir.filePath(QStringLiteral("c.mp3"))));
    const QString path = dir.filePath(QStringLiteral("book.epub"));
    int asked = 0;
    // The callback answers true from its first call, so the writing is cancelled as soon as it
    // asks. Cancelling is reported by the result false, not by an exception.
    EXPECT_FALSE(writeReadAlongEpub(path, book, [&] { return ++asked > 0; }));
    // Shows that the false came after the callback was consulted.
    EXPECT_GT(asked, 0);
    // The chapter's source audio was there before and must survive.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("c.mp3")});
}

}  // namespace
