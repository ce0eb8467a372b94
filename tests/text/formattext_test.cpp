/*
 * Checks FormatText from three sides: fixed inputs with their expected bytes, generated texts
 * compared with a slow reference that works one step at a time, and the calls made to the progress
 * overlay. Texts are Windows-1251, so one byte is one character throughout. Tests that look only
 * at the text use the format helper; the others keep their own RecordingOverlay and read its two
 * lists after the call. The generators start from fixed seeds, so a failing text comes up again on
 * the next run.
 */
#include "FormatText.h"

#include <gtest/gtest.h>
#include <vector>

using namespace zv;

namespace {
// Records what FormatText does to the overlay, in order.
struct RecordingOverlay : ProgressOverlay {
    std::vector<std::string> calls;
    std::vector<int> progress;
    void setCaption(const QString& c) override { calls.push_back("caption:" + c.toStdString()); }
    void setVisible(bool v) override { calls.push_back(v ? "show" : "hide"); }
    void setProgress(int p) override {
        progress.push_back(p);
        // Neighbouring reports fold into one entry: 0, 0, 50 in a row add a single "progress", so
        // the number of pieces does not change the recorded order.
        if (calls.empty() || calls.back() != "progress") calls.push_back("progress");
    }
    void processPendingMessages() override { calls.push_back("process"); }
};

std::string format(std::string_view source) {
    RecordingOverlay overlay;
    return FormatText(overlay, source);
}
}  // namespace

TEST(FormatText, Cases) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    // Some literals are split because a hex escape swallows the hex digits after it: "\x96c" would
    // be one escape, too large for a char.
    const Case cases[] = {
        {"empty", "", ""},
        {"exactly CR LF", "\r\n", ""},
        {"two lines", "ab\r\ncd\r\n", "ab\r\ncd\r\n"},
        {"blank lines go", "ab\r\n\r\n  \t \r\n\r\ncd\r\n", "ab\r\ncd\r\n"},
        {"one-character lines go, two stay", "1\r\n - \r\nab\r\nxy\r\n", "ab\r\nxy\r\n"},
        {"trim and merge blanks", " \t a \t\x01 b\t \r\n", "a b\r\n"},
        {"no-break spaces at the start and in runs stay", "\xA0\xA0x\xA0\xA0\xA0y\r\n",
         "  x   y\r\n"},
        {"two no-break spaces make a kept line", "\xA0\xA0\r\n", "  \r\n"},
        {"no-break space beside blanks is not merged", " \xA0 a \xA0 \r\n", "  a  \r\n"},
        {"dashes",
         "a-b\x96"
         "c\x97"
         "d\xAD"
         "e\r\n",
         "a-b-c-d-e\r\n"},
        {"soft hyphen inside a word", "\xEA\xED\xE8\xAD\xE3\xE0\r\n", "\xEA\xED\xE8-\xE3\xE0\r\n"},
        {"double quotes",
         "\x84"
         "a\x93"
         "b\x94"
         "c\xAB"
         "d\xBB\r\n",
         "\"a\"b\"c\"d\"\r\n"},
        {"single quotes and ellipsis stay",
         "\x91"
         "a\x92\x85\r\n",
         "\x91"
         "a\x92\x85\r\n"},
        {"letters untouched", "\xC0\xFF\xB8\xA8\x98\r\n", "\xC0\xFF\xB8\xA8\x98\r\n"},
        {"a lone dash after translation goes", "\x97\r\n\xAB\xBB\r\n", "\"\"\r\n"},
        {"source without a final line end", "ab\r\ncd", "ab\r\ncd\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(format(c.in), c.out);
    }
}

TEST(FormatText, ResultHasOnlyCrLfLineEndsAndNoEmptyLine) {
    std::string source;
    // 7 and 5 share no factor, so the first 35 lines already pair each indent of 0 to 6 with each
    // length of 0 to 4. Lengths 0 and 1 must vanish from the result.
    for (int i = 0; i < 200; ++i)
        source += std::string(i % 7, ' ') + std::string(i % 5, 'x') + "\r\n";
    const std::string out = format(source);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    EXPECT_EQ(out.find("\r\n\r\n"), std::string::npos);
    // An empty first line has no line end before it, so the search above would miss it.
    EXPECT_NE(out.substr(0, 2), "\r\n");
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n') {
            ASSERT_TRUE(i > 0 && out[i - 1] == '\r') << i;
        }
    }
}

namespace {
// The steps as written, one string operation after another, to check the one-pass
// version against.
std::string referenceFormat(const std::string& source) {
    // The unsigned parameter matters: as a signed char the no-break space 0xA0 would be -96 and
    // count as blank.
    auto blank = [](unsigned char b) { return b <= 32; };
    std::string result;
    const size_t L = source.size();
    // p and c are positions counted from 1. For "ab\r\ncd\r\n" the pieces are 1 to 3 and 4 to 7;
    // at p = 8 only the last LF is left and the loop ends, as it needs at least three bytes from p
    // on.
    size_t p = 1;
    while (p + 1 < L) {
        // A source without a CR left ends its last piece at its last byte.
        const size_t cr = source.find('\r', p - 1);
        const size_t c = cr == std::string::npos ? L : cr + 1;
        // The piece keeps its CR and, after a CR LF, starts with that LF; both are at most 32, so
        // the trimming below removes them.
        std::string piece = source.substr(p - 1, c - p + 1);
        p = c + 1;
        std::string compressed;
        size_t i = 0;
        while (i < piece.size() && blank(piece[i])) ++i;
        size_t e = piece.size();
        while (e > i && blank(piece[e - 1])) --e;
        for (; i < e; ++i) {
            if (blank(piece[i])) {
                // i starts on a byte that is not blank, so i - 1 is in range here. Only the first
                // blank of a run adds a space.
                if (!blank(piece[i - 1])) compressed += ' ';
            } else {
                compressed += piece[i];
            }
        }
        // Translation must follow trimming and merging, or a no-break space would be lost as a
        // blank. Thus " \xA0 a" ends up with two spaces before the a.
        for (char& ch : compressed) {
            const unsigned char b = ch;
            if (b == 0xA0) ch = ' ';
            if (b == 0x96 || b == 0x97 || b == 0xAD) ch = '-';
            if (b == 0x84 || b == 0x93 || b == 0x94 || b == 0xAB || b == 0xBB) ch = '"';
        }
        // Each translation is one byte for one byte, so this measures the trimmed line: a lone
        // 0x97 becomes "-" and is dropped, two quotes stay.
        if (compressed.size() >= 2) result += compressed + "\r\n";
    }
    return result;
}
}  // namespace

TEST(FormatText, AgreesWithTheStepsOnRandomTexts) {
    const char alphabet[] = {'a',    'b',    ' ',    '\t',   '\x01', ' ',    '\xA0',
                             '\x96', '\x97', '\xAD', '\x84', '\x93', '\x94', '\xAB',
                             '\xBB', '\x85', '\x91', '\xE0', '\n'};
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 2000; ++round) {
        std::string source;
        const int lines = static_cast<int>(next() % 6);
        for (int l = 0; l < lines; ++l) {
            const int n = static_cast<int>(next() % 7);
            for (int k = 0; k < n; ++k) source += alphabet[next() % sizeof alphabet];
            source += "\r\n";  // a LoadTextFile result: every line ends with CR LF
        }
        SCOPED_TRACE(testing::PrintToString(source));
        ASSERT_EQ(format(source), referenceFormat(source));
    }
}

// FormatText is safe for any bytes, not only for a LoadTextFile result: lone CRs (each
// ends a piece and gains an LF, so the result outgrows the source), lone LFs, and no
// final line end.
TEST(FormatText, AnyLineEndsAgreeWithTheSteps) {
    std::string loneCrs;
    for (int i = 0; i < 100; ++i) loneCrs += "ab\r";
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "ab\r\n";
    EXPECT_EQ(format(loneCrs), expected);

    const char alphabet[] = {'a', 'b', ' ', '\xA0', '\x97', '\r', '\r', '\n', '\n'};
    unsigned seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 3000; ++round) {
        std::string source;
        const int n = static_cast<int>(next() % 40);
        for (int k = 0; k < n; ++k) source += alphabet[next() % sizeof alphabet];
        SCOPED_TRACE(testing::PrintToString(source));
        ASSERT_EQ(format(source), referenceFormat(source));
    }
}

TEST(FormatText, OverlayStepsInOrder) {
    // An empty source must go through the same steps, so the overlay is hidden again there too.
    for (std::string source : {std::string(), std::string("ab\r\ncd\r\n")}) {
        RecordingOverlay overlay;
        FormatText(overlay, source);
        const std::vector<std::string> expected = {
            "caption:Подождите, идет форматирование текста...",
            "show",
            "progress",
            "process",
            "progress",
            "hide"};
        EXPECT_EQ(overlay.calls, expected);
        EXPECT_EQ(overlay.progress.front(), 0);
        EXPECT_EQ(overlay.progress.back(), 100);
    }
}

TEST(FormatText, ProgressForEachPieceRoundsHalfToEven) {
    // 1000 characters whose second piece is cut from position 505: 50.5 goes to the even 50.
    const std::string source = std::string(503, 'a') + "\r\n" + std::string(493, 'b') + "\r\n";
    ASSERT_EQ(source.size(), 1000u);
    RecordingOverlay overlay;
    EXPECT_EQ(FormatText(overlay, source), source);
    // One report at the start, one for each piece at positions 1 (0.1 goes to 0) and 505, and one
    // at the end. The LF after the last CR is no piece and adds none.
    EXPECT_EQ(overlay.progress, (std::vector<int>{0, 0, 50, 100}));
}

TEST(FormatText, ProgressPercentRounding) {
    EXPECT_EQ(progressPercent(1, 1000), 0);
    EXPECT_EQ(progressPercent(505, 1000), 50);  // 50.5 goes to the even 50
    EXPECT_EQ(progressPercent(515, 1000), 52);  // 51.5 goes to the even 52
    EXPECT_EQ(progressPercent(506, 1000), 51);
    EXPECT_EQ(progressPercent(5, 1000), 0);   // 0.5 goes to 0
    EXPECT_EQ(progressPercent(15, 1000), 2);  // 1.5 goes to 2
    EXPECT_EQ(progressPercent(1, 3), 33);
    EXPECT_EQ(progressPercent(2, 3), 67);
    // 4000000000 times 100 does not fit in 32 bits, so a product worked out in that width would
    // fail here. The exact value is just under 100 and rounds up to it.
    EXPECT_EQ(progressPercent(4000000000ull, 4000000001ull), 100);
}
