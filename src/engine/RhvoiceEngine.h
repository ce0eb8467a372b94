#pragma once
// The RHVoice synthesiser, loaded at run time: without its library or its Russian voice
// data the engine simply has no voices. One engine per process; its synthesis carries no
// state from one text into the next.
#include "Lexicon.h"
#include "SpeechEngine.h"

#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class RhvoiceEngine : public SpeechEngine {
public:
    RhvoiceEngine();
    ~RhvoiceEngine() override;

    // Never throws: an absent library (libRHVoice.so.5, or $ZV_RHVOICE_LIBRARY when set)
    // or no Russian voice leaves the list empty.
    void connect() override;
    QString engineName() const override;
    int sampleRate() const override { return rate_.load(); }
    bool producesAudio() const override { return true; }
    std::vector<VoiceDescription> voices() const override;
    EngineRanges ranges() const override;
    // Loads the voice's data now (a short synthesis nobody hears), not at its first word.
    void setVoice(int index) override;
    void setParams(const EngineParams& params) override { params_ = params; }
    void synthesize(const std::string& utf8, SynthesisSink& sink) override;
    void setDictionaryFile(const QString& path) override { path_ = path; }
    void setDictionaryEntries(std::string fileBytes);
    bool recordsInWorkers() const override { return true; }

private:
    struct Library;
    struct Voice {
        VoiceDescription description;
        std::string profile;  // RHVoice's own name
        bool loaded = false;
    };
    const Lexicon* lexicon();

    std::unique_ptr<Library> lib_;
    std::vector<Voice> voices_;
    std::atomic<int> rate_{24000};
    int voice_ = -1;
    EngineParams params_{};
    QString path_;
    bool normalising_ = false;  // in the synthesis of a normalised text
    LexiconFile file_;
    std::unique_ptr<const Lexicon> given_;  // by setDictionaryEntries
};

// The name shown for one of RHVoice's voices: the Russian name of a Russian voice that the
// program knows, else the voice's own name.
QString rhvoiceVoiceName(const QString& name);

}  // namespace zv
