// A recording's progress figures: the percentage is of the whole book, the speed and the
// time left count only what this run recorded (a resumed run began part way), and a time
// left that cannot be known yet is null, not a made-up number.
#include "RecordProgress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zv;

namespace {

TEST(RecordProgress, FiguresOfAFreshAndAResumedRun) {
    struct Case {
        const char* what;
        int position, start, length;
        double elapsed;
        double percent, cps, remaining;  // remaining < 0: null
    } cases[] = {
        {"at the start", 0, 0, 1000, 0, 0, 0, -1},
        {"half way", 500, 0, 1000, 10, 50, 50, 10},
        {"resumed at 600, 100 more in 2 s", 700, 600, 1000, 2, 70, 50, 6},
        {"resumed, nothing recorded yet", 600, 600, 1000, 0.5, 60, 0, -1},
        {"at the end", 1000, 0, 1000, 20, 100, 50, 0},
        {"an empty book", 0, 0, 0, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordProgress p = progressAt(c.position, c.start, c.length, 2, 5, c.elapsed);
        EXPECT_DOUBLE_EQ(p.percent, c.percent);
        EXPECT_DOUBLE_EQ(p.cps, c.cps);
        const QJsonObject o = QJsonDocument::fromJson(progressJson(p).toUtf8()).object();
        EXPECT_DOUBLE_EQ(o.value(QLatin1String("percent")).toDouble(-1), c.percent);
        EXPECT_EQ(o.value(QLatin1String("fragment")).toInt(), 2);
        EXPECT_EQ(o.value(QLatin1String("fragments")).toInt(), 5);
        if (c.remaining < 0)
            EXPECT_TRUE(o.value(QLatin1String("remaining")).isNull());
        else
            EXPECT_DOUBLE_EQ(o.value(QLatin1String("remaining")).toDouble(-1), c.remaining);
    }
}

TEST(RecordProgress, TheTerminalLineInBothLanguages) {
    const RecordProgress p = progressAt(700, 600, 1000, 3, 10, 3725);
    EXPECT_EQ(progressLine(p, true),
              QStringLiteral(" 70.0%  фрагмент 3 из 10  0 симв./с  прошло 1:02:05  осталось 3:06:15"));
    EXPECT_EQ(progressLine(p, false),
              QStringLiteral(" 70.0%  fragment 3 of 10  0 chars/s  elapsed 1:02:05  remaining 3:06:15"));
}

}  // namespace
