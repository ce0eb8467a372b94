// The stress dictionary applied while reading a 5 MB book: the cost per 10,000-character
// chunk of finding the dictionary's words and building the text for the engine, for a
// dictionary of 10,000 entries and one of 100 (a lookup per word, so both are alike).
// Phonemes come from a cache, as in the engine after a word's first use.
//   dictionary_bench [none|100|10000]   none: the chunk's conversion alone (the anchor)
#include "Cp1251.h"
#include "EspeakRewrite.h"
#include "Lexicon.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <unordered_map>

using namespace zv;

namespace {

// Russian-looking words from syllables: a vocabulary the book and the dictionary share.
std::vector<QString> vocabulary(size_t n) {
    const char* syllables[] = {"ба", "ве", "го", "ду", "жи", "зо", "ка", "ле",
                               "ми", "но", "пу", "ра", "са", "то", "фу", "ха",
                               "це", "чи", "ша", "щу", "мо", "ло", "ры", "ня"};
    std::mt19937 rng(3);
    std::vector<QString> out;
    out.reserve(n);
    while (out.size() < n) {
        QString w;
        const int k = 2 + int(rng() % 3);
        for (int i = 0; i < k; ++i) w += QString::fromUtf8(syllables[rng() % std::size(syllables)]);
        out.push_back(w);
    }
    return out;
}

std::string makeBook(size_t bytes, const std::vector<QString>& words) {
    std::mt19937 rng(7);
    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        const int n = 10 + int(rng() % 40);
        for (int i = 0; i < n; ++i) {
            if (i) text += (rng() % 8 == 0) ? ", " : " ";
            QString w = words[rng() % words.size()];
            if (rng() % 10 == 0) w[0] = w[0].toUpper();
            text += toCp1251(w);
        }
        text += ".\r\n";
    }
    return text;
}

std::u32string chunkChars(std::string_view cp) {
    std::u32string out;
    out.reserve(cp.size());
    for (const char b : cp) out.push_back(cp1251ToUnicode(static_cast<unsigned char>(b)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "10000";
    const size_t entries = std::strcmp(mode, "none") == 0 ? 0 : size_t(std::atoi(mode));
    const std::vector<QString> words = vocabulary(20000);
    const std::string book = makeBook(5'000'000, words);

    std::vector<TRecord> records;
    for (size_t i = 0; i < entries; ++i) {
        // Every second entry ignores letter case; each stresses its second vowel.
        QString p = words[i];
        p.insert(3, u'+');
        records.push_back({int(i + 1), words[i], p, i % 2 ? QStringLiteral("/i") : QString()});
    }
    const Lexicon lexicon(records);
    std::unordered_map<int, std::string> cache;
    auto phonemes = [&](int e) -> std::string_view {
        auto it = cache.find(e);
        if (it == cache.end()) it = cache.emplace(e, "b'a ve").first;
        return it->second;
    };

    constexpr size_t kChunk = 10000;
    std::vector<double> rounds;
    size_t replaced = 0, chunks = 0, sink = 0;
    for (int round = 0; round < 7; ++round) {
        replaced = chunks = 0;
        QElapsedTimer t;
        t.start();
        for (size_t at = 0; at < book.size(); at += kChunk, ++chunks) {
            const std::u32string chars = chunkChars(std::string_view(book).substr(at, kChunk));
            if (lexicon.empty()) {
                sink += chars.size();
                continue;
            }
            const SpeechRewrite rw = rewriteForSpeech(chars, lexicon, phonemes);
            sink += rw.utf8().size();
            replaced += rw.changed();
        }
        rounds.push_back(double(t.nsecsElapsed()) / 1e3 / double(chunks));
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("dictionary of %zu entries: %zu chunks of %zu characters (%zu rewritten), %.1f us "
                "per chunk "
                "(median of %zu rounds; min %.1f, max %.1f) [%zu]\n",
                entries, chunks, kChunk, replaced, rounds[rounds.size() / 2], rounds.size(),
                rounds.front(), rounds.back(), sink % 10);
    std::printf("goal: under 1000 us per chunk for 10,000 and for 100 entries\n");
    return 0;
}
