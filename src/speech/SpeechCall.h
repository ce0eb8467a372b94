#pragma once
// What the window thread and the engine thread share during one Speak or SpeakToFile
// call: the text, the stop and pause requests, new parameters, and how much audio the
// synthesis has made. Every member is safe to use from either thread.
#include "SpeechEngine.h"
#include "SpokenSegments.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace zv {

class SpeechCall {
public:
    // text: Windows-1251, as the caller passed it. parts: how it is spoken, by the roles of
    // its dialogue and with its pauses (SpokenParts.h); none: at once, with `params`.
    explicit SpeechCall(std::string text, EngineParams params,
                        std::vector<SpokenSegment> parts = {});

    const std::string& text() const { return text_; }  // Windows-1251
    int chars() const { return int(text_.size()); }
    const std::vector<SpokenSegment>& parts() const { return parts_; }
    // The values the call began with, those of its parts spoken as the whole text would be.
    const EngineParams& firstParams() const { return firstParams_; }

    // Ends the synthesis at its next chance; wakes a held one.
    void cancel();
    bool cancelled() const { return cancel_.load(); }

    // A held synthesis waits in waitWhileHeld (pausing a recording).
    void hold(bool on);
    // False once cancelled.
    bool waitWhileHeld();

    // New parameters from the window thread; the synthesis takes them at its next chance.
    void offerParams(const EngineParams& params);
    // True, with the values, when new ones were offered since the last call.
    bool takeParams(EngineParams& params);
    EngineParams params() const;

    // Samples of audio the synthesis has made so far.
    void advance(std::int64_t samples) { timeline_ += samples; }
    std::int64_t timeline() const { return timeline_.load(); }

private:
    const std::string text_;
    const std::vector<SpokenSegment> parts_;
    const EngineParams firstParams_;
    std::atomic<bool> cancel_{false};
    std::mutex holdMutex_;
    std::condition_variable holdWake_;
    bool held_ = false;
    mutable std::mutex paramsMutex_;
    EngineParams params_;
    bool paramsChanged_ = false;
    std::atomic<std::int64_t> timeline_{0};
};

}  // namespace zv
