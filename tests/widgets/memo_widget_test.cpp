#include "Cp1251.h"
#include "Memo.h"
#include "TextModel.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace zv;
using namespace std::string_literals;

namespace {

// What a conversion of the widget's own characters gives, each break as CR LF.
std::string freshConversion(const TMemo& m) {
    return TextModel::fromWidgetText(m.document()->toRawText());
}

// Types text as a keyboard would, any letter included (QTest sends only Latin-1 ones).
void type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

struct MemoFixture : ::testing::Test {
    TMemo memo;
    void SetUp() override {
        memo.resize(400, 200);
        memo.show();
        memo.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    }
};

}  // namespace

TEST_F(MemoFixture, EveryByteValueRoundTripsThroughTheWidget) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    all += "\r\n\r\r\n\n\r"s + cp1251("Ёлка, ёжик\r\n");
    memo.setText(all);
    EXPECT_EQ(memo.Text(), all);
    EXPECT_EQ(memo.Length(), static_cast<int>(all.size()));
    TextModel model;
    model.assign(all);
    EXPECT_EQ(memo.document()->toRawText(),
              model.widgetText());  // one character per byte, one per break
    EXPECT_EQ(memo.document()->toRawText()[0xA0],
              QChar(0xA0));  // no-break space kept, not made a space
}

TEST_F(MemoFixture, SelectMapsByteOffsets) {
    memo.setText(cp1251("ab\r\nЖж\r\n\r\nxyz"));  // 13 bytes, 10 widget positions
    struct {
        int offset, length, selStart, selLength, anchor, caret;
    } cases[] = {
        {0, 2, 0, 2, 0, 2},
        {2, 2, 2, 2, 2, 3},  // the whole CR LF: one break in the widget
        // An end between CR and LF is shown at the break but read back exactly, so a run
        // that selected a chunk starting at an LF finds that offset again.
        {3, 1, 3, 1, 2, 3},  // starting between CR and LF: from the break
        {2, 1, 2, 1, 2, 2},  // ending between CR and LF: at the break
        {4, 5, 4, 5, 3, 6},  // "Жж", a CR LF and a CR: ends between CR and LF, at the break
        {4, 6, 4, 6, 3, 7},
        {10, 3, 10, 3, 7, 10},   // to the end
        {11, 50, 11, 2, 8, 10},  // a count past the end stops at the end
        {40, 2, 13, 0, 10, 10},  // a start past the end: at the end
        {6, -2, 4, 2, 5, 3},     // a negative count selects backwards from the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "," + std::to_string(c.length));
        memo.Select(c.offset, c.length);
        EXPECT_EQ(memo.SelStart(), c.selStart);
        EXPECT_EQ(memo.SelLength(), c.selLength);
        EXPECT_EQ(memo.textCursor().anchor(), c.anchor);
        EXPECT_EQ(memo.textCursor().position(), c.caret);
    }
}

TEST_F(MemoFixture, SelectFromMinusOneCountsFromTheCaret) {
    memo.setText(cp1251("Раз\r\nдва\r\nтри"));
    memo.Select(3, 0);  // caret before the first CR
    memo.Select(-1, 4);
    EXPECT_EQ(memo.SelStart(), 3);
    EXPECT_EQ(memo.SelLength(), 4);  // CR LF and "дв"

    memo.Select(5, 3);  // "два", caret at its end
    memo.Select(-1, 2);
    EXPECT_EQ(memo.SelStart(), 8);  // the old selection is gone, the new one starts at the caret
    EXPECT_EQ(memo.SelLength(), 2);

    memo.Select(0, 0);
    memo.Select(-1, 1000);
    EXPECT_EQ(memo.SelStart(), 0);
    EXPECT_EQ(memo.SelLength(), memo.Length());
}

TEST_F(MemoFixture, SelectScrollsTheCaretIntoView) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += cp1251("Строка номер ") + std::to_string(i) + "\r\n";
    memo.setText(text);
    const int offset = static_cast<int>(text.rfind(cp1251("номер 1990")));
    memo.Select(offset, 10);
    QApplication::processEvents();
    EXPECT_GT(memo.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(memo.viewport()->rect().contains(memo.cursorRect().center()));
    EXPECT_EQ(memo.textCursor().selectedText(), u"номер 1990"_qs);
}

// The selected paragraph keeps its shaped glyphs between paints, so that a recording moving
// the selection word by word does not shape it again for every word; only that one, so a
// whole book selected through does not keep them all (a long one is shown in pieces, of which
// only the selected one keeps them).
TEST_F(MemoFixture, OnlyTheSelectedParagraphKeepsItsGlyphs) {
    std::string longOne;
    while (longOne.size() < 3 * TextModel::kLongestShownParagraph)
        longOne += cp1251("Слово за словом. ");
    longOne += cp1251("Конец.");
    const std::string text = cp1251("Первый абзац.\r\nВторой абзац.\r\n") + longOne + "\r\n";
    memo.setText(text);
    QTextDocument* doc = memo.document();
    auto keeps = [&](int block) { return doc->findBlockByNumber(block).layout()->cacheEnabled(); };
    auto cached = [&] {
        int n = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            n += b.layout()->cacheEnabled();
        return n;
    };
    struct Step {
        const char* what;
        std::string word;
        int block;  // the one that keeps its glyphs
    };
    const Step steps[] = {
        {"a word of the first paragraph", cp1251("абзац"), 0},
        {"the next word there", cp1251("Первый"), 0},
        {"a word of the second", cp1251("Второй"), 1},
        {"the end of a long paragraph: its last piece", cp1251("Конец"), 5},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        memo.Select(int(text.find(st.word)), int(st.word.size()));
        QApplication::processEvents();
        EXPECT_EQ(cached(), 1);
        EXPECT_TRUE(keeps(st.block));
    }

    // A new text, as each chunk of a recording brings: the kept paragraph went with the old
    // one and is not touched again (a dead paragraph would be given a layout of its own, which
    // the leak checker reports, or its stale one used, which crashed a recording).
    for (const std::string& next : {cp1251("Один.\r\nДва три.\r\n"), cp1251("Четыре пять.")}) {
        memo.setText(next);
        memo.Select(int(next.size()) - 4, 3);
        QApplication::processEvents();
        EXPECT_EQ(cached(), 1);
        EXPECT_TRUE(doc->findBlock(memo.textCursor().position()).layout()->cacheEnabled());
    }
}

TEST_F(MemoFixture, EditsThroughTheWidgetKeepTheBytesInStep) {
    memo.setText(cp1251("Первая\r\nвторая"));
    QSignalSpy changes(&memo, &TMemo::OnChange);

    memo.Select(6, 0);
    type(&memo, QStringLiteral("ий"));  // typing Cyrillic
    EXPECT_EQ(memo.Text(), cp1251("Перваяий\r\nвторая"));
    EXPECT_EQ(changes.count(), 2);  // once per character typed

    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(memo.Text(), cp1251("Перваяий\r\n\r\nвторая"));
    QTest::keyClick(&memo, Qt::Key_Return,
                    Qt::ShiftModifier);  // a line end too, not a line separator
    EXPECT_EQ(memo.Text(), cp1251("Перваяий\r\n\r\n\r\nвторая"));

    QTest::keyClick(&memo, Qt::Key_Backspace);  // deleting a line break deletes both bytes
    QTest::keyClick(&memo, Qt::Key_Delete);
    EXPECT_EQ(memo.Text(), cp1251("Перваяий\r\nвторая"));
    EXPECT_EQ(memo.SelStart(), 10);

    changes.clear();
    QApplication::clipboard()->setText(QStringLiteral("раз\nдва\r\nтри\rчетыре"));
    memo.paste();  // a multi-line paste is one change
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(memo.Text(), cp1251("Перваяий\r\nраз\r\nдва\r\nтри\r\nчетыревторая"));
    EXPECT_EQ(memo.Text(), freshConversion(memo));

    changes.clear();
    memo.undo();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(memo.Text(), cp1251("Перваяий\r\nвторая"));
    memo.selectAll();
    QTest::keyClick(&memo, Qt::Key_Delete);
    EXPECT_EQ(memo.Text(), "");
    while (memo.document()->isUndoAvailable()) memo.undo();
    EXPECT_EQ(memo.Text(), cp1251("Первая\r\nвторая"));  // back to what was set
    EXPECT_EQ(memo.Text(), freshConversion(memo));
    EXPECT_EQ(memo.Length(), 14);
}

TEST_F(MemoFixture, LoneLineEndsSurviveEditsElsewhere) {
    memo.setText("a\rb\nc\r\nd");
    memo.Select(0, 0);
    type(&memo, QStringLiteral("X"));
    memo.Select(8, 0);
    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(memo.Text(), "Xa\rb\nc\r\n\r\nd");  // a typed break is CR LF
    memo.Select(3, 0);
    QTest::keyClick(&memo,
                    Qt::Key_Delete);  // "b" goes: a lone CR now stands before an empty LF line
    TextModel reread;
    reread.assign(memo.Text());
    EXPECT_EQ(reread.widgetText(),
              memo.document()->toRawText());  // the bytes still say what is shown
}

TEST_F(MemoFixture, SetTextReportsOneChangeEachTime) {
    QSignalSpy changes(&memo, &TMemo::OnChange);
    memo.setText("");
    EXPECT_EQ(changes.count(), 1);  // even empty text onto an empty control
    std::string big;
    for (int i = 0; i < 500; ++i) big += "line\r\n";
    memo.setText(big);
    EXPECT_EQ(changes.count(), 2);
    memo.setText(big);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_FALSE(memo.document()->isUndoAvailable());  // setting the text is no edit to undo
}

TEST_F(MemoFixture, CharactersTheCodePageCannotHoldBecomeQuestionMarks) {
    memo.setText("ab");
    memo.Select(1, 0);
    type(&memo, QStringLiteral("\u2603"));  // typed
    EXPECT_EQ(memo.Text(), "a?b");
    EXPECT_EQ(memo.document()->toRawText(), u"a?b"_qs);

    QApplication::clipboard()->setText(
        QStringLiteral("Ж\U0001F600\u2028"));  // pasted: one '?' per character
    memo.paste();
    EXPECT_EQ(memo.Text(), cp1251("a?Ж??b"));
    EXPECT_EQ(memo.document()->toRawText(), u"a?Ж??b"_qs);

    QSignalSpy changes(&memo, &TMemo::OnChange);
    memo.insertPlainText(QStringLiteral("\U0001F600€"));  // inserted by other code
    EXPECT_EQ(memo.document()->toRawText(), u"a?Ж???€b"_qs);
    EXPECT_EQ(memo.Text(), cp1251("a?Ж???€b"));
    EXPECT_EQ(memo.Length(), memo.document()->characterCount() - 1);
    EXPECT_EQ(changes.count(), 1);
}

// Typed, pasted or put in by other code, a character the code page lacks takes its near
// form and a stress accent becomes the stress mark "`" after its letter, shown as the
// acute after a vowel.
TEST_F(MemoFixture, StressAccentsAndFoldedCharactersTypedOrPasted) {
    struct Case {
        const char* how;
        QString text;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"typed", QStringLiteral("за\u00B4мок"), "за`мок", "за\u0301мок"},  // the spacing acute
        {"typed", QStringLiteral("замо\u0301к"), "замо`к", "замо\u0301к"},  // a combining one alone
        {"typed", QStringLiteral("café ß \u2212"), "cafe ss -", "cafe ss -"},
        {"pasted", QStringLiteral("до\u0301ма, e\u0301 “x” \u2033\u2009ё й"), "до`ма, e “x” \" ё й",
         "до\u0301ма, e “x” \" ё й"},
        {"inserted", QStringLiteral("ру\u0300ка Æ\u00A0\u2010"), "ру`ка AE\u00A0-",
         "ру\u0301ка AE\u00A0-"},
        {"inserted", QStringLiteral("з\u0301мок"), "з`мок", "з`мок"},  // no vowel before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.text.toStdString());
        memo.setText("[]");
        memo.Select(1, 0);
        if (QLatin1String(c.how) == QLatin1String("typed")) {
            type(&memo, c.text);
        } else if (QLatin1String(c.how) == QLatin1String("pasted")) {
            QApplication::clipboard()->setText(c.text);
            memo.paste();
        } else {
            memo.insertPlainText(c.text);
        }
        EXPECT_EQ(memo.Text(), "[" + cp1251(c.stored) + "]");
        EXPECT_EQ(memo.document()->toRawText(), "[" + QString::fromUtf8(c.shown) + "]");
    }
}

// A stress mark after a Cyrillic vowel is shown as the acute over it; the byte stays "`"
// and every offset stays where it was.
TEST_F(MemoFixture, StressMarksAfterVowelsShowAsTheAcute) {
    struct Case {
        const char* stored;
        const char16_t* shown;
    };
    const Case cases[] = {
        {"за`мок зам`ок", u"за\u0301мок зам`ок"},  // after a consonant it stays "`"
        {"ЗА`МОК, ё`ж, Я`", u"ЗА\u0301МОК, ё\u0301ж, Я\u0301"},
        {"а``б", u"а\u0301`б"},                               // a mark after a mark
        {"a`b `а", u"a`b `а"},                                // after a Latin letter, or nothing
        {"до\r\n`ма\r`а\n`", u"до\u2029`ма\u2029`а\u2029`"},  // a line begins with it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string bytes = cp1251(c.stored);
        memo.setText(bytes);
        EXPECT_EQ(memo.Text(), bytes);
        EXPECT_EQ(memo.document()->toRawText(), QString::fromUtf16(c.shown));
    }
    // Offsets as in the bytes: the word after the stressed one is selected exactly.
    memo.setText(cp1251("за`мок и дом"));
    memo.Select(7, 1);
    EXPECT_EQ(memo.textCursor().selectedText(), u"и"_qs);
    memo.Select(0, 6);
    EXPECT_EQ(memo.textCursor().selectedText(), u"за\u0301мок"_qs);
    EXPECT_EQ(memo.SelStart(), 0);
    EXPECT_EQ(memo.SelLength(), 6);
}

// An edit beside a mark shows it anew as the bytes say; it changes no byte, goes with the
// edit that moved it in one undo, and a copy pasted back stores what was copied.
TEST_F(MemoFixture, EditsBesideAStressMarkShowItAnew) {
    memo.setText(cp1251("з`мок"));
    QSignalSpy changes(&memo, &TMemo::OnChange);
    memo.Select(1, 0);
    type(&memo, QStringLiteral("а"));  // now it follows a vowel
    EXPECT_EQ(memo.Text(), cp1251("за`мок"));
    EXPECT_EQ(memo.document()->toRawText(), u"за\u0301мок"_qs);
    EXPECT_EQ(changes.count(), 1);
    QTest::keyClick(&memo, Qt::Key_Backspace);  // and no more
    EXPECT_EQ(memo.Text(), cp1251("з`мок"));
    EXPECT_EQ(memo.document()->toRawText(), u"з`мок"_qs);

    memo.setText(cp1251("замок"));
    memo.Select(2, 0);
    type(&memo, QStringLiteral("`"));
    EXPECT_EQ(memo.Text(), cp1251("за`мок"));
    EXPECT_EQ(memo.document()->toRawText(), u"за\u0301мок"_qs);
    memo.undo();  // the mark and the way it is shown go together
    EXPECT_EQ(memo.Text(), cp1251("замок"));
    EXPECT_EQ(memo.document()->toRawText(), u"замок"_qs);
    EXPECT_EQ(memo.SelStart(), 2);  // the caret where the mark was typed
    memo.redo();
    EXPECT_EQ(memo.Text(), cp1251("за`мок"));
    EXPECT_EQ(memo.document()->toRawText(), u"за\u0301мок"_qs);

    // An edit by other code gets its marks shown in an undo step of its own; undoing
    // goes back through both to the text as it was, without meeting a new one.
    memo.setText(cp1251("за`мок"));
    memo.Select(1, 1);
    memo.textCursor().removeSelectedText();
    EXPECT_EQ(memo.document()->toRawText(), u"з`мок"_qs);
    for (int i = 0; i < 5 && memo.document()->isUndoAvailable(); ++i) memo.undo();
    EXPECT_FALSE(memo.document()->isUndoAvailable());
    EXPECT_EQ(memo.Text(), cp1251("за`мок"));
    EXPECT_EQ(memo.document()->toRawText(), u"за\u0301мок"_qs);

    // Copied as shown, pasted back as stored.
    memo.setText(cp1251("за`мок; "));
    memo.Select(0, 6);
    memo.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), u"за\u0301мок"_qs);
    memo.Select(8, 0);
    memo.paste();
    EXPECT_EQ(memo.Text(), cp1251("за`мок; за`мок"));
    EXPECT_EQ(memo.document()->toRawText(), u"за\u0301мок; за\u0301мок"_qs);
    EXPECT_EQ(memo.Text(), freshConversion(memo));
}

TEST_F(MemoFixture, ClickIsAPressAndReleaseOfTheLeftButton) {
    memo.setText(cp1251("Текст\r\nдля щелчка"));
    QSignalSpy clicks(&memo, &TMemo::OnClick);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(memo.SelLength(), 0);
    QTest::mouseClick(memo.viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}

namespace {
int pixelsOf(QWidget* w, QColor colour) {
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colour;
    return n;
}
}  // namespace

// A run selects the chunk and the spoken word in controls that are locked (disabled) and
// have no focus; the highlight must still show.
TEST_F(MemoFixture, SelectionShowsInALockedControlWithoutFocus) {
    memo.setText(cp1251("Читаемое слово\r\nи дальше"));
    const QColor highlight(0, 128, 0);
    QPalette p = memo.palette();
    p.setColor(QPalette::Active, QPalette::Highlight, highlight);
    memo.setPalette(p);
    memo.setEnabled(false);
    memo.clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(pixelsOf(memo.viewport(), highlight), 0);
    memo.Select(9, 5);
    QApplication::processEvents();
    EXPECT_GT(pixelsOf(memo.viewport(), highlight), 100);
}

TEST_F(MemoFixture, SelectionStaysVisibleWithoutFocus) {
    QPalette p = memo.palette();
    EXPECT_EQ(p.brush(QPalette::Inactive, QPalette::Highlight),
              p.brush(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Active, QPalette::Highlight,
               Qt::darkGreen);  // colours set later by the program
    memo.setPalette(p);
    EXPECT_EQ(memo.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(Qt::darkGreen));
}

// Qt's own ways of changing the text report their changes oddly (clearing reports an
// insertion first); the bytes must follow anyway, with one change event each.
TEST_F(MemoFixture, QtsOwnTextChangesStayInStep) {
    memo.setText(cp1251("старый\r\nтекст"));
    QSignalSpy changes(&memo, &TMemo::OnChange);
    memo.clear();
    EXPECT_EQ(memo.Text(), "");
    EXPECT_EQ(changes.count(), 1);
    memo.setPlainText(QStringLiteral("а\nб"));
    EXPECT_EQ(memo.Text(), cp1251("а\r\nб"));
    EXPECT_EQ(changes.count(), 2);
    memo.appendPlainText(QStringLiteral("в"));
    EXPECT_EQ(memo.Text(), cp1251("а\r\nб\r\nв"));
    EXPECT_EQ(changes.count(), 3);
    memo.Select(3, 1);
    EXPECT_EQ(memo.textCursor().selectedText(), u"б"_qs);
}

TEST_F(MemoFixture, AnExactSelectionLastsOnlyWhileTheWidgetKeepsIt) {
    memo.setText("ab\r\ncd");
    memo.Select(3, 2);  // from the LF
    EXPECT_EQ(memo.SelStart(), 3);
    QTextCursor c = memo.textCursor();
    c.setPosition(1);  // the user moves the caret
    memo.setTextCursor(c);
    EXPECT_EQ(memo.SelStart(), 1);
    EXPECT_EQ(memo.SelLength(), 0);
    memo.Select(3, 2);
    memo.setText("ab\r\ncd");  // a new text: the widget's mapping holds again
    EXPECT_EQ(memo.SelStart(), 0);
}

namespace {
// A long single line of Russian words, as a book without line ends would be.
std::string longLine(std::size_t bytes) {
    const std::string words[] = {cp1251("утро"), cp1251("над"), cp1251("рекой,"), cp1251("туман.")};
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) text += words[i % 4] + ' ';
    return text;
}
}  // namespace

// The widget lays out a whole paragraph at once, so one line of a whole book would stall
// it for seconds and take gigabytes: a long line is shown in pieces, each ending after a
// space, and everything the program does by byte offsets still lands exactly.
TEST_F(MemoFixture, ALongLineIsShownInPiecesWithExactOffsets) {
    const std::string text =
        longLine(3 * TextModel::kLongestShownParagraph) + "\r\n" + cp1251("конец");
    memo.setText(text);
    EXPECT_EQ(memo.Text(), text);
    QTextDocument* doc = memo.document();
    ASSERT_GE(doc->blockCount(), 5);  // three pieces or more, the line end, the last line
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        EXPECT_LE(b.length() - 1, TextModel::kLongestShownParagraph);
        if (b.next().isValid() && b.next().next().isValid()) {
            EXPECT_TRUE(b.text().endsWith(u' '));
        }
    }

    // A selection across the first soft break reads back the bytes it was given.
    const int boundary = doc->begin().length() - 1;  // bytes in the first piece
    memo.Select(boundary - 4, 10);
    EXPECT_EQ(memo.SelStart(), boundary - 4);
    EXPECT_EQ(memo.SelLength(), 10);
    EXPECT_EQ(memo.textCursor().selectedText().remove(QChar(0x2029)),
              fromCp1251(std::string_view(text).substr(boundary - 4, 10)));
    // Copying gives the bytes: no line end where the line only wraps.
    memo.copy();
    EXPECT_EQ(QApplication::clipboard()->text(),
              fromCp1251(std::string_view(text).substr(boundary - 4, 10)));

    // The arrows cross a soft break and the character beyond it in one press.
    memo.Select(boundary, 0);
    QTest::keyClick(&memo, Qt::Key_Left);
    EXPECT_EQ(memo.SelStart(), boundary - 1);
    QTest::keyClick(&memo, Qt::Key_Right);
    EXPECT_EQ(memo.SelStart(), boundary);
    QTest::keyClick(&memo, Qt::Key_Right);
    EXPECT_EQ(memo.SelStart(), boundary + 1);
    QTest::keyClick(&memo, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&memo, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(memo.SelStart(), boundary - 1);
    EXPECT_EQ(memo.SelLength(), 2);

    // Backspace at the start of a piece removes the byte before it, Delete at the end of
    // a piece the byte after it.
    memo.Select(boundary, 0);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    std::string expected = text;
    expected.erase(boundary - 1, 1);
    EXPECT_EQ(memo.Text(), expected);
    EXPECT_EQ(memo.SelStart(), boundary - 1);
    QTest::keyClick(&memo, Qt::Key_Delete);
    expected.erase(boundary - 1, 1);
    EXPECT_EQ(memo.Text(), expected);
    type(&memo, QStringLiteral("Ж"));
    expected.insert(boundary - 1, cp1251("Ж"));
    EXPECT_EQ(memo.Text(), expected);
}

// A big text is made ready for the widget on a worker thread: the window's timers (and
// painting) go on meanwhile, and what is shown afterwards is the text, with the font,
// the mapping and the editing of the control as before.
TEST_F(MemoFixture, ABigTextIsShownWhileTheWindowKeepsRunning) {
    QFont font(QStringLiteral("DejaVu Serif"), 17);
    memo.setFont(font);
    memo.setText(cp1251("старый текст"));
    std::string text;
    for (int i = 0; text.size() < 8u * 1000 * 1000; ++i) text += longLine(200 + i % 500) + "\r\n";
    text += longLine(60000);  // and one long line at the end

    QSignalSpy changes(&memo, &TMemo::OnChange);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    memo.setText(text);
    timer.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(memo.Text(), text);
    EXPECT_EQ(memo.document()->defaultFont().pointSize(), 17);
    EXPECT_FALSE(memo.document()->isUndoAvailable());

    const int offset = static_cast<int>(text.size()) - 30000;
    memo.Select(offset, 12);
    EXPECT_EQ(memo.SelStart(), offset);
    EXPECT_EQ(memo.textCursor().selectedText().remove(QChar(0x2029)),
              fromCp1251(std::string_view(text).substr(offset, 12)));
    memo.Select(0, 0);
    type(&memo, QStringLiteral("Ё"));
    EXPECT_EQ(memo.Text().substr(0, 1), cp1251("Ё"));
    EXPECT_EQ(memo.Length(), static_cast<int>(text.size()) + 1);
    EXPECT_EQ(changes.count(), 2);
}

namespace {
// A text of many slices whose first and last bytes, line ends of every kind and letters
// show any slice lost, doubled or cut wrongly.
std::string manySliceText() {
    std::string text = cp1251("Ёж");
    for (int i = 0; text.size() < 3u * 1000 * 1000; ++i) {
        text += longLine(40 + i % 90) + cp1251("ЖЩЯ№");
        text += i % 7 == 3 ? "\r" : i % 11 == 5 ? "\n" : i % 13 == 6 ? "\n\r" : "\r\n";
    }
    return text + cp1251("конец я");
}

// The text as the widget holds it, each break (lone CR and lone LF too) as CR LF.
std::string everyBreakAsCrLf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Polls every millisecond while `memo` takes a big text in, and runs `then` once, when
// part of the text is in the widget but not all.
struct WhileArriving {
    QTimer poll;
    bool ran = false;
    WhileArriving(TMemo& memo, std::function<void()> then) {
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [this, &memo, then] {
            if (ran || !memo.isLoading() || memo.document()->characterCount() < 100000) return;
            ran = true;
            then();
        });
        poll.start();
    }
};
}  // namespace

TEST_F(MemoFixture, ABigTextArrivesWholeThroughManySlices) {
    const std::string text = manySliceText();
    memo.setText(cp1251("старый текст"));
    QSignalSpy changes(&memo, &TMemo::OnChange);
    memo.setText(text);
    EXPECT_FALSE(memo.isLoading());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(memo.Text(), text);
    EXPECT_TRUE(freshConversion(memo) == everyBreakAsCrLf(text));
    EXPECT_EQ(memo.textCursor().position(), 0);
    EXPECT_FALSE(memo.document()->isModified());
    EXPECT_FALSE(memo.document()->isUndoAvailable());
    // The scroll bar has heard of the whole text, not only of its first page.
    EXPECT_GT(memo.verticalScrollBar()->maximum(), memo.document()->blockCount() / 2);

    // The widget follows a small text set afterwards, and its edits, as before.
    memo.setText(cp1251("a\r\nb"));
    EXPECT_EQ(memo.document()->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_LT(memo.verticalScrollBar()->maximum(), 5);
    memo.Select(4, 0);
    type(&memo, QStringLiteral("ж"));
    EXPECT_EQ(memo.Text(), cp1251("a\r\nbж"));
    memo.document()->undo();
    EXPECT_EQ(memo.Text(), cp1251("a\r\nb"));
}

TEST_F(MemoFixture, ATextSetWhileABigOneArrivesIsTheOneThatStays) {
    const std::string big = manySliceText();
    const std::string otherBig = cp1251("другая ") + big.substr(0, big.size() / 2);
    for (const std::string& later : {cp1251("короткий\r\nтекст"), otherBig}) {
        SCOPED_TRACE(later.size());
        WhileArriving arriving(memo, [&] { memo.setText(later); });
        memo.setText(big);
        ASSERT_TRUE(arriving.ran);
        EXPECT_FALSE(memo.isLoading());
        EXPECT_EQ(memo.Text(), later);
        EXPECT_TRUE(freshConversion(memo) == everyBreakAsCrLf(later));
        memo.Select(0, 0);
        type(&memo, QStringLiteral("Ы"));
        EXPECT_TRUE(memo.Text() == cp1251("Ы") + later);
        EXPECT_TRUE(freshConversion(memo) == everyBreakAsCrLf(memo.Text()));
    }
}

TEST_F(MemoFixture, AQuitWhileABigTextArrivesStillLeavesItWhole) {
    // Closing the last window ends every event loop; the text must not stay half there.
    const std::string text = manySliceText();
    WhileArriving arriving(memo, [] { QCoreApplication::exit(0); });
    memo.setText(text);
    ASSERT_TRUE(arriving.ran);
    EXPECT_EQ(memo.Text(), text);
    EXPECT_TRUE(freshConversion(memo) == everyBreakAsCrLf(text));
    EXPECT_GT(memo.verticalScrollBar()->maximum(), memo.document()->blockCount() / 2);
}
