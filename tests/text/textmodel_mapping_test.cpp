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

// What the widget shows, and where each widget position starts in the bytes, worked out
// the slow way: one scan from the start.
struct Reference {
    QString shown;
    std::vector<int> byteOfWidget;  // one entry per widget position, plus the end
    std::vector<int> widgetOfByte;  // one entry per byte offset, plus the end
};

Reference reference(const std::string& bytes) {
    Reference r;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        r.byteOfWidget.push_back(static_cast<int>(i));
        r.widgetOfByte.push_back(static_cast<int>(r.shown.size()));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            r.widgetOfByte.push_back(static_cast<int>(r.shown.size()));  // between CR and LF: the break
            r.shown += QChar(kBreak);
            ++i;
        } else if (bytes[i] == '\r' || bytes[i] == '\n') {
            r.shown += QChar(kBreak);
        } else {
            r.shown += QChar(cp1251ToUnicode(static_cast<unsigned char>(bytes[i])));
        }
    }
    r.byteOfWidget.push_back(static_cast<int>(bytes.size()));
    r.widgetOfByte.push_back(static_cast<int>(r.shown.size()));
    return r;
}

void expectMapsLikeReference(const TextModel& m) {
    const Reference r = reference(m.bytes());
    ASSERT_EQ(m.widgetText(), r.shown);
    ASSERT_EQ(m.widgetLength(), r.shown.size());
    for (int w = 0; w < static_cast<int>(r.byteOfWidget.size()); ++w)
        ASSERT_EQ(m.toByte(w), r.byteOfWidget[w]) << "widget position " << w;
    for (int b = 0; b < static_cast<int>(r.widgetOfByte.size()); ++b)
        ASSERT_EQ(m.toWidget(b), r.widgetOfByte[b]) << "byte offset " << b;
}

TextModel modelOf(const std::string& bytes) {
    TextModel m;
    m.assign(bytes);
    return m;
}

} // namespace

TEST(TextModel, MapsCrLfCyrillicAndLoneBreaks) {
    const std::string cases[] = {
        "",
        "\r\n",
        "ab\r\ncd",
        cp1251("Привет,\r\nмир!\r\n"),
        "\r\n\r\n\r\n",
        "a\rb\nc\r\n\n\r",   // lone CR, lone LF, a pair, LF then CR (two breaks)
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
    struct Edit { const char* before; int pos, removed; QString added; const char* after; };
    const QString br(kBreak);
    const Edit cases[] = {
        {"ab\r\ncd", 1, 0, u"x"_qs, "axb\r\ncd"},
        {"ab\r\ncd", 2, 1, u""_qs, "abcd"},                          // delete the line break
        {"ab\r\ncd", 2, 0, br, "ab\r\n\r\ncd"},                    // Enter before a break
        {"abcd", 2, 0, u"1"_qs + br + u"2"_qs + br, "ab1\r\n2\r\ncd"}, // paste of several lines
        {"a\rb\nc", 3, 1, u"Z"_qs, "a\rbZc"},                       // lone LF replaced, lone CR kept
        {"a\rb\nc", 0, 1, u"A"_qs, "A\rb\nc"},                      // lone breaks elsewhere kept
        {"a\rb\nc", 0, 5, u"a"_qs + br + u"b"_qs + br + u"c"_qs, "a\rb\nc"},  // a report wider than the change
        {"a\rb\nc", 2, 1, u""_qs, "a\r\r\nc"},                      // CR then an empty LF line must not read as one pair
        {"a\r\nb", 2, 1, u""_qs, "a\r\n"},
        {"abc", 3, 0, u"\u0416\u20AC\U0001F600"_qs, "abc\xC6\x88??"},  // Ж, €, one '?' per UTF-16 unit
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
            shown.replace(pos, removed, sanitizeForCp1251(QString(added).replace(u'\n', QChar(kBreak))));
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

TEST(TextModel, SanitizingReplacesWhatTheCodePageCannotHold) {
    EXPECT_EQ(sanitizeForCp1251(u"Жук\u2603\U0001F600\u2029\n\r"), u"Жук??\u2029\n\r"_qs);
    EXPECT_TRUE(needsSanitizing(u"a\u2028"));
    EXPECT_FALSE(needsSanitizing(u"Ёлка\u00A0\u0098\u2029"));
}
