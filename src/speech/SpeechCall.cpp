/*
 * Passes requests between threads: cancel and hold share one mutex and condition variable, while
 * parameters have their own mutex and a changed flag.
 */
#include "SpeechCall.h"

namespace zv {

SpeechCall::SpeechCall(std::string text, EngineParams params, std::vector<SpokenSegment> parts)
    : text_(std::move(text)), parts_(std::move(parts)), firstParams_(params), params_(params) {}

void SpeechCall::cancel() {
    {
        // Although cancel_ is atomic, setting it outside the lock could let a waiter that just
        // tested it sleep through the notify.
        std::lock_guard lock(holdMutex_);
        cancel_ = true;
    }
    holdWake_.notify_all();
}

void SpeechCall::hold(bool on) {
    {
        std::lock_guard lock(holdMutex_);
        held_ = on;
    }
    holdWake_.notify_all();
}

bool SpeechCall::waitWhileHeld() {
    std::unique_lock lock(holdMutex_);
    holdWake_.wait(lock, [&] { return !held_ || cancel_; });
    return !cancel_;
}

void SpeechCall::offerParams(const EngineParams& params) {
    std::lock_guard lock(paramsMutex_);
    // Compares with the last offer, taken or not; of several offers between two takes, only the
    // newest is seen.
    if (params == params_) return;
    params_ = params;
    paramsChanged_ = true;
}

bool SpeechCall::takeParams(EngineParams& params) {
    std::lock_guard lock(paramsMutex_);
    if (!paramsChanged_) return false;
    paramsChanged_ = false;
    params = params_;
    return true;
}

EngineParams SpeechCall::params() const {
    std::lock_guard lock(paramsMutex_);
    return params_;
}

}  // namespace zv
