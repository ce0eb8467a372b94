#pragma once
// The synthesiser behind the speech component. The component runs it on its worker
// thread, one call at a time; a synthesis delivers 16-bit mono PCM at the engine's
// sample rate and word marks to a sink, and checks the sink's cancel flag often.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

struct VoiceDescription {
    QString name;         // shown in the voice list
    QString language;     // e.g. "ru"
    QString gender;       // in Russian, empty when the voice does not say
    QString description;  // what else identifies it (the engine's own voice name)
};

// Values in the engine's own units.
struct EngineParams {
    int rate = 0;
    int volume = 0;
    int pitch = 0;
    bool operator==(const EngineParams&) const = default;
};

// The span of one parameter in engine units; the component maps its track-bar
// values onto it so that the middle of the track bar is the engine's normal value.
struct ParamRange {
    int min = 0;
    int normal = 0;
    int max = 0;
};

struct EngineRanges {
    ParamRange rate, volume, pitch;
};

struct WordMark {
    enum Kind { Word, Sentence };
    Kind kind = Word;
    std::int64_t sample = 0;  // position in the synthesised audio where the mark begins
    int start = 0;            // 0-based character offset in the text given to synthesize
    int length = 0;           // in characters (0 for a sentence: the component measures it)
};

class SynthesisSink {
public:
    virtual ~SynthesisSink() = default;
    // samples == nullptr: `count` samples of silence that the engine does not render
    // (an engine without audio still advances the timeline). Returns false to stop.
    virtual bool audio(const std::int16_t* samples, std::size_t count) = 0;
    // Marks arrive in text order, before the audio they refer to.
    virtual void mark(const WordMark& mark) = 0;
    virtual bool cancelled() const = 0;
    // True, with the new values, when the parameters changed since the synthesis began
    // or since the last call; the engine applies them where it can.
    virtual bool changedParams(EngineParams& params) = 0;
};

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Loads the engine; throws zv::Error when it is not available.
    virtual void connect() = 0;
    virtual QString engineName() const = 0;
    virtual int sampleRate() const = 0;
    // For an engine of several families: the engine and the rate of a given voice.
    virtual QString engineNameOf(int voice) const {
        (void)voice;
        return engineName();
    }
    virtual int sampleRateOf(int voice) const {
        (void)voice;
        return sampleRate();
    }
    // False for an engine that only gives timestamps (the test double): the component
    // then plays nothing and paces the word events by the timeline.
    virtual bool producesAudio() const = 0;
    virtual std::vector<VoiceDescription> voices() const = 0;
    virtual EngineRanges ranges() const = 0;
    virtual EngineRanges rangesOf(int voice) const {
        (void)voice;
        return ranges();
    }
    // Called on the worker before each synthesis.
    virtual void setVoice(int index) = 0;
    virtual void setParams(const EngineParams& params) = 0;
    // Synthesises UTF-8 text; returns when done or cancelled. Throws zv::Error.
    virtual void synthesize(const std::string& utf8, SynthesisSink& sink) = 0;
    // The stress dictionary file, applied by an engine that can (called before each
    // synthesis; the engine notices changes of the file itself).
    virtual void setDictionaryFile(const QString& path) { (void)path; }
    // Whether the voices' audio is brought to one loudness, by an engine that can (called
    // before each synthesis; see Loudness.h).
    virtual void setLoudness(bool on) { (void)on; }
    // Measures a voice's loudness at a pitch now, where it is not known yet, so that its
    // first synthesis need not wait for it. Never throws: a synthesis that needs the
    // measurement tries again and reports what fails.
    virtual void prepareLoudness(int voice, int pitch) {
        (void)voice;
        (void)pitch;
    }
    // True for an engine that the synthesis worker program (zvuchar-synth) also runs, so
    // that a recording can share its text among several worker processes.
    virtual bool recordsInWorkers() const { return false; }
};

// The engines that the voices of a connected engine (voiceCount of them) come from, with
// their versions, each once and in the order of the voice list; without voices, the
// engine's own name.
inline QStringList voiceEngines(const SpeechEngine& engine, int voiceCount) {
    QStringList engines;
    for (int i = 0; i < voiceCount; ++i) {
        const QString name = engine.engineNameOf(i);
        if (!engines.contains(name)) engines << name;
    }
    if (engines.isEmpty()) engines << engine.engineName();
    return engines;
}

}  // namespace zv
