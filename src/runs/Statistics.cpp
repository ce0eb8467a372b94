/*
 * Turns the run state and the span of the spoken word into reading figures, then those figures
 * into status bar texts. Nothing is kept between calls: each word recomputes everything from the
 * session's start position and elapsed time.
 */
#include "Statistics.h"

#include <cstdlib>

namespace zv {

WordStatistics computeWordStatistics(const TRunState& st, int nStart, int nLength,
                                     qint64 elapsedMs) {
    WordStatistics r;
    // Time taken, without sign, whole milliseconds; whole days are dropped.
    const qint64 ms = std::llabs(elapsedMs) % (24LL * 3600 * 1000);
    r.H = static_cast<std::int32_t>(ms / 3600000);
    r.M = static_cast<std::int32_t>(ms / 60000 % 60);
    r.S = static_cast<std::int32_t>(ms / 1000 % 60);
    r.ElapsedSeconds = 3600 * r.H + 60 * r.M + r.S;

    // ChunkStart is 1-based and nStart counts from the chunk's start: chunk 101, nStart 4 and
    // nLength 5 give 110.
    r.ReadPos = st.ChunkStart + nStart + nLength;
    // In the first second Speed stays 0, so TimeLeft stays 0 too and neither division meets a
    // zero.
    if (r.ElapsedSeconds != 0) r.Speed = (r.ReadPos - st.SessionStartPos) / r.ElapsedSeconds;
    if (r.Speed != 0) r.TimeLeft = (st.TextLength - r.ReadPos) / r.Speed;
    // 64-bit product: a book of more than 21 million characters must not overflow.
    if (st.TextLength != 0)
        r.Percent =
            static_cast<std::int32_t>(static_cast<std::int64_t>(r.ReadPos) * 100 / st.TextLength);
    // 7500 seconds left give 2 hours and 5 minutes; the remaining seconds are dropped.
    r.Hours = r.TimeLeft / 3600;
    r.Minutes = (r.TimeLeft - 3600 * r.Hours) / 60;
    return r;
}

StatisticsTexts statisticsTexts(const WordStatistics& s) {
    StatisticsTexts t;
    t.panel[1] = QStringLiteral("Позиция чтения: %1").arg(s.ReadPos);
    t.panel[2] = QStringLiteral("Прочитано: %1 %").arg(s.Percent);
    t.panel[3] = QStringLiteral("%1 симв./сек").arg(s.Speed);
    t.panel[5] = QStringLiteral("Вр. %1:%2:%3").arg(s.H).arg(s.M).arg(s.S);
    t.panel[4] = QStringLiteral("Осталось %1 ч %2 м").arg(s.Hours).arg(s.Minutes);
    return t;
}

}  // namespace zv
