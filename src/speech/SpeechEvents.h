#pragma once
// The events of a call on their way from the engine thread to the window thread. The
// engine thread posts them; the window thread's event queue then runs the handler that
// delivers them, in the order they happened, never from inside the posting call.
#include "SpeechEngine.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>

namespace zv {

struct SpeechEvent {
    enum Type { Start, Word, Sentence, Progress, Finished };
    Type type = Start;
    int a = 0;             // Word, Sentence: start; Progress: percent
    int b = 0;             // Word, Sentence: length
    std::int64_t due = 0;  // Word, Sentence: the sample of the call's audio where it is heard
    QString error;         // Finished: what failed, empty when nothing did
};

class SpeechEventQueue : public QObject {
public:
    // onWake runs on the thread that makes the queue, from its event loop, after posts.
    explicit SpeechEventQueue(std::function<void()> onWake);

    // From any thread.
    void post(SpeechEvent event);
    // Runs onWake again soon, from the event loop.
    void wake();

    // The owner thread only: the oldest event (false when there is none), and taking it.
    bool peek(SpeechEvent& event) const;
    void pop();
    bool empty() const;
    void clear();

protected:
    bool event(QEvent* e) override;

private:
    std::function<void()> onWake_;
    mutable std::mutex mutex_;
    std::deque<SpeechEvent> events_;
    std::atomic<bool> wakePosted_{false};
};

}  // namespace zv

namespace zv {

// A mark of the engine as the event of the call: false for a mark outside the text. A word
// keeps to the text's end; a sentence is measured in the text.
bool markEvent(std::string_view cp1251Text, const WordMark& mark, SpeechEvent& event);

}  // namespace zv
