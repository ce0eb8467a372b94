#pragma once
// The espeak-ng synthesiser. espeak-ng keeps global state: create one per process.
#include "EspeakDictionary.h"
#include "SpeechEngine.h"

#include <QByteArray>
#include <string_view>

namespace zv {

class EspeakEngine : public SpeechEngine {
public:
    EspeakEngine();
    ~EspeakEngine() override;

    void connect() override;
    QString engineName() const override;
    int sampleRate() const override { return sampleRate_; }
    bool producesAudio() const override { return true; }
    std::vector<VoiceDescription> voices() const override;
    EngineRanges ranges() const override;
    void setVoice(int index) override;
    void setParams(const EngineParams& params) override;
    // Whether a text ends with the pause that follows a sentence (off by default): on for a
    // piece of a longer text, so that the pieces add up to the whole.
    void setEndPause(bool on) { endPause_ = on; }
    void synthesize(const std::string& utf8, SynthesisSink& sink) override;
    void setDictionaryFile(const QString& path) override { dictionary_.setFile(path); }
    void setDictionaryEntries(std::string fileBytes) { dictionary_.setEntries(std::move(fileBytes)); }
    bool recordsInWorkers() const override { return true; }

private:
    struct Entry {
        VoiceDescription description;
        QByteArray voiceId;  // what espeak_SetVoiceByName takes: identifier[+variant]
    };
    bool connected_ = false;
    int sampleRate_ = 22050;
    std::vector<Entry> entries_;
    int loadedVoice_ = -2;
    EngineParams applied_{};
    bool paramsApplied_ = false;
    bool endPause_ = false;
    bool normalising_ = false;  // in the synthesis of a normalised text
    EspeakDictionary dictionary_;  // applied with a Russian voice
};

// Turns espeak's word positions into exact ones. espeak reports 1-based character
// positions, repeats the position for each word of an expanded number, sometimes
// gives a length of 0 or one character, after an abbreviation may be one character
// off, and at the end of a clause may report an earlier position again. Fed the marks in order, it keeps each word once,
// at its first character, with its length in the text.
class WordMarkFixer {
public:
    explicit WordMarkFixer(std::u32string_view text) : text_(text) {}
    // position: espeak's 1-based text position. False: drop the mark.
    bool fixWord(int position, int length, WordMark& out);
    bool fixSentence(int position, WordMark& out);

private:
    std::u32string_view text_;
    int wordEnd_ = 0;
    int sentenceStart_ = -1;
};

}  // namespace zv
