#include "SentenceCut.h"

#include "SentenceEnds.h"

#include <algorithm>

namespace zv {

namespace {

bool isBlank(unsigned char c) { return c <= 32; }

// The first place in [from, to) just past a sentence end and the blanks after it; 0 if none.
// The stop of an abbreviation ("т. е.", "в 1812 г.", "А. С.") is no sentence end.
std::size_t sentenceCut(const std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (!isSentenceStop(static_cast<unsigned char>(text[i]))) continue;
        std::size_t j = pastStops(text, i);
        if (j >= text.size() || !isBlank(static_cast<unsigned char>(text[j])) ||
            !endsSentence(text, i)) {
            i = j - 1;  // the stops after this one belong to it
            continue;
        }
        while (j < text.size() && isBlank(static_cast<unsigned char>(text[j]))) ++j;
        return j;
    }
    return 0;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> cutAtSentences(const std::string& text,
                                                                std::size_t target) {
    target = std::max<std::size_t>(target, 1);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const std::size_t n = text.size();
    std::size_t start = 0;
    // The last piece takes what is left when that is less than half a piece more.
    while (n - start > target + target / 2) {
        const std::size_t aim = start + target;
        std::size_t cut = sentenceCut(text, aim, std::min(n, aim + target));
        if (cut == 0) cut = sentenceCut(text, start + target / 2, aim);
        if (cut == 0) {
            // No sentence end near: the next blank will do, else the aim itself.
            cut = aim;
            while (cut < n && !isBlank(static_cast<unsigned char>(text[cut]))) ++cut;
            while (cut < n && isBlank(static_cast<unsigned char>(text[cut]))) ++cut;
        }
        if (cut >= n || n - cut < target / 2) break;  // too little left for a piece of its own
        out.emplace_back(start, cut - start);
        start = cut;
    }
    out.emplace_back(start, n - start);
    return out;
}

}  // namespace zv
