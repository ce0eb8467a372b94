#pragma once
// The stress dictionary in espeak-ng's phoneme input: the primary stress placed in the
// engine's phonemes of a word, and the text to synthesise with the matched words in
// "[[ ]]", with the way back to the original text's positions.
#include "Lexicon.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The engine's phonemes for one word of a respelling, phoneme names separated by "_"
// (espeak-ng's ASCII names; the stress marks "'" and "," stand before a vowel), with
// the primary stress moved to the vowel phoneme number vowelIndex; that vowel takes its
// full sound where the engine had reduced it, and a vowel that loses the engine's
// stress takes its reduced sound. The stress stays where the engine put it when the
// word's vowel phonemes cannot be paired one to one with its vowel letters.
// Returns the phonemes without separators, as the engine's phoneme input takes them.
std::string placeStress(std::string_view separatedPhonemes, int vowelIndex,
                        std::u32string_view word);

// The text handed to the engine, with the matched words replaced by their phonemes
// in "[[ ]]", and the way back from its character positions to the original text.
class SpeechRewrite {
public:
    bool changed() const { return !segments_.empty(); }
    const std::string& utf8() const { return utf8_; }
    // position: 0-based character offset in the rewritten text. Gives the offset in the
    // original text; inside a replaced word the offset and length of that original word.
    int toOriginal(int position, int& length) const;

private:
    friend class SpeechRewriteBuilder;
    friend SpeechRewrite
    rewriteForSpeech(std::u32string_view, const Lexicon&,
                     const std::function<std::string_view(int)>&,
                     const std::function<std::string(std::u32string_view, int)>&);
    struct Segment {
        int rewrittenStart = 0, rewrittenEnd = 0;
        int originalStart = 0, originalEnd = 0;
        int firstWord = 0, wordCount = 0;  // into rewrittenWords_ and originalWords_
    };
    std::string utf8_;
    std::vector<Segment> segments_;
    std::vector<int> rewrittenWords_;               // start of each phoneme word
    std::vector<Lexicon::WordSpan> originalWords_;  // the original word it stands for
};

// phonemes(entry): the engine's phoneme input for the entry's pronunciation, words
// separated by spaces, valid until rewriteForSpeech returns; empty text leaves the word
// as it is. Called once per match.
// The stress marks of the text (findStressMarks) are never spoken, and a marked word is
// never the dictionary's: markedWord(word, vowelIndex) gives the phoneme input for a
// word with a usable mark (the word without its mark, the index of its stressed vowel);
// empty text, or no markedWord, leaves the word as written without its marks. A word
// whose mark is not usable is spoken as written without it.
// A "[[" already in the text is defused (its second "[" becomes a blank) so that only
// the dictionary's words are read as phonemes; a NUL becomes a blank.
SpeechRewrite
rewriteForSpeech(std::u32string_view text, const Lexicon& lexicon,
                 const std::function<std::string_view(int)>& phonemes,
                 const std::function<std::string(std::u32string_view, int)>& markedWord = {});

}  // namespace zv
