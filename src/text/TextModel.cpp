#include "TextModel.h"

#include "Cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace zv {
namespace {

constexpr char16_t kParagraph = 0x2029;

bool isBreakChar(QChar c) { return c.unicode() == kParagraph || c == u'\n' || c == u'\r'; }

// The vowels a stress mark follows.
bool isCyrillicVowel(char16_t c) {
    static constexpr std::u16string_view kVowels = u"аеёиоуыэюяАЕЁИОУЫЭЮЯ";
    return kVowels.find(c) != std::u16string_view::npos;
}

// The byte a widget character is stored as.
char storedByte(QChar c) {
    return c.unicode() == kShownStressMark ? kStressMarkByte
                                           : static_cast<char>(unicodeToCp1251(c.unicode()));
}

}  // namespace

TextModel::TextModel(int longestShownParagraph) : longest_(std::max(2, longestShownParagraph)) {
    assign(std::string());
}

void TextModel::update(int n) {
    Node& x = nodes_[n];
    x.count = 1 + countOf(x.left) + countOf(x.right);
    x.sumW = x.len + (x.brk != Break::None ? 1 : 0) + sizeW(x.left) + sizeW(x.right);
    x.sumB = x.len + breakBytes(x.brk) + sizeB(x.left) + sizeB(x.right);
}

int TextModel::newNode(Para p) {
    // xorshift32: priorities only need to be independent of the text.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    const Node node{-1, -1, seed_, p.len, p.brk, 1, 0, 0};
    int n;
    if (!free_.empty()) {
        n = free_.back();
        free_.pop_back();
        nodes_[static_cast<std::size_t>(n)] = node;
    } else {
        n = static_cast<int>(nodes_.size());
        nodes_.push_back(node);
    }
    update(n);
    return n;
}

void TextModel::freeTree(int n) {
    if (n < 0) return;
    freeTree(nodes_[n].left);
    freeTree(nodes_[n].right);
    free_.push_back(n);
}

// A treap over the paragraphs in text order, built in linear time along its right spine.
int TextModel::build(const std::vector<Para>& paras) {
    std::vector<int> spine;
    for (const Para& p : paras) {
        const int n = newNode(p);
        int last = -1;
        while (!spine.empty() && nodes_[spine.back()].priority < nodes_[n].priority) {
            last = spine.back();
            spine.pop_back();
            update(last);  // its right side is complete
        }
        nodes_[n].left = last;
        if (!spine.empty()) nodes_[spine.back()].right = n;
        spine.push_back(n);
    }
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) update(*it);
    return spine.empty() ? -1 : spine.front();
}

void TextModel::split(int t, int k, int& a, int& b) {
    if (t < 0) {
        a = b = -1;
        return;
    }
    if (countOf(nodes_[t].left) < k) {
        int r = -1;
        split(nodes_[t].right, k - countOf(nodes_[t].left) - 1, r, b);
        nodes_[t].right = r;
        a = t;
    } else {
        int l = -1;
        split(nodes_[t].left, k, a, l);
        nodes_[t].left = l;
        b = t;
    }
    update(t);
}

int TextModel::merge(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    if (nodes_[a].priority > nodes_[b].priority) {
        const int r = merge(nodes_[a].right, b);
        nodes_[a].right = r;
        update(a);
        return a;
    }
    const int l = merge(a, nodes_[b].left);
    nodes_[b].left = l;
    update(b);
    return b;
}

void TextModel::assign(std::string bytes) {
    bytes_ = std::move(bytes);
    // Room to type into, so that an edit moves the bytes after it but seldom the whole text.
    bytes_.reserve(bytes_.size() + bytes_.size() / 16 + 4096);
    std::vector<Para> paras;
    const char* const text = bytes_.data();
    const std::int32_t half = longest_ / 2;
    // A line from `start` of `len` characters, cut into the pieces the widget shows.
    const auto addLine = [&](std::size_t start, std::int32_t len, Break brk) {
        while (len > longest_) {
            std::int32_t piece = longest_;
            while (piece > half && text[start + static_cast<std::size_t>(piece) - 1] != ' ')
                --piece;
            if (piece == half)
                piece = longest_;  // no space in the second half: cut at the allowance
            paras.push_back({piece, Break::Soft});
            start += static_cast<std::size_t>(piece);
            len -= piece;
        }
        paras.push_back({len, brk});
    };
    // Line ends are rare: the next CR and the next LF are each found with the library's
    // fast scan, and looked for again only once passed.
    const std::size_t size = bytes_.size();
    const auto next = [&](char c, std::size_t from) {
        const void* hit = from < size ? std::memchr(text + from, c, size - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text) : size;
    };
    std::size_t nextCr = next('\r', 0), nextLf = next('\n', 0);
    std::size_t lineStart = 0;
    while (std::min(nextCr, nextLf) < size) {
        const std::size_t e = std::min(nextCr, nextLf);
        const auto len = static_cast<std::int32_t>(e - lineStart);
        if (e == nextCr) {
            const bool pair = nextLf == e + 1 && nextLf < size;
            addLine(lineStart, len, pair ? Break::CrLf : Break::Cr);
            lineStart = e + (pair ? 2 : 1);
        } else {
            addLine(lineStart, len, Break::Lf);
            lineStart = e + 1;
        }
        if (nextCr < lineStart) nextCr = next('\r', lineStart);
        if (nextLf < lineStart) nextLf = next('\n', lineStart);
    }
    addLine(lineStart, static_cast<std::int32_t>(bytes_.size() - lineStart), Break::None);
    nodes_.clear();
    free_.clear();
    nodes_.reserve(paras.size());
    root_ = build(paras);
}

int TextModel::widgetLength() const { return sizeW(root_); }

int TextModel::paragraphCount() const { return countOf(root_); }

QString TextModel::widgetText() const { return widgetRange(0, widgetLength()); }

QString TextModel::widgetRange(int from, int to) const {
    from = std::clamp(from, 0, widgetLength());
    to = std::clamp(to, from, widgetLength());
    QString out(to - from, Qt::Uninitialized);
    QChar* d = out.data();
    // The code page's table at hand: a big text goes to the widget through here.
    static const std::array<char16_t, 256> unicodeOf = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = cp1251ToUnicode(static_cast<unsigned char>(b));
        return t;
    }();
    // Paragraph by paragraph: its characters, then its break.
    for (int w = from; w < to;) {
        const Found f = find(w, true);
        const int offset = w - f.widget;
        const int take = std::min(f.len - offset, to - w);
        const char* src = bytes_.data() + f.byte + offset;
        for (int k = 0; k < take; ++k) {
            const auto b = static_cast<unsigned char>(src[k]);
            // The byte before is in the same paragraph when this is not its first.
            const bool shownMark =
                b == kStressMarkByte && offset + k > 0 &&
                isCyrillicVowel(unicodeOf[static_cast<unsigned char>(src[k - 1])]);
            *d++ = QChar(shownMark ? kShownStressMark : unicodeOf[b]);
        }
        w += take;
        if (w < to) {
            *d++ = QChar(kParagraph);
            ++w;
        }
    }
    return out;
}

bool TextModel::isSoftBreak(int widgetPos) const {
    if (widgetPos < 0 || widgetPos >= widgetLength()) return false;
    const Found f = find(widgetPos, true);
    return widgetPos - f.widget == f.len && f.brk == Break::Soft;
}

// Walks down to the paragraph holding widget position or byte offset `key`; the end of
// the text falls in the last paragraph.
TextModel::Found TextModel::find(int key, bool byWidget) const {
    Found f{0, 0, 0, 0, Break::None};
    int n = root_;
    for (;;) {
        const Node& x = nodes_[n];
        const int leftSize = byWidget ? sizeW(x.left) : sizeB(x.left);
        if (key < leftSize) {
            n = x.left;
            continue;
        }
        key -= leftSize;
        f.widget += sizeW(x.left);
        f.byte += sizeB(x.left);
        f.index += countOf(x.left);
        const int ownW = x.len + (x.brk != Break::None ? 1 : 0);
        const int ownB = x.len + breakBytes(x.brk);
        if (key < (byWidget ? ownW : ownB) || x.right < 0) {  // no right side only at the end
            f.len = x.len;
            f.brk = x.brk;
            return f;
        }
        key -= byWidget ? ownW : ownB;
        f.widget += ownW;
        f.byte += ownB;
        f.index += 1;
        n = x.right;
    }
}

int TextModel::toWidget(int byteOffset) const {
    const int b = std::clamp(byteOffset, 0, byteLength());
    const Found f = find(b, false);
    return f.widget + std::min(b - f.byte, f.len);  // between CR and LF: the break itself
}

int TextModel::toByte(int widgetPos) const {
    const int w = std::clamp(widgetPos, 0, widgetLength());
    const Found f = find(w, true);
    return f.byte + (w - f.widget);
}

bool TextModel::applyEdit(int pos, int removed, QStringView added) {
    const int oldW = widgetLength();
    pos = std::clamp(pos, 0, oldW);
    removed = std::clamp(removed, 0, oldW - pos);

    // Qt may report a wider range than really changed; keep what stayed the same, so that
    // the bytes there (a lone CR or LF above all) are not rewritten.
    if (removed > 0 && !added.empty()) {
        const QString old = widgetRange(pos, pos + removed);
        const auto same = [](QChar a, QChar b) {
            return a == b || (isBreakChar(a) && isBreakChar(b));
        };
        qsizetype p = 0;
        const qsizetype common = std::min(old.size(), added.size());
        while (p < common && same(old[p], added[p])) ++p;
        qsizetype s = 0;
        while (s < common - p && same(old[old.size() - 1 - s], added[added.size() - 1 - s])) ++s;
        pos += static_cast<int>(p);
        removed -= static_cast<int>(p + s);
        added = added.mid(p, added.size() - p - s);
    }
    if (removed == 0 && added.empty()) return false;

    const Found f0 = find(pos, true);
    const int q = pos + removed;
    const Found f1 = find(q, true);
    const int b0 = f0.byte + (pos - f0.widget);
    const int b1 = f1.byte + (q - f1.widget);

    // The paragraphs f0 .. f1 become: f0's head, the added text split at its breaks, f1's tail.
    std::vector<Para> paras;
    std::string addedBytes;
    addedBytes.reserve(static_cast<std::size_t>(added.size()) + 16);
    int len = pos - f0.widget;
    for (qsizetype i = 0; i < added.size(); ++i) {
        const QChar c = added[i];
        if (isBreakChar(c)) {
            if (c == u'\r' && i + 1 < added.size() && added[i + 1] == u'\n') ++i;
            paras.push_back({len, Break::CrLf});
            addedBytes += "\r\n";
            len = 0;
        } else {
            addedBytes += storedByte(c);
            ++len;
        }
    }
    paras.push_back({len + f1.len - (q - f1.widget), f1.brk});

    // An empty paragraph ending in a lone LF right after a lone CR would read back as one
    // CR LF; store its break as CR LF instead, so the bytes still say what the widget shows.
    if (paras.size() == 1 && paras[0].len == 0 && paras[0].brk == Break::Lf && f0.index > 0 &&
        bytes_[static_cast<std::size_t>(f0.byte) - 1] == '\r') {
        paras[0].brk = Break::CrLf;
        addedBytes.assign(1, '\r');
    }

    // Removing only soft breaks joins paragraphs without changing a byte.
    const bool changed =
        std::string_view(bytes_).substr(static_cast<std::size_t>(b0),
                                        static_cast<std::size_t>(b1 - b0)) != addedBytes;
    if (changed)
        bytes_.replace(static_cast<std::size_t>(b0), static_cast<std::size_t>(b1 - b0), addedBytes);

    int head = -1, rest = -1, gone = -1, tail = -1;
    split(root_, f0.index, head, rest);
    split(rest, f1.index - f0.index + 1, gone, tail);
    freeTree(gone);
    root_ = merge(merge(head, build(paras)), tail);
    return changed;
}

std::string TextModel::fromWidgetText(QStringView text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isBreakChar(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += "\r\n";
        } else {
            out += storedByte(c);
        }
    }
    return out;
}

QString sanitizeForCp1251(QStringView text) {
    QString out;
    out.reserve(text.size());
    // The line breaks of the widget stay; what lies between them is folded.
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBreakChar(text[i])) continue;
        out += foldToCp1251(text.mid(from, i - from));
        if (i < text.size()) out += text[i];
        from = i + 1;
    }
    return out;
}

bool needsSanitizing(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return !isBreakChar(c) && !cp1251CanHold(c.unicode()); });
}

bool needsSanitizingShown(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return !isBreakChar(c) && c.unicode() != kShownStressMark && !cp1251CanHold(c.unicode());
    });
}

QString showStressMarks(QString text) {
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i] == QChar(kStressMark) && isCyrillicVowel(text[i - 1].unicode()))
            text[i] = QChar(kShownStressMark);
    return text;
}

}  // namespace zv
