// A book's structure read beside its text: the chapters must point at their titles in the
// text as the window holds it, after formatting; the metadata and cover come with it.
#include "BookStructure.h"
#include "Cp1251.h"
#include "FileBytes.h"
#include "Needs.h"
#include "TextFile.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;

namespace {
// Writes small books to a temporary folder, or has LibreOffice make one, then loads them and
// checks the chapters, metadata and cover found beside the text. load() takes a book's whole path:
// LoadTextFile yields the raw text and a report, then formatBook turns the raw text into the
// displayed one and moves the chapter positions in the same BookInfo along with it.
// expectAtTitles() looks each position up in the formatted text, so one still counted in the raw
// text would show. Two tests need no file and call headingChapters directly on Windows-1251 bytes.
struct Loaded {
    std::string text;  // as the window holds it
    BookInfo book;
    QStringList notes;
};

Loaded load(const QString& path) {
    LoadReport report;
    const std::string raw = LoadTextFile(path, {}, &report);
    // The book is copied out of the report with its positions still counted in the raw text;
    // formatBook then corrects this copy, so text and book belong together only after that call.
    Loaded out{{}, report.book, report.notes};
    SilentOverlay overlay;
    out.text = formatBook(overlay, raw, out.book);
    return out;
}

// The formatted text's line at a chapter's position begins with the chapter's title.
void expectAtTitles(const Loaded& l) {
    for (const BookChapter& c : l.book.chapters) {
        SCOPED_TRACE(c.title.toStdString());
        // A fatal assertion leaves only this helper, not the test that called it, but it does so
        // before the code below could index past the end.
        ASSERT_LT(c.position, qsizetype(l.text.size()));
        ASSERT_TRUE(c.position == 0 || l.text[size_t(c.position - 1)] == '\n');
        // Lines end in CR LF here, so the line runs up to the next CR; a last line without one is
        // taken whole, as substr cuts an oversized count to what is left.
        const std::string line = l.text.substr(size_t(c.position), l.text.find('\r', size_t(c.position)) - size_t(c.position));
        // Either string may be the longer one. A title of two paragraphs is one string in the book
        // but two lines in the text: "Часть 1 Салон Шерер" begins with the line "Часть 1".
        EXPECT_TRUE(c.title.startsWith(fromCp1251(line)) || fromCp1251(line).startsWith(c.title))
            << fromCp1251(line).toStdString();
    }
}

// PNG's eight signature bytes, then filler: enough for the loader to keep it as a cover, though it
// holds no picture data. The zero byte that ends the literal is cut off by sizeof kPng - 1 where
// the array is used.
const char kPng[] = "\x89PNG\r\n\x1A\nrest-of-picture";

std::string fb2(const QByteArray& cover, const std::string& binariesBefore = {}) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
               "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
               "<genre>prose_classic</genre><author><first-name>Лев</first-name>"
               "<middle-name>Николаевич</middle-name><last-name>Толстой</last-name></author>"
               "<book-title>Война и мир</book-title><annotation><p>Роман.</p></annotation>"
               "<date value=\"1869-01-01\">1869</date>"
               "<coverpage><image l:href=\"#cover.png\"/></coverpage></title-info></description>"
               "<body><title><p>Война и мир</p></title>"
               "<section><title><p>Том первый</p></title>"
               "<section><title><p>Часть 1</p><p>  Салон   Шерер</p></title><p>Eh bien, mon prince.</p>"
               "<p>Так говорила Анна Павловна.</p></section>"
               "<section><title><p>Часть 2</p></title><p>В октябре 1805 года.</p></section>"
               "</section><section><p>Без заглавия.</p>"
               "<section><title><p>Эпилог</p></title><p>Прошло семь лет.</p></section></section>"
               "</body><body name=\"notes\"><section><title><p>1</p></title><p>Ну, князь.</p></section></body>") +
           binariesBefore + "<binary id=\"cover.png\" content-type=\"image/png\">" +
           cover.toBase64().toStdString() + "</binary></FictionBook>";
}

TEST(BookStructure, Fb2NestedSectionsTitleInfoAndCover) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.fb2");
    zv::test::writeBytes(path, fb2(QByteArray(kPng, sizeof kPng - 1)));
    const Loaded l = load(path);
    EXPECT_EQ(l.book.title, QString::fromUtf8("Война и мир"));
    // The three parts of the name are joined in the order first, middle, last, with single spaces.
    EXPECT_EQ(l.book.authors, QStringList{QString::fromUtf8("Лев Николаевич Толстой")});
    EXPECT_EQ(l.book.genre, "prose_classic");
    EXPECT_EQ(l.book.year, 1869);
    EXPECT_EQ(l.book.annotation, QString::fromUtf8("Роман."));
    EXPECT_EQ(l.book.cover, QByteArray(kPng, sizeof kPng - 1));
    EXPECT_EQ(l.book.coverMime, "image/png");
    EXPECT_TRUE(l.notes.isEmpty());
    struct Want {
        const char* title;
        int level;
    };
    // The notes' section is no chapter; an untitled section makes none, and its titled
    // section inside stays at the level of its titled ancestors.
    const Want want[] = {{"Том первый", 0}, {"Часть 1 Салон Шерер", 1}, {"Часть 2", 1}, {"Эпилог", 0}};
    // Fatal, since the loop below indexes the chapters by want's size. Four also means that the
    // body's own title, "Война и мир", made no chapter.
    ASSERT_EQ(l.book.chapters.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(l.book.chapters[i].title, QString::fromUtf8(want[i].title));
        EXPECT_EQ(l.book.chapters[i].level, want[i].level);
    }
    expectAtTitles(l);
}

TEST(BookStructure, ACoverThatIsNoImageIsSkippedWithANote) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.fb2");
    // These bytes do not begin with PNG's signature although the binary is declared image/png, so
    // the declared type alone must not get them accepted.
    zv::test::writeBytes(path, fb2("GIF89a-not-a-cover"));
    const Loaded l = load(path);
    EXPECT_TRUE(l.book.cover.isEmpty());
    ASSERT_EQ(l.notes.size(), 1);
    EXPECT_TRUE(l.notes[0].startsWith(QString::fromUtf8("Обложка пропущена")));
    EXPECT_EQ(l.book.chapters.size(), 4u);  // the rest of the book is read as ever
}

// A cover over the limit is skipped with a note (without being decoded); one at the limit
// is kept, and so is a cover after a picture too large to be one.
TEST(BookStructure, ACoverOverTheLimitIsSkippedAndTheRestRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.fb2");
    const auto png = [](qsizetype size) {
        QByteArray bytes(kPng, sizeof kPng - 1);
        bytes.resize(size, 'x');
        return bytes;
    };
    const std::string big = "<binary id=\"big.png\" content-type=\"image/png\">\n" +
                            png(kMaxCoverBytes + 1).toBase64(QByteArray::Base64Encoding).toStdString() +
                            "\n</binary>";
    struct Case {
        const char* name;
        QByteArray cover;
        std::string before;
        bool kept;
    } cases[] = {
        {"at the limit", png(kMaxCoverBytes), {}, true},
        {"over it", png(kMaxCoverBytes + 1), {}, false},
        {"after a large picture", png(100), big, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zv::test::writeBytes(path, fb2(c.cover, c.before));
        const Loaded l = load(path);
        EXPECT_EQ(l.book.cover.size(), c.kept ? c.cover.size() : 0);
        EXPECT_EQ(l.notes, c.kept ? QStringList() : QStringList{coverTooLarge()});
        EXPECT_EQ(l.book.title, QString::fromUtf8("Война и мир"));
        EXPECT_EQ(l.book.chapters.size(), 4u);
    }
}

TEST(BookStructure, PlainTextHeadingLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.txt");
    // Headings among lines that only look like them: a word that merely begins so, a
    // sentence that begins with "Часть", a long number.
    zv::test::writeBytes(path, cp1251("Предисловие\r\nКнига о главном.\r\n\r\n   Глава 1.  Начало\r\n"
                                      "Главарь шайки молчал.\r\nЧасть денег он отдал.\r\n"
                                      "XIV\r\n123456\r\nДалее текст.\r\nГЛАВА ВТОРАЯ\r\nКонец.\r\n"
                                      "Эпилог\r\nВсё.\r\n"));
    const Loaded l = load(path);
    QStringList titles;
    for (const BookChapter& c : l.book.chapters) titles << c.title;
    // The indent before "Глава 1." is gone from the title and the two spaces after it have become
    // one. Comparing whole lists also catches a false heading or a wrong order.
    EXPECT_EQ(titles, (QStringList{QString::fromUtf8("Предисловие"), QString::fromUtf8("Глава 1. Начало"),
                                   "XIV", QString::fromUtf8("ГЛАВА ВТОРАЯ"), QString::fromUtf8("Эпилог")}));
    expectAtTitles(l);
    // Plain text carries no metadata, and the first heading is not taken for the book's title.
    EXPECT_TRUE(l.book.title.isEmpty());
}

TEST(BookStructure, EveryKindOfHeadingIsFound) {
    // One heading of each kind and case, each between lines that begin with the same
    // letter but are no headings.
    const char* const headings[] = {"Глава 7",      "ГЛАВА ПЕРВАЯ", "глава",   "Часть 2",
                                    "часть третья", "Книга IV",     "книга",   "Пролог",
                                    "пролог: ночь", "Эпилог",       "эпилог.", "Предисловие автора",
                                    "предисловие",  "Послесловие",  "12",      "7.",
                                    "MCMXC",        "XIV.",         "IV",      "CD"};
    std::string raw;
    QStringList expected;
    for (const char* h : headings) {
        raw += cp1251("Главарь шайки молчал.\r\n");
        // Two spaces before and one after: the heading must be recognised despite them, and the
        // title must come without them.
        raw += "  " + cp1251(h) + " \r\n";
        expected << QString::fromUtf8(h);
        raw += cp1251("часть денег. Эпилог жизни, пролог смерти был долгим и скучным.\r\n1234567\r\n");
    }
    QStringList found;
    for (const BookChapter& c : headingChapters(raw)) {
        found << c.title;
        // In the raw text a position marks the start of the line, so 2 steps over the indent. The
        // title's length serves as a byte count because Windows-1251 has one byte for each of
        // these characters.
        EXPECT_EQ(fromCp1251(std::string_view(raw).substr(std::size_t(c.position) + 2,
                                                          std::size_t(c.title.size()))),
                  c.title);
    }
    EXPECT_EQ(found, expected);
}

TEST(BookStructure, LineEndsAndDroppedLinesKeepPositionsOnTheirLines) {
    // A lone CR, blank runs and a one-character line all change the text's length before
    // a heading; its place must follow.
    SilentOverlay overlay;
    BookInfo book;
    // In these bytes "Глава 3" starts at 28 and "Эпилог" at 44; every change formatting makes to
    // the lines before them must shift those numbers by the same amount.
    const std::string raw = cp1251("x\r\n \t начало  текста\rещё\r\n\r\nГлава 3\r\nтекст\r\nЭпилог\r\n");
    book.chapters = headingChapters(raw);
    ASSERT_EQ(book.chapters.size(), 2u);
    const std::string text = formatBook(overlay, raw, book);
    // Checked again because formatBook works on this same book: it must move the chapters without
    // losing or adding one, and they are indexed below.
    ASSERT_EQ(book.chapters.size(), 2u);
    EXPECT_EQ(text.substr(size_t(book.chapters[0].position), 7), cp1251("Глава 3"));
    EXPECT_EQ(text.substr(size_t(book.chapters[1].position), 6), cp1251("Эпилог"));
}

TEST(BookStructure, LibreOfficeEpubHeadingsPointAtTheirTitles) {
    ZV_NEED(!QStandardPaths::findExecutable("soffice").isEmpty(), "no soffice");
    QTemporaryDir dir, profile, out;
    const QString html = dir.filePath("source.html");
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><head><meta charset=\"utf-8\"><title>Книга</title></head><body>"
            "<h1>Глава первая</h1><p>Мороз и солнце; день чудесный!</p>"
            "<h2>Утро</h2><p>Ещё ты дремлешь, друг прелестный.</p>"
            "<h1>Глава вторая</h1><p>Вечор, ты помнишь, вьюга злилась.</p></body></html>");
    f.close();
    QProcess p;
    p.start("soffice", {"-env:UserInstallation=file://" + profile.path(), "--headless",
                        "--infilter=HTML (StarWriter)", "--convert-to", "epub", "--outdir",
                        out.path(), html});
    ASSERT_TRUE(p.waitForFinished(120000));
    const Loaded l = load(out.filePath("source.epub"));
    QStringList titles;
    for (const BookChapter& c : l.book.chapters) titles << c.title;
    // LibreOffice's navigation document lists the top headings, one per content document.
    EXPECT_EQ(titles, (QStringList{QString::fromUtf8("Глава первая"), QString::fromUtf8("Глава вторая")}));
    expectAtTitles(l);
}

}  // namespace
