#pragma once
// A generated Russian book in Windows-1251: paragraphs of random words, each ended by
// CR LF, the same for the same seed.
#include "Cp1251.h"

#include <random>
#include <string>
#include <vector>

namespace zv::bench {

inline std::string makeBook(size_t bytes, unsigned seed, int minWords, int maxWords) {
    const char* words[] = {"книга",  "читать", "голос",    "слово", "тихо",    "вечером",
                           "дорога", "лес",    "«Привет»", "—",     "сказал",  "он",
                           "и",      "ушёл",   "домой.",   "Она",   "молчала,"};
    std::vector<std::string> cp;
    for (const char* w : words) cp.push_back(cp1251(w));
    std::mt19937 rng(seed);
    std::string text;
    text.reserve(bytes + 1024);
    while (text.size() < bytes) {
        const int n = minWords + int(rng() % unsigned(maxWords - minWords + 1));
        for (int i = 0; i < n; ++i) {
            if (i) text += ' ';
            text += cp[rng() % cp.size()];
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace zv::bench
