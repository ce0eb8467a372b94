#pragma once
// The normaliser in front of an engine: for a Russian voice the engine speaks the text
// with its numbers and abbreviations in words, and its word marks come back pointing at
// the words of the text it was given.
#include "Lexicon.h"
#include "Normalise.h"
#include "SpeechEngine.h"

#include <string>
#include <string_view>

namespace zv {

// Whether the engines of this process read numbers and abbreviations in words (on by
// default). One switch for the process: the window sets it, a synthesis worker takes it
// from each request.
void setNormalisedSpeech(bool on);
bool normalisedSpeech();

class SpokenInput {
public:
    // chars: the text passed to the engine. The words the lexicon names stay as they are,
    // for the dictionary to speak.
    SpokenInput(std::u32string_view chars, const Lexicon* lexicon);
    bool changed() const { return spoken_.changed(); }
    const std::string& utf8() const { return utf8_; }
    void toOriginal(WordMark& mark) const;

private:
    SpokenText spoken_;
    std::string utf8_;
};

// Passes marks on with their positions in the original text.
class OriginalPositions : public SynthesisSink {
public:
    OriginalPositions(SynthesisSink& inner, const SpokenInput& input)
        : inner_(inner), input_(input) {}
    bool audio(const std::int16_t* samples, std::size_t count) override {
        return inner_.audio(samples, count);
    }
    // The words said for one original word ("1812": four of them) are one word of the
    // text: its first mark stands for all.
    void mark(const WordMark& mark) override {
        WordMark m = mark;
        input_.toOriginal(m);
        if (m.kind == WordMark::Word) {
            if (m.start < lastEnd_) return;
            lastEnd_ = m.start + m.length;
        }
        inner_.mark(m);
    }
    bool cancelled() const override { return inner_.cancelled(); }
    bool changedParams(EngineParams& params) override { return inner_.changedParams(params); }

private:
    SynthesisSink& inner_;
    const SpokenInput& input_;
    int lastEnd_ = 0;
};

// For an engine's synthesize: when the normaliser changes the Russian text `chars`, speaks
// what it gives through `speak` (the engine's own synthesize, entered again with
// `normalising` set, so that the text is not normalised twice), its marks mapped back to
// `chars`, and returns true. False when the text is to be spoken as it stands.
template <class Speak>
bool speakNormalised(std::u32string_view chars, const Lexicon* lexicon, SynthesisSink& sink,
                     bool& normalising, Speak&& speak) {
    if (!normalisedSpeech() || normalising) return false;
    const SpokenInput spoken(chars, lexicon);
    if (!spoken.changed()) return false;
    OriginalPositions mapped(sink, spoken);
    normalising = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{normalising};
    speak(spoken.utf8(), mapped);
    return true;
}

}  // namespace zv
