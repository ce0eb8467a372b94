#include "Error.h"
#include "OffThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using namespace zv;

// The work waits for a timer of the calling thread: it ends only if that thread's loop
// runs meanwhile, which is the point of moving the work off it.
TEST(OffThread, CallingThreadsLoopRunsMeanwhile) {
    std::atomic<bool> timerFired{false};
    QTimer::singleShot(10, [&] { timerFired = true; });
    bool ranElsewhere = false;
    const QThread* const caller = QThread::currentThread();
    runOffThread([&] {
        ranElsewhere = QThread::currentThread() != caller;
        while (!timerFired) QThread::msleep(1);
    });
    EXPECT_TRUE(ranElsewhere);
    EXPECT_TRUE(timerFired);
}

TEST(OffThread, RethrowsWhatTheWorkThrew) {
    try {
        runOffThread([] { throw Error(QStringLiteral("Не удалось записать файл «x»")); });
        FAIL() << "no error came back";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не удалось записать файл «x»"));
    }
}
