#include "Statistics.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

struct Case {
    const char* name;
    qint64 elapsedMs;
    int textLength, chunkStart, sessionStartPos, nStart, nLength;
    // expected
    int readPos, speed, timeLeft, percent;
    const char* panel3;
    const char* panel4;
    const char* panel5;
};

class StatisticsTable : public ::testing::TestWithParam<Case> {};

TEST_P(StatisticsTable, FiguresAndTexts) {
    const Case& c = GetParam();
    TRunState st;
    st.TextLength = c.textLength;
    st.ChunkStart = c.chunkStart;
    st.SessionStartPos = c.sessionStartPos;
    const WordStatistics s = computeWordStatistics(st, c.nStart, c.nLength, c.elapsedMs);
    EXPECT_EQ(s.ReadPos, c.readPos);
    EXPECT_EQ(s.Speed, c.speed);
    EXPECT_EQ(s.TimeLeft, c.timeLeft);
    EXPECT_EQ(s.Percent, c.percent);
    const StatisticsTexts t = statisticsTexts(s);
    EXPECT_EQ(t.panel[1], QStringLiteral("Позиция чтения: %1").arg(c.readPos));
    EXPECT_EQ(t.panel[2], QStringLiteral("Прочитано: %1 %").arg(c.percent));
    EXPECT_EQ(t.panel[3], QString::fromUtf8(c.panel3));
    EXPECT_EQ(t.panel[4], QString::fromUtf8(c.panel4));
    EXPECT_EQ(t.panel[5], QString::fromUtf8(c.panel5));
}

INSTANTIATE_TEST_SUITE_P(
    Words, StatisticsTable,
    ::testing::Values(
        // Within the first second nothing is divided: speed, time left and its parts are 0.
        Case{"FirstSecond", 999, 1000, 10, 10, 5, 3, 18, 0, 0, 1, "0 симв./сек", "Осталось 0 ч 0 м",
             "Вр. 0:0:0"},
        // 1 h 2 min 5 s = 3725 s; (ReadPos - start) / 3725 = 100 cps; 7500 left -> 75 s -> 0 h 1 m.
        Case{"OneHourTwoMinutesFiveSeconds", 3725000LL + 400, 380000, 372500 - 10, 0, 5, 5, 372500,
             100, 75, 98, "100 симв./сек", "Осталось 0 ч 1 м", "Вр. 1:2:5"},
        // 100 cps with 372,000 left: 3720 s -> 1 h 2 m.
        Case{"TimeLeftHoursAndMinutes", 10000, 373000, 990, 0, 5, 5, 1000, 100, 3720, 0,
             "100 симв./сек", "Осталось 1 ч 2 м", "Вр. 0:0:10"},
        // A single-file recording from position 1 while the start field held more: negative figures.
        Case{"NegativeSpeed", 10000, 10000, 1, 5000, 0, 4, 5, -499, -20, 0, "-499 симв./сек",
             "Осталось 0 ч 0 м", "Вр. 0:0:10"},
        // More than 24 hours: days dropped, speed from the shortened time (1 h 0 m 10 s).
        Case{"MoreThanOneDay", 25LL * 3600 * 1000 + 10000, 100000, 36100 - 2, 0, 1, 1, 36100, 10,
             6390, 36, "10 симв./сек", "Осталось 1 ч 46 м", "Вр. 1:0:10"},
        // A chunk starting at position 0: the word's last character, not the one after it.
        Case{"ChunkAtZero", 0, 50, 0, 0, 0, 5, 5, 0, 0, 10, "0 симв./сек", "Осталось 0 ч 0 м",
             "Вр. 0:0:0"},
        // An empty text: no percentage division.
        Case{"EmptyText", 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, "0 симв./сек", "Осталось 0 ч 0 м",
             "Вр. 0:0:2"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Statistics, HugeBookPercentDoesNotOverflow) {
    TRunState st;
    st.TextLength = 40'000'000;
    st.ChunkStart = 30'000'000;
    EXPECT_EQ(computeWordStatistics(st, 0, 0, 0).Percent, 75);
}

}  // namespace
