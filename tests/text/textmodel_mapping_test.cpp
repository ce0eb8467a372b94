#include "Cp1251.h"
#include "TextModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace zv;
using namespace std::string_literals;

namespace {

constexpr char16_t kBreak = 0x2029;

constexpr char16_t kSoft = 0x2028;  // marks a soft break in the reference's own copy

// What the widget shows, and where each widget position starts in the bytes, worked out
// the slow way: one scan from the start along `marked`, the widget text with each soft
// break written as U+2028. A soft break takes no byte; a break takes a CR LF pair or a
// lone CR or LF; every other character takes one byte, which must be its own.
struct Reference {
    QString shown;
    std::vector<int> byteOfWidget;  // one entry per widget position, plus the end
    std::vector<int> widgetOfByte;  // one entry per byte offset, plus the end
};

Reference reference(const std::string& bytes, const QString& marked) {
    Reference r;
    std::size_t i = 0;
    for (QChar c : marked) {
        const int w = static_cast<int>(r.shown.size());
        r.byteOfWidget.push_back(static_cast<int>(i));
        if (c.unicode() == kSoft) {
            r.shown += QChar(kBreak);
            continue;
        }
        EXPECT_LT(i, bytes.size());
        if (i >= bytes.size()) return r;
        r.widgetOfByte.push_back(w);
        if (c.unicode() == kBreak) {
            EXPECT_TRUE(bytes[i] == '\r' || bytes[i] == '\n') << "byte " << i;
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                r.widgetOfByte.push_back(w);  // between CR and LF: the break
                ++i;
            }
        } else {
            EXPECT_EQ(QChar(cp1251ToUnicode(static_cast<unsigned char>(bytes[i]))), c)
                << "byte " << i;
        }
        r.shown += c;
        ++i;
    }
    EXPECT_EQ(i, bytes.size());
    r.byteOfWidget.push_back(static_cast<int>(bytes.size()));
    r.widgetOfByte.push_back(static_cast<int>(r.shown.size()));
    // A byte offset just before soft breaks maps to the position after them.
    for (int w = 0; w < static_cast<int>(marked.size()); ++w)
        if (marked[w].unicode() == kSoft) r.widgetOfByte[r.byteOfWidget[w]] = w + 1;
    return r;
}

// The widget text of freshly read bytes, soft breaks marked: a line longer than `longest`
// goes in pieces, each ending after the last space in the second half of its allowance,
// or at the allowance when that half has none.
QString markedText(const std::string& bytes, int longest) {
    QString out;
    std::string line;
    const auto flush = [&] {
        std::size_t at = 0;
        while (line.size() - at > static_cast<std::size_t>(longest)) {
            std::size_t piece = static_cast<std::size_t>(longest);
            const std::size_t space = line.rfind(' ', at + piece - 1);
            if (space != std::string::npos && space >= at &&
                space + 1 - at > static_cast<std::size_t>(longest / 2))
                piece = space + 1 - at;
            out += fromCp1251(std::string_view(line).substr(at, piece)) + QChar(kSoft);
            at += piece;
        }
        out += fromCp1251(std::string_view(line).substr(at));
        line.clear();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            flush();
            out += QChar(kBreak);
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += bytes[i];
        }
    }
    flush();
    return out;
}

void expectMapsLike(const TextModel& m, const QString& marked) {
    const Reference r = reference(m.bytes(), marked);
    ASSERT_EQ(m.widgetText(), r.shown);
    ASSERT_EQ(m.widgetLength(), r.shown.size());
    for (int w = 0; w < static_cast<int>(r.byteOfWidget.size()); ++w)
        ASSERT_EQ(m.toByte(w), r.byteOfWidget[w]) << "widget position " << w;
    for (int b = 0; b < static_cast<int>(r.widgetOfByte.size()); ++b)
        ASSERT_EQ(m.toWidget(b), r.widgetOfByte[b]) << "byte offset " << b;
    for (int w = 0; w < static_cast<int>(marked.size()); ++w)
        ASSERT_EQ(m.isSoftBreak(w), marked[w].unicode() == kSoft) << "widget position " << w;
}

void expectMapsLikeReference(const TextModel& m, int longest = TextModel::kLongestShownParagraph) {
    expectMapsLike(m, markedText(m.bytes(), longest));
}

TextModel modelOf(const std::string& bytes) {
    TextModel m;
    m.assign(bytes);
    return m;
}

}  // namespace

TEST(TextModel, MapsCrLfCyrillicAndLoneBreaks) {
    const std::string cases[] = {
        "",
        "\r\n",
        "ab\r\ncd",
        cp1251("Привет,\r\nмир!\r\n"),
        "\r\n\r\n\r\n",
        "a\rb\nc\r\n\n\r",  // lone CR, lone LF, a pair, LF then CR (two breaks)
        "\n\r",
        "\r\r\n\n",
        "x\0y\r\n\0"s,
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        const TextModel m = modelOf(bytes);
        EXPECT_EQ(m.bytes(), bytes);
        expectMapsLikeReference(m);
    }
}

TEST(TextModel, OffsetInsideACrLfPairMapsToTheBreak) {
    const TextModel m = modelOf("ab\r\ncd");
    EXPECT_EQ(m.toWidget(2), 2);  // before the CR
    EXPECT_EQ(m.toWidget(3), 2);  // between CR and LF: the break itself
    EXPECT_EQ(m.toWidget(4), 3);  // after the LF
    EXPECT_EQ(m.toByte(2), 2);    // the break maps back before the CR
    EXPECT_EQ(m.toByte(3), 4);
    EXPECT_EQ(m.toWidget(-5), 0);  // out of range clamps
    EXPECT_EQ(m.toWidget(99), 5);
    EXPECT_EQ(m.toByte(99), 6);
}

TEST(TextModel, EveryByteValueRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    all += "\r\n\r\r\n\n";
    const TextModel m = modelOf(all);
    // Bytes 10 and 13 of the run and the CR and LF at the end are lone: a fresh conversion
    // of what is shown writes each as a pair.
    EXPECT_EQ(TextModel::fromWidgetText(m.widgetText()).size(), all.size() + 4);
    TextModel again = modelOf(m.bytes());
    EXPECT_EQ(again.bytes(), all);
    expectMapsLikeReference(m);
}

TEST(TextModel, EditsKeepBytesAndMappingInStep) {
    struct Edit {
        const char* before;
        int pos, removed;
        QString added;
        const char* after;
    };
    const QString br(kBreak);
    const Edit cases[] = {
        {"ab\r\ncd", 1, 0, u"x"_qs, "axb\r\ncd"},
        {"ab\r\ncd", 2, 1, u""_qs, "abcd"},                             // delete the line break
        {"ab\r\ncd", 2, 0, br, "ab\r\n\r\ncd"},                         // Enter before a break
        {"abcd", 2, 0, u"1"_qs + br + u"2"_qs + br, "ab1\r\n2\r\ncd"},  // paste of several lines
        {"a\rb\nc", 3, 1, u"Z"_qs, "a\rbZc"},   // lone LF replaced, lone CR kept
        {"a\rb\nc", 0, 1, u"A"_qs, "A\rb\nc"},  // lone breaks elsewhere kept
        {"a\rb\nc", 0, 5, u"a"_qs + br + u"b"_qs + br + u"c"_qs,
         "a\rb\nc"},  // a report wider than the change
        {"a\rb\nc", 2, 1, u""_qs,
         "a\r\r\nc"},  // CR then an empty LF line must not read as one pair
        {"a\r\nb", 2, 1, u""_qs, "a\r\n"},
        {"abc", 3, 0, u"\u0416\u20AC\U0001F600"_qs,
         "abc\xC6\x88??"},  // Ж, €, one '?' per UTF-16 unit
        {"", 0, 0, u"x"_qs + br, "x\r\n"},
        {"x", 0, 1, u""_qs, ""},
    };
    for (const Edit& e : cases) {
        SCOPED_TRACE(std::string(e.before) + " @" + std::to_string(e.pos));
        TextModel m = modelOf(e.before);
        m.applyEdit(e.pos, e.removed, e.added);
        EXPECT_EQ(m.bytes(), e.after);
        expectMapsLikeReference(m);
    }
}

TEST(TextModel, NoChangeIsReportedAsNone) {
    TextModel m = modelOf("a\rb");
    EXPECT_FALSE(m.applyEdit(0, 3, u"a\u2029b"));
    EXPECT_FALSE(m.applyEdit(1, 0, u""));
    EXPECT_EQ(m.bytes(), "a\rb");
    EXPECT_TRUE(m.applyEdit(0, 1, u"b"));
}

// Random edits on texts full of breaks of every kind: the shown text follows the edits,
// the bytes outside an edit stay as they were, and reading the bytes afresh gives the
// same paragraphs as the index has.
TEST(TextModel, RandomEditsMatchAFreshReading) {
    std::mt19937 rng(12345);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\xC0', '\0', ' '};
    const QChar widgetChars[] = {u'x', u'\u044F', QChar(kBreak), u'\u2603', u'\n'};
    for (int round = 0; round < 60; ++round) {
        std::string bytes;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) bytes += alphabet[rng() % sizeof alphabet];
        TextModel m = modelOf(bytes);
        QString shown = m.widgetText();
        for (int step = 0; step < 40; ++step) {
            const int pos = static_cast<int>(rng() % (shown.size() + 1));
            const int removed = static_cast<int>(rng() % (shown.size() - pos + 1)) % 4;
            QString added;
            for (int k = static_cast<int>(rng() % 4); k > 0; --k) added += widgetChars[rng() % 5];
            const std::string before = m.bytes();
            const int b0 = m.toByte(pos), b1 = m.toByte(pos + removed);
            m.applyEdit(pos, removed, added);
            // The index stores '?' for the snowman; it shows what it stores.
            shown.replace(pos, removed,
                          sanitizeForCp1251(QString(added).replace(u'\n', QChar(kBreak))));
            ASSERT_EQ(m.widgetText(), shown) << "round " << round << " step " << step;
            ASSERT_EQ(m.bytes().compare(0, b0, before, 0, b0), 0);
            const std::size_t tail = before.size() - b1;
            ASSERT_EQ(m.bytes().compare(m.bytes().size() - tail, tail, before, b1, tail), 0);
            const TextModel fresh = modelOf(m.bytes());
            ASSERT_EQ(fresh.widgetText(), shown);
            ASSERT_EQ(fresh.paragraphCount(), m.paragraphCount());
            expectMapsLikeReference(m);
        }
    }
}

TEST(TextModel, LongLinesAreShownInPiecesThatMapExactly) {
    const std::string cases[] = {
        "abcdefgh",                 // exactly the allowance: one piece
        "abcdefghi",                // one more: cut at the allowance
        "ab cd ef gh ij kl\r\nmn",  // pieces end after a space in the second half
        "a bcdefghijklmnopq\r\n",   // a space only in the first half: cut at the allowance
        "\r" + std::string(30, 'x') + "\n" + std::string(17, ' ') + "\r\n",
        cp1251("Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n"),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        TextModel m(8);
        m.assign(bytes);
        EXPECT_EQ(m.bytes(), bytes);
        expectMapsLikeReference(m, 8);
    }
    TextModel m(8);
    m.assign("ab cd ef gh");
    EXPECT_EQ(m.widgetText(), u"ab cd \u2029ef gh"_qs);
    EXPECT_EQ(m.paragraphCount(), 2);
}

TEST(TextModel, EditsAcrossSoftBreaksChangeOnlyTheirBytes) {
    TextModel m(8);
    m.assign("ab cd ef gh\r\n");  // shown "ab cd ", soft break, "ef gh", break
    // Removing the soft break alone joins the pieces and changes no byte.
    EXPECT_FALSE(m.applyEdit(6, 1, u""));
    EXPECT_EQ(m.bytes(), "ab cd ef gh\r\n");
    expectMapsLike(m, u"ab cd ef gh\u2029"_qs);

    m.assign("ab cd ef gh\r\n");
    EXPECT_TRUE(m.applyEdit(5, 3, u"-"));  // the space, the soft break and "e"
    EXPECT_EQ(m.bytes(), "ab cd-f gh\r\n");
    expectMapsLike(m, u"ab cd-f gh\u2029"_qs);

    m.assign("ab cd ef gh\r\n");
    EXPECT_TRUE(m.applyEdit(7, 0, u"X\u2029"));  // typed after the soft break
    EXPECT_EQ(m.bytes(), "ab cd X\r\nef gh\r\n");
    expectMapsLike(m, u"ab cd \u2028X\u2029ef gh\u2029"_qs);
}

// Random edits on long lines shown in pieces: the reference follows each edit in its own
// marked copy of the widget text, and the bytes must say what that copy shows.
TEST(TextModel, RandomEditsOnPiecesKeepTheMappingExact) {
    std::mt19937 rng(4242);
    const char alphabet[] = {'a', 'b', ' ', ' ', '\r', '\n', '\xC0'};
    const QChar widgetChars[] = {u'x', u'\u044F', u' ', QChar(kBreak)};
    for (int round = 0; round < 80; ++round) {
        std::string bytes;
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) bytes += alphabet[rng() % (rng() % 8 ? 4 : sizeof alphabet)];
        TextModel m(6);
        m.assign(bytes);
        QString marked = markedText(bytes, 6);
        for (int step = 0; step < 30; ++step) {
            const int pos = static_cast<int>(rng() % (marked.size() + 1));
            const int removed = static_cast<int>(rng() % (marked.size() - pos + 1)) % 5;
            // A break typed over a soft break cannot be told from the widget repeating
            // what it had (Qt may report a wider range than changed): breaks are only
            // added where nothing is removed.
            QString added;
            for (int k = static_cast<int>(rng() % 3); k > 0; --k)
                added += widgetChars[rng() % (removed ? 2 : 4)];
            m.applyEdit(pos, removed, added);
            marked.replace(pos, removed, added);
            SCOPED_TRACE(testing::PrintToString(m.bytes()));
            expectMapsLike(m, marked);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(TextModel, SanitizingReplacesWhatTheCodePageCannotHold) {
    EXPECT_EQ(sanitizeForCp1251(u"Жук\u2603\U0001F600\u2029\n\r"), u"Жук??\u2029\n\r"_qs);
    EXPECT_TRUE(needsSanitizing(u"a\u2028"));
    EXPECT_FALSE(needsSanitizing(u"Ёлка\u00A0\u0098\u2029"));
}

// A stress mark after a Cyrillic vowel of the same shown paragraph is shown as the acute,
// in every range the widget is given (a big text arrives in slices cut anywhere); the
// widget's acute is stored as the mark again.
TEST(TextModel, StressMarksAfterVowelsAreShownAsTheAcute) {
    TextModel m(8);
    // "abcdefgа`b" is longer than a piece and has no space: the mark begins the second one.
    m.assign(cp1251("за`мок\r\nЁ`ж з`\n`а\rabcdefgа`b"));
    const QString shown = m.widgetText();
    EXPECT_EQ(shown, u"за\u0301мок\u2029Ё\u0301ж з`\u2029`а\u2029abcdefgа\u2029`b"_qs);
    for (int from = 0; from <= shown.size(); ++from)
        for (int to = from; to <= shown.size(); ++to)
            ASSERT_EQ(m.widgetRange(from, to), shown.mid(from, to - from)) << from << " " << to;

    EXPECT_EQ(TextModel::fromWidgetText(u"за\u0301мок з\u0301"), cp1251("за`мок з`"));
    m.assign(cp1251("замок"));
    EXPECT_TRUE(m.applyEdit(2, 0, u"\u0301"));
    EXPECT_EQ(m.bytes(), cp1251("за`мок"));
    EXPECT_FALSE(m.applyEdit(2, 1, u"`"));  // the same byte, whichever way it is shown
    EXPECT_EQ(m.bytes(), cp1251("за`мок"));

    EXPECT_EQ(showStressMarks(u"до`ма, `а, a`, д`"_qs), u"до\u0301ма, `а, a`, д`"_qs);
    EXPECT_FALSE(needsSanitizingShown(u"за\u0301мок"));
    EXPECT_TRUE(needsSanitizing(u"за\u0301мок"));  // typed or pasted, it is folded first
}
