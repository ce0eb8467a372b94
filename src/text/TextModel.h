#pragma once
// The text of a text control as Windows-1251 bytes, and the index that maps it onto the
// characters the widget shows.
//
// The widget shows one character per byte, except at line breaks: a CR LF pair is ONE
// paragraph break there. A lone CR and a lone LF are each shown as a paragraph break of
// their own too, and the index remembers which byte it was, so every byte text comes back
// exactly as it was set. A break typed or pasted into the widget is stored as CR LF.
//
// A line longer than the longest paragraph the widget is given is shown as several
// paragraphs, joined by soft breaks that stand for no byte at all: a text editor lays out
// and keeps a whole paragraph at once, so one line of 50 MB would stall the window for
// seconds and take gigabytes. Each piece ends after the last space in the second half of
// its allowance, or at the allowance when that half holds no space, so the pieces break
// between words. Both sides of a soft break map to the same byte offset. Edits never add
// soft breaks; removing one changes no byte.
//
// A stress mark "`" right after a Cyrillic vowel of the same shown paragraph is shown as
// the combining acute U+0301 (за́мок); the widget's U+0301 is stored as "`" again. Still one
// character for one byte, so no offset moves.
//
// Widget positions count characters with each break as one (as QTextCursor does); byte
// offsets are 0-based. An offset between the CR and the LF of a pair maps to the break;
// a widget position maps back to the offset before the CR. Mapping takes O(log n) in the
// number of paragraphs; an edit costs O(log n) plus its own size, and one move of the
// bytes after it.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class TextModel {
public:
    // How a paragraph ends. Every paragraph but the last has a break; the last has none.
    // Soft is a break the widget shows inside a long line; it has no byte.
    enum class Break : std::uint8_t { None, CrLf, Cr, Lf, Soft };

    // Lines longer than this many characters are shown in pieces of at most this many.
    static constexpr int kLongestShownParagraph = 10000;

    explicit TextModel(int longestShownParagraph = kLongestShownParagraph);

    // Replaces the whole text; O(n).
    void assign(std::string bytes);

    const std::string& bytes() const { return bytes_; }
    int byteLength() const { return static_cast<int>(bytes_.size()); }
    int widgetLength() const;    // characters the widget shows, breaks counted once
    int paragraphCount() const;  // breaks + 1

    // The whole text as the widget shows it, each break as U+2029 (paragraph separator).
    QString widgetText() const;
    // Widget positions from .. to (clamped into the text) as the widget shows them.
    QString widgetRange(int from, int to) const;

    // The character at widget position `pos` is a soft break.
    bool isSoftBreak(int widgetPos) const;

    // Both clamp their argument into the text.
    int toWidget(int byteOffset) const;
    int toByte(int widgetPos) const;

    // Replaces `removed` widget characters at `pos` by `added` (U+2029, LF or CR in `added`
    // each being one break). A character Windows-1251 cannot hold is stored as '?', one per
    // UTF-16 unit so that positions stay in step with the widget. The parts of the range
    // that did not really change (Qt may report a wider range) keep their bytes. Returns
    // whether the bytes changed.
    bool applyEdit(int pos, int removed, QStringView added);

    // The bytes of a widget text: each break (U+2029, LF, CR or CR LF) becomes CR LF, a
    // character the code page cannot hold '?' (one per UTF-16 unit).
    static std::string fromWidgetText(QStringView text);

private:
    struct Node {
        std::int32_t left, right;
        std::uint32_t priority;
        std::int32_t len;  // characters of the paragraph, its break excluded
        Break brk;
        std::int32_t count;  // paragraphs in the subtree
        std::int32_t sumW;   // widget characters in the subtree
        std::int32_t sumB;   // bytes in the subtree
    };
    struct Para {
        std::int32_t len;
        Break brk;
    };
    struct Found {
        int index;   // paragraph number, 0-based
        int widget;  // widget position of its first character
        int byte;    // byte offset of its first character
        int len;
        Break brk;
    };

    static int breakBytes(Break b) {
        return b == Break::None || b == Break::Soft ? 0 : b == Break::CrLf ? 2 : 1;
    }
    int sizeW(int n) const { return n < 0 ? 0 : nodes_[n].sumW; }
    int sizeB(int n) const { return n < 0 ? 0 : nodes_[n].sumB; }
    int countOf(int n) const { return n < 0 ? 0 : nodes_[n].count; }
    void update(int n);
    int newNode(Para p);
    void freeTree(int n);
    int build(const std::vector<Para>& paras);
    void split(int t, int k, int& a, int& b);  // the first k paragraphs into a
    int merge(int a, int b);
    Found find(int key, bool byWidget) const;

    int longest_;
    std::string bytes_;
    std::vector<Node> nodes_;
    std::vector<std::int32_t> free_;
    std::int32_t root_ = -1;
    std::uint32_t seed_ = 0x9E3779B9u;
};

// The combining acute that the widget shows for a stress mark after a vowel.
inline constexpr char16_t kShownStressMark = 0x0301;

// A stress mark as stored ("`") or as shown after a vowel (U+0301).
inline bool isStressMarkCharacter(QChar c) {
    return c.unicode() == u'`' || c.unicode() == kShownStressMark;
}

// A text as the widget shows it: each "`" right after a Cyrillic vowel becomes U+0301.
QString showStressMarks(QString text);

// Text about to enter a text control, folded into what Windows-1251 holds as
// foldToCp1251 does (what has no form there becomes '?'). Line breaks stay.
QString sanitizeForCp1251(QStringView text);

// True when `text` holds a character that sanitizeForCp1251 would change.
bool needsSanitizing(QStringView text);
// The same for text that the widget holds, where U+0301 is a shown stress mark.
bool needsSanitizingShown(QStringView text);

}  // namespace zv
