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

}  // namespace

int compareListTexts(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t wa = weight(a[i].unicode()), wb = weight(b[i].unicode());
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);  // only letter case differs: a fixed order all the same
}

QString listText(const TRecord& record) { return record.Word + u'=' + record.Pronunciation; }

int EntryList::sortedIndex(const QString& text) const {
    const auto at =
        std::upper_bound(rows_.begin(), rows_.end(), text, [](const QString& t, const Row& r) {
            return compareListTexts(t, r.text) < 0;
        });
    return int(at - rows_.begin());
}

int EntryList::add(TRecord record) {
    Row row{listText(record), std::move(record)};
    const int index = sortedIndex(row.text);
    rows_.insert(rows_.begin() + index, std::move(row));
    return index;
}

void EntryList::assign(std::vector<TRecord> records) {
    rows_.clear();
    rows_.reserve(records.size());
    for (TRecord& r : records) rows_.push_back({listText(r), std::move(r)});
    // Adding each at its sorted place gives the same order as a stable sort.
    sort();
}

void EntryList::updateText(int index) {
    Row& row = rows_[size_t(index)];
    row.text = listText(row.record);
}

void EntryList::remove(int index) { rows_.erase(rows_.begin() + index); }

void EntryList::sort() {
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
        return compareListTexts(a.text, b.text) < 0;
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
