// With fragments by chapters, a fragment never holds text before a chapter start and the
// chapter itself: the cut falls on the CR that ends the line before it.
#include "BookTags.h"
#include "Chunking.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Lines of 9 characters and CR LF: line k starts at the 0-based offset 11 * k.
const std::string kText = "aaaaaaaaa\r\nbbbbbbbbb\r\nccccccccc\r\nddddddddd\r\neeeeeeeee\r\n";

TEST(ChunkingByChapters, TheCutFallsAlsoAtEveryChapterStart) {
    const std::int32_t length = std::int32_t(kText.size());
    struct Case {
        std::int32_t start, step;
        std::vector<qsizetype> chapters;
        std::int32_t end;
    } cases[] = {
        {0, 30, {}, 32},           // no chapters: the usual cut, the CR after 0 + 30
        {0, 30, {22}, 21},         // a chapter at line 2: the chunk ends at line 1's CR
        {0, 30, {0, 22}, 21},      // a chapter at the very start is where the chunk begins
        {22, 10, {22}, 32},        // a chunk that begins with its chapter runs on
        {22, 30, {22, 44}, 43},    // ... to the next chapter's line
        {0, 5, {33}, 10},          // a cut before the chapter falls as ever
        {33, 100, {44}, 43},       // past the text's end, still before the chapter
        {44, 100, {44}, length},   // the last chapter to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.step);
        const std::int32_t end = zv::nextChunkEnd(kText, c.start, c.step, length, c.chapters);
        EXPECT_EQ(end, c.end);
        // Without chapters the cut is the plain one.
        if (c.chapters.empty()) {
            EXPECT_EQ(end, zv::nextChunkEnd(kText, c.start, c.step, length));
        }
    }
}

// A recording's chapters cover the whole book: what comes before the first of the book's
// chapters (its title, a dedication) is a chapter at 0 named after the book.
TEST(RecordingChapters, WhatComesBeforeTheFirstChapterIsTheBooks) {
    const auto titles = [](const std::vector<zv::BookChapter>& chapters) {
        QStringList out;
        for (const zv::BookChapter& c : chapters)
            out << QStringLiteral("%1@%2").arg(c.title).arg(c.position);
        return out.join(QLatin1Char(' ')).toStdString();
    };
    struct Case {
        const char* bookTitle;
        std::vector<zv::BookChapter> chapters;
        const char* expected;
    } cases[] = {
        {"Title", {}, "Title@0"},                              // none: the book is one
        {"", {}, "file@0"},                                    // ... named by its file
        {"Title", {{"One", 0}, {"Two", 22}}, "One@0 Two@22"},  // the first at the start
        {"Title", {{"One", 11}}, "Title@0 One@11"},            // a line before it
        {"", {{"One", 11}}, "file@0 One@11"},
    };
    for (const Case& c : cases) {
        zv::BookInfo book;
        book.title = QString::fromLatin1(c.bookTitle);
        book.chapters = c.chapters;
        EXPECT_EQ(titles(zv::recordingChapters(book, QStringLiteral("file"), kText)), c.expected);
    }
    // Only line ends and blanks before the first chapter: nothing is there to hear.
    zv::BookInfo blank;
    blank.title = QStringLiteral("Title");
    blank.chapters = {{QStringLiteral("One"), 4}};
    EXPECT_EQ(titles(zv::recordingChapters(blank, QStringLiteral("file"), " \r\n\xA0" "aaa")), "One@4");
}

// A chunk of reading aloud or a fragment ends at a line's end only, so never inside "т. е.",
// "в 1812 г. Наполеон" or an initial, whatever the step.
TEST(Chunking, AChunkEndsAtALineEndNeverInsideASentence) {
    // Windows-1251: "Река, т. е. Волга.", "В 1812 г. Наполеон.", "А. С. Пушкин и т. д."
    const std::string text =
        "\xd0\xe5\xea\xe0, \xf2. \xe5. \xc2\xee\xeb\xe3\xe0.\r\n"
        "\xc2 1812 \xe3. \xcd\xe0\xef\xee\xeb\xe5\xee\xed.\r\n"
        "\xc0. \xd1. \xcf\xf3\xf8\xea\xe8\xed \xe8 \xf2. \xe4.";
    const std::int32_t length = std::int32_t(text.size());
    for (std::int32_t start = 0; start < length; start += 7) {
        for (std::int32_t step = 1; step <= length; ++step) {
            const std::int32_t end = zv::nextChunkEnd(text, start, step, length);
            SCOPED_TRACE(testing::Message() << start << "+" << step << " -> " << end);
            EXPECT_TRUE(end == length || text[size_t(end - 1)] == '\r');
        }
    }
}
}  // namespace
