/*
 * Turns dictionary entries and stress marks in a text into espeak-ng phonemes. rewrite() picks the
 * lexicon, then hands rewriteForSpeech() two callbacks that both end in phonemes(), one for
 * entries and one for marked words. Entry results are cached, and marked words are converted anew
 * each time.
 */
#include "EspeakDictionary.h"

#include "StressMarks.h"

#include <espeak-ng/speak_lib.h>

#include <QString>

namespace zv {

void EspeakDictionary::setEntries(std::string fileBytes) {
    given_ = std::make_unique<const Lexicon>(Lexicon::fromFileBytes(std::move(fileBytes)));
    // Apart from the file's generations: the top bit set.
    givenGeneration_ = (givenGeneration_ + 1) | (std::uint64_t(1) << 63);
}

SpeechRewrite EspeakDictionary::rewrite(std::u32string_view text, int voice, bool russian) {
    static const Lexicon none;
    const Lexicon& lexicon = !russian ? none : given_ ? *given_ : file_.current(path_);
    // Read after current(), which may reload the file and change its generation.
    const std::uint64_t generation = given_ ? givenGeneration_ : file_.generation();
    if (lexicon.empty() && text.find(kStressMarkCharacter) == std::u32string_view::npos) return {};
    // Cached phonemes are keyed by entry index alone, so they hold for one lexicon and one voice;
    // a change of either empties the cache.
    if (russian && (generation != cacheGeneration_ || voice != cacheVoice_)) {
        cache_.clear();
        cacheGeneration_ = generation;
        cacheVoice_ = voice;
    }
    // A word the text marks stressed: its phonemes with the stress moved, as for an entry.
    auto marked = [&](std::u32string_view word, int vowel) {
        return phonemes(PreparedPronunciation{{std::u32string(word)}, {vowel}});
    };
    return rewriteForSpeech(
        text, lexicon,
        [&](int entry) -> std::string_view {
            auto it = cache_.find(entry);
            if (it == cache_.end())
                it = cache_.emplace(entry, phonemes(lexicon.pronunciation(entry))).first;
            // The returned view stays valid while further entries are added, because unordered_map
            // does not move its elements when it grows.
            return it->second;
        },
        russian ? std::function<std::string(std::u32string_view, int)>(marked) : nullptr);
}

std::string EspeakDictionary::phonemes(const PreparedPronunciation& p) {
    std::string out;
    for (size_t i = 0; i < p.words.size(); ++i) {
        const QByteArray utf8 =
            QString::fromUcs4(p.words[i].data(), qsizetype(p.words[i].size())).toUtf8();
        // Phoneme names separated by "_", so that the vowels can be told apart.
        std::string separated;
        // espeak converts one clause per call and advances next, setting it to null at the end of
        // the text; hence the loop.
        const void* next = utf8.constData();
        while (next) {
            const void* before = next;
            const char* ph = espeak_TextToPhonemes(&next, espeakCHARS_UTF8, int('_') << 8);
            if (ph && *ph) {
                if (!separated.empty()) separated.push_back(' ');
                separated += ph;
            }
            // Without progress the loop would never end.
            if (next == before) break;
        }
        const std::string word = placeStress(separated, p.stressedVowel[i], p.words[i]);
        // A word that yields no phonemes is dropped before the separator is added, so no stray
        // blank remains.
        if (word.empty()) continue;
        if (!out.empty()) out.push_back(' ');
        out += word;
    }
    return out;
}

}  // namespace zv
