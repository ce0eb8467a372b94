#pragma once
// The figures shown on every spoken word: reading position, share read, speed, time
// left and time taken. Whole numbers; every division truncates toward zero.
#include "RunState.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace zv {

struct WordStatistics {
    std::int32_t ReadPos = 0;          // position just after the word
    std::int32_t H = 0, M = 0, S = 0;  // time taken, days dropped
    std::int32_t ElapsedSeconds = 0;
    std::int32_t Speed = 0;               // characters per second since the run began
    std::int32_t TimeLeft = 0;            // seconds
    std::int32_t Hours = 0, Minutes = 0;  // parts of TimeLeft
    std::int32_t Percent = 0;
};

// elapsedMs: the time taken since the session began, in milliseconds.
WordStatistics computeWordStatistics(const TRunState& state, int nStart, int nLength,
                                     qint64 elapsedMs);

// Texts of status bar panels 1 to 5, index = panel number (0 unused).
struct StatisticsTexts {
    QString panel[6];
};
StatisticsTexts statisticsTexts(const WordStatistics& s);

}  // namespace zv
