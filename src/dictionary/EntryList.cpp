#include "EntryList.h"

#include <QChar>
#include <algorithm>

namespace zv {

namespace {

// Primary weight of a character: its class, then the lower-case letter; "ё" right after "е".
char32_t weight(char16_t c) {
    const QChar ch(c);
    const int cls = ch.isLetter() ? 2 : ch.isDigit() ? 1 : 0;
    char32_t lower = ch.toLower().unicode();
    char32_t value = lower * 2;
    if (lower == 0x451) value = 0x435 * 2 + 1;  // ё
    return (char32_t(cls) << 24) | value;
}

// A text as the collation reads it.
struct PlainText {
    QStringView s;
    qsizetype size() const { return s.size(); }
    char16_t at(qsizetype i) const { return s[i].unicode(); }
};

// Word + "=" + Pronunciation read in place, without making the text.
struct EntryText {
    QStringView word, pronunciation;
    explicit EntryText(const TRecord& r) : word(r.Word), pronunciation(r.Pronunciation) {}
    qsizetype size() const { return word.size() + 1 + pronunciation.size(); }
    char16_t at(qsizetype i) const {
        if (i < word.size()) return word[i].unicode();
        return i == word.size() ? u'=' : pronunciation[i - word.size() - 1].unicode();
    }
};

template <class A, class B>
int compareTexts(const A& a, const B& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t wa = weight(a.at(i)), wb = weight(b.at(i));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Only letter case differs: a fixed order all the same, by the first code unit apart.
    for (qsizetype i = 0; i < n; ++i)
        if (a.at(i) != b.at(i)) return a.at(i) < b.at(i) ? -1 : 1;
    return 0;
}

}  // namespace

int compareListTexts(QStringView a, QStringView b) {
    return compareTexts(PlainText{a}, PlainText{b});
}

QString listText(const TRecord& record) { return record.Word + u'=' + record.Pronunciation; }

int EntryList::sortedIndex(const QString& text) const {
    const auto at =
        std::upper_bound(rows_.begin(), rows_.end(), text, [](const QString& t, const Row& r) {
            return compareTexts(PlainText{t}, EntryText(r.record)) < 0;
        });
    return int(at - rows_.begin());
}

int EntryList::add(TRecord record) {
    const int index = sortedIndex(listText(record));
    rows_.insert(rows_.begin() + index, Row{std::move(record)});
    return index;
}

void EntryList::assign(std::vector<TRecord> records) {
    rows_.clear();
    rows_.reserve(records.size());
    for (TRecord& r : records) rows_.push_back({std::move(r)});
    // Adding each at its sorted place gives the same order as a stable sort.
    sort();
}

void EntryList::remove(int index) { rows_.erase(rows_.begin() + index); }

void EntryList::sort() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
        return compareTexts(EntryText(a.record), EntryText(b.record)) < 0;
    });
}

int EntryList::indexOfId(int id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].record.Id == id) return int(i);
    return -1;
}

std::vector<TRecord> EntryList::records() const {
    std::vector<TRecord> out;
    out.reserve(rows_.size());
    for (const Row& r : rows_) out.push_back(r.record);
    return out;
}

}  // namespace zv
