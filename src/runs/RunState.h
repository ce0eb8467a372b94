#pragma once
#include <QDateTime>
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
    std::int32_t SessionStartPos = 0;
};

} // namespace zv
