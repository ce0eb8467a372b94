#pragma once
// The stress dictionary in espeak-ng's terms: a pronunciation becomes the engine's own
// phonemes (espeak_TextToPhonemes on the respelling, the primary stress moved to the
// marked vowel), handed over in "[[ ]]" phoneme input. espeak-ng keeps global state:
// only the engine's synthesis thread uses this, with the voice already loaded.
#include "EspeakRewrite.h"

#include <QString>
#include <memory>
#include <string>
#include <unordered_map>

namespace zv {

class EspeakDictionary {
public:
    void setFile(const QString& path) { path_ = path; }
    // Entries given as the lines of a dictionary file (a synthesis worker's, for the one
    // text it speaks next) take the place of the file, until the next call.
    void setEntries(std::string fileBytes);
    // The text to synthesise for the loaded voice; unchanged (changed() false) when no
    // word of the text is in the dictionary and it has no stress marks. The dictionary and
    // the text's stress marks apply to a Russian voice; for another the marks are only
    // left out.
    SpeechRewrite rewrite(std::u32string_view text, int voice, bool russian);
    // The entries in use now (given ones, else the file's).
    const Lexicon& lexicon() { return given_ ? *given_ : file_.current(path_); }

private:
    std::string phonemes(const PreparedPronunciation& pronunciation);

    QString path_;
    LexiconFile file_;
    std::unique_ptr<const Lexicon> given_;  // by setEntries
    std::uint64_t givenGeneration_ = 0;
    // Phonemes per entry, for one lexicon and one voice.
    std::unordered_map<int, std::string> cache_;
    std::uint64_t cacheGeneration_ = 0;
    int cacheVoice_ = -1;
};

}  // namespace zv
