#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <cstdint>

namespace zv {

// The one run state shared by reading aloud, recording, the stop and pause commands
// and the speech events. Positions are 1-based in the main text.
struct TRunState {
    std::int32_t TextLength = 0;
    std::int32_t ChunkStart = 0;
    std::int32_t ChunkStep = 0;
    std::int32_t ChunkEnd = 0;
    bool IsReading = false;
    bool IsRecording = false;
    bool StopRequested = false;
    bool IsPaused = false;
    QDateTime SessionStartTime;
    // Started together with SessionStartTime: the time taken is read from it, which
    // costs no time-zone lookup per word and does not jump when the clock is set.
    QElapsedTimer SessionClock;
    std::int32_t SessionStartPos = 0;

    void startSession() {
        SessionStartTime = QDateTime::currentDateTime();
        SessionClock.start();
    }
    // Milliseconds since the session began (0 before the first session).
    qint64 sessionElapsedMs() const { return SessionClock.isValid() ? SessionClock.elapsed() : 0; }
};

}  // namespace zv
