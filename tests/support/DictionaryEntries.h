#pragma once
// Dictionary entries and texts as the lexicon's tests write them.
#include "DictionaryFile.h"

#include <QList>
#include <QString>
#include <string>

namespace zv::test {

inline std::u32string u32(const QString& s) {
    std::u32string out;
    for (char32_t c : s.toUcs4()) out.push_back(c);
    return out;
}

inline TRecord entry(const char* word, const char* pronunciation, const char* flags = "") {
    return {0, QString::fromUtf8(word), QString::fromUtf8(pronunciation), QString::fromUtf8(flags)};
}

}  // namespace zv::test
