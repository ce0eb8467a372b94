#pragma once
// What the engine sees of a Speak call, on the engine thread: its audio goes to the sound
// output (or, for an engine without audio, only onto the call's timeline) and its marks
// become word and sentence events due when playback reaches them.
#include "SpeechEngine.h"

namespace zv {

class AudioOutput;
class SpeechCall;
class SpeechEventQueue;

class PlaybackSink : public SynthesisSink {
public:
    // output may be null: nothing is played.
    PlaybackSink(SpeechCall& call, AudioOutput* output, SpeechEventQueue& events);

    bool audio(const std::int16_t* samples, std::size_t count) override;
    void mark(const WordMark& mark) override;
    bool cancelled() const override;
    bool changedParams(EngineParams& params) override;

private:
    SpeechCall& call_;
    AudioOutput* output_;
    SpeechEventQueue& events_;
};

}  // namespace zv
