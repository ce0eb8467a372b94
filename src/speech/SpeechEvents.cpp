#include "SpeechEvents.h"

#include "SpeechEngine.h"
#include "SpeechText.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace zv {

namespace {
const QEvent::Type kWakeEvent = QEvent::Type(QEvent::registerEventType());
}  // namespace

SpeechEventQueue::SpeechEventQueue(std::function<void()> onWake) : onWake_(std::move(onWake)) {}

void SpeechEventQueue::post(SpeechEvent event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    wake();
}

void SpeechEventQueue::wake() {
    // One wake in the event queue at a time: the handler takes everything that is there.
    if (wakePosted_.exchange(true)) return;
    // Made under the lock that event() takes before reading it: Qt's own hand-over of a
    // posted event is invisible to the thread sanitizer, this one is not.
    QEvent* e = nullptr;
    {
        std::lock_guard lock(mutex_);
        e = new QEvent(kWakeEvent);
    }
    QCoreApplication::postEvent(this, e);
}

bool SpeechEventQueue::peek(SpeechEvent& event) const {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return false;
    event = events_.front();
    return true;
}

void SpeechEventQueue::pop() {
    std::lock_guard lock(mutex_);
    if (!events_.empty()) events_.pop_front();
}

bool SpeechEventQueue::empty() const {
    std::lock_guard lock(mutex_);
    return events_.empty();
}

void SpeechEventQueue::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

bool SpeechEventQueue::event(QEvent* e) {
    { std::lock_guard lock(mutex_); }
    if (e->type() != kWakeEvent) return QObject::event(e);
    wakePosted_ = false;
    onWake_();
    return true;
}

bool markEvent(std::string_view text, const WordMark& m, SpeechEvent& event) {
    const int chars = int(text.size());
    if (m.start < 0 || m.start >= chars) return false;
    if (m.kind == WordMark::Word)
        event = {SpeechEvent::Word, m.start, std::min(m.length, chars - m.start), m.sample, {}};
    else
        event = {SpeechEvent::Sentence, m.start, sentenceLength(text, m.start), m.sample, {}};
    return true;
}

}  // namespace zv
