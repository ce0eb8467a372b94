// Which piece a free worker takes: one to speak at once, and one asked for ahead while it
// speaks, but none ahead at the end of the text, where the last pieces must go to workers
// that are free instead of queueing behind one that is busy.
#include "PieceSchedule.h"

#include <gtest/gtest.h>

#include <string>

using namespace zv;
using namespace zv::pipeline;

namespace {

// A text alone of many sentences, cut into pieces for the workers.
std::string sentences(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "Это одно предложение текста книги, не короткое. ";
    return text;
}

TEST(PieceSchedule, NoPieceIsAskedAheadOnceNoMoreAreLeftThanWorkers) {
    for (const int workers : {1, 3, 6}) {
        SCOPED_TRACE(workers);
        PieceSchedule schedule(workers);
        const Job& job = schedule.add({sentences(400), {}}, false);
        const std::size_t pieces = job.count;
        ASSERT_GT(pieces, std::size_t(2 * workers));
        // A worker takes a piece and asks for one ahead while more remain than workers;
        // each is written as soon as taken, so that the look-ahead never holds one back.
        std::size_t taken = 0;
        while (taken < pieces) {
            const std::optional<std::size_t> now = schedule.take(true);
            ASSERT_TRUE(now);
            schedule.written(*now);
            ++taken;
            const std::size_t left = pieces - taken;
            const std::optional<std::size_t> ahead = schedule.take(false);
            EXPECT_EQ(ahead.has_value(), left > std::size_t(workers)) << "left " << left;
            if (ahead) {
                schedule.written(*ahead);
                ++taken;
            }
        }
        EXPECT_FALSE(schedule.take(false));
        schedule.stop();
        EXPECT_FALSE(schedule.take(true));
    }
}

}  // namespace
