/*
 * Hands each block of sound to the output before adding it to the call's timeline, and queues the
 * marks that markEvent accepts; cancellation and new parameters come straight from the call.
 */
#include "PlaybackSink.h"

#include "AudioOutput.h"
#include "SpeechCall.h"
#include "SpeechEvents.h"

namespace zv {

PlaybackSink::PlaybackSink(SpeechCall& call, AudioOutput* output, SpeechEventQueue& events)
    : call_(call), output_(output), events_(events) {}

bool PlaybackSink::audio(const std::int16_t* samples, std::size_t count) {
    // A refused block stops here uncounted, so the timeline holds only samples the output took.
    if (output_ && !output_->push(samples, count)) return false;
    call_.advance(std::int64_t(count));
    return !call_.cancelled();
}

void PlaybackSink::mark(const WordMark& mark) {
    SpeechEvent e;
    if (markEvent(call_.text(), mark, e)) events_.post(std::move(e));
}

bool PlaybackSink::cancelled() const { return call_.cancelled(); }

bool PlaybackSink::changedParams(EngineParams& params) { return call_.takeParams(params); }

}  // namespace zv
