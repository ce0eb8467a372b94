#pragma once
// The stress editor's entry list without its widget: rows of list text and the entry
// each carries, kept in the list's collation order as a sorted list control keeps them
// (a row added goes to its sorted place; a row whose entry changes stays where it is
// until the list is sorted again).
#include "DictionaryFile.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace zv {

// The list's collation: letter case is ignored first; punctuation and other signs sort
// before digits, digits before letters, so a text that begins with "=" comes before
// texts that begin with a letter or a digit.
int compareListTexts(QStringView a, QStringView b);

// Word + "=" + Pronunciation.
QString listText(const TRecord& record);

class EntryList {
public:
    // A row's text is made from its entry when asked for (a list shows few rows at a time):
    // a large dictionary is not held a second time as list texts.
    struct Row {
        TRecord record;
    };

    int count() const { return int(rows_.size()); }
    const Row& row(int index) const { return rows_[size_t(index)]; }
    // The row's list text: listText of its entry.
    QString text(int index) const { return listText(rows_[size_t(index)].record); }
    TRecord& record(int index) { return rows_[size_t(index)].record; }

    void clear() { rows_.clear(); }
    // Where a row of this text goes: after the rows of equal text.
    int sortedIndex(const QString& text) const;
    // Adds a row at its sorted place (after rows of equal text); returns its index.
    int add(TRecord record);
    // Replaces the rows by the entries, each at its sorted place.
    void assign(std::vector<TRecord> records);
    void remove(int index);
    // Sorts again (rows of equal text keep their order).
    void sort();
    // Index of the row whose entry has this id, -1 when none.
    int indexOfId(int id) const;
    // The entries in list order.
    std::vector<TRecord> records() const;

private:
    std::vector<Row> rows_;
};

}  // namespace zv
