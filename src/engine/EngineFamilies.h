#pragma once
// One voice list over the program's engine families: RHVoice's Russian voices first, then
// espeak-ng's Russian ones, then the other languages (RHVoice's before espeak-ng's). A
// voice index means the same in the program and in every synthesis worker; each call
// goes to the family of the current voice.
#include "SpeechEngine.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv {

class EspeakEngine;

class CombinedEngine : public SpeechEngine {
public:
    CombinedEngine();
    ~CombinedEngine() override;

    void connect() override;
    // Whether connect() reads the default voice's data at once (so that the first word
    // comes soon); a synthesis worker loads only the voice it is asked for.
    void setLoadDefaultVoice(bool on) { loadDefaultVoice_ = on; }
    // The engine of the current voice (espeak-ng's when none is set).
    QString engineName() const override;
    QString engineNameOf(int voice) const override;
    int sampleRate() const override;
    int sampleRateOf(int voice) const override;
    bool producesAudio() const override { return true; }
    std::vector<VoiceDescription> voices() const override;
    EngineRanges ranges() const override;
    EngineRanges rangesOf(int voice) const override;
    void setVoice(int index) override;
    void setParams(const EngineParams& params) override;
    void synthesize(const std::string& utf8, SynthesisSink& sink) override;
    void setDictionaryFile(const QString& path) override;
    bool recordsInWorkers() const override { return true; }
    // For a synthesis worker: see EspeakEngine and RhvoiceEngine.
    void setEndPause(bool on);
    void setDictionaryEntries(const std::string& fileBytes);

    // One loudness for every voice (see Loudness.h): while on, each voice's audio leaves
    // synthesize() with that voice's gain and under the true-peak ceiling; off, as the
    // engine gives it. The pitch changes a voice's loudness by up to 7 LU over its range (the
    // rate by less than 1, the volume is the listener's own), so a voice is measured at each
    // pitch it speaks with: at its first synthesis there, unless the cache has it.
    void setLoudness(bool on) override { loudness_ = on; }
    void prepareLoudness(int voice, int pitch) override;
    bool loudness() const { return loudness_; }
    // Whether a voice's loudness at a pitch (engine units) is known without speaking
    // (measured in this process, or in the cache).
    bool loudnessKnown(int voice, int pitch);
    // Speaks the reference text with the voice at the pitch and its normal rate and volume,
    // and returns its loudness (nullopt when it gave none), keeping it in the cache; the
    // voice and parameters set before are set again after. Throws zv::Error.
    std::optional<double> measureLoudness(int voice, int pitch);
    // A measurement made elsewhere (a child process), for this process to use.
    void rememberLoudness(int voice, int pitch, std::optional<double> lufs) {
        loudnessOf_[{voice, pitch}] = lufs;
    }
    // The gain of a voice at a pitch in decibels, measuring it when it is not known.
    double loudnessGainDb(int voice, int pitch);
    // What the cache knows a measurement by: a new engine version, another voice of the
    // same name or another reference text is measured anew.
    QString loudnessKey(int voice, int pitch) const;
    // The pitch the current voice speaks with.
    int currentPitch() const;

private:
    struct Entry {
        VoiceDescription description;
        SpeechEngine* family = nullptr;
        int index = 0;  // in the family's own list
    };
    const Entry* entryAt(int voice) const;

    std::unique_ptr<EspeakEngine> espeak_;
    std::unique_ptr<SpeechEngine> rhvoice_;  // RHVoice's; null in a build without its header
    std::vector<Entry> entries_;
    int voice_ = -1;
    std::optional<EngineParams> params_;  // as last set, put back after a measurement
    bool loudness_ = false;
    // By voice and pitch; nullopt: the voice gave no loudness there.
    std::map<std::pair<int, int>, std::optional<double>> loudnessOf_;
    bool connected_ = false;
    bool loadDefaultVoice_ = true;
};

}  // namespace zv
