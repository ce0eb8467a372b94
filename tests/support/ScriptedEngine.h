#pragma once
// A deterministic stand-in for the synthesiser, for tests and benchmarks only. Each run
// of non-blank characters is a word with one mark; each word lasts a fixed time on the
// timeline. It renders no audio (or, if asked, silence) and records what it was given.
#include "SpeechEngine.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

class ScriptedEngine : public SpeechEngine {
public:
    struct Options {
        int wordMs = 0;         // duration of each word; 0: the whole text takes no time
        bool silence = false;   // render the words as silence (then it produces audio)
        bool realTime = false;  // take each word's duration to synthesise it, like speech
        int voiceCount = 3;     // 0: no voice installed
        int firstVoice = 0;     // the first voice's number: as if those before it were removed
        bool failConnect = false;
        int sampleRate = 22050;
        int connectMs = 0;   // how long reading the voice list takes
        int setVoiceMs = 0;  // how long reading a voice's data takes
    };
    // Shared with the test: the engine belongs to the component, the record outlives it.
    struct Record {
        std::mutex mutex;
        std::vector<std::string> texts;    // UTF-8, as synthesised
        std::vector<EngineParams> params;  // each value set, in order
        std::vector<int> voices;           // each voice set
        std::vector<bool> loudness;        // each setLoudness, in order
        QString dictionaryFile;            // the stress dictionary it was last given
        int cancelled = 0;                 // syntheses that ended by a stop
        int connects = 0;
        std::thread::id connectThread;              // where the last connect ran
        std::vector<std::thread::id> voiceThreads;  // where each voice was set
    };

    explicit ScriptedEngine(Options options);
    ScriptedEngine() : ScriptedEngine(Options{}) {}
    std::shared_ptr<Record> record() const { return record_; }

    void connect() override;
    QString engineName() const override { return QStringLiteral("scripted"); }
    int sampleRate() const override { return options_.sampleRate; }
    bool producesAudio() const override { return options_.silence; }
    std::vector<VoiceDescription> voices() const override;
    EngineRanges ranges() const override;
    void setVoice(int index) override;
    void setParams(const EngineParams& params) override;
    void setDictionaryFile(const QString& path) override;
    void setLoudness(bool on) override;
    void synthesize(const std::string& utf8, SynthesisSink& sink) override;

private:
    Options options_;
    std::shared_ptr<Record> record_;
};

}  // namespace zv
