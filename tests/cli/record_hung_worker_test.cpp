// `zvuchar --record` whose synthesis worker is held by SIGSTOP: once the worker has sent
// nothing for the limit (shortened here) it is killed, and the recording fails with an
// error that names it, keeping no part of the fragment it was on and leaving the project
// at that fragment, as after a kill.
#include "CliRun.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace zv::test;

namespace {

TEST(CliRecordHungWorker, AStoppedWorkerIsKilledAndTheRecordingFailsNamingIt) {
    const RecordedBook b;
    ASSERT_FALSE(b.program.isEmpty());
    ChildProcess run;
    // Under a Russian locale: the words checked below are the Russian message's.
    ASSERT_TRUE(run.start(b.program, recordArgs(b.book), b.progress,
                          kNoDisplay + QStringList{QStringLiteral("ZV_WORKER_SILENCE_MS=1500"),
                                                   QStringLiteral("LANG=ru_RU.UTF-8"),
                                                   QStringLiteral("LC_ALL"),
                                                   QStringLiteral("LC_MESSAGES")}));
    ASSERT_TRUE(reachesFragment(b.progress, 2)) << "the recording never reached its second fragment";
    const std::vector<pid_t> workers = workersOf(run.pid());
    ASSERT_EQ(workers.size(), 1) << "one worker for --jobs 1";
    ASSERT_EQ(::kill(workers.front(), SIGSTOP), 0);
    const QStringList kept = filesIn(b.folder).filter(QStringLiteral(".WAV"));

    ProcessResult r;
    ASSERT_TRUE(run.waitFor(30000, r)) << "the recording waits for its stopped worker";
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("завис"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::number(workers.front()))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("zvuchar-synth"))) << err.toStdString();
    EXPECT_NE(processState(workers.front()), 'T') << "the stopped worker was left behind";

    // The fragments before are kept; the one the worker was on is not there, and the
    // project points at it.
    const QStringList left = filesIn(b.folder);
    const QStringList audio = left.filter(QStringLiteral(".WAV"));
    for (const QString& name : kept) EXPECT_TRUE(audio.contains(name)) << name.toStdString();
    EXPECT_TRUE(left.filter(QStringLiteral("zvtmp")).isEmpty()) << left.join(u' ').toStdString();
    ASSERT_FALSE(audio.isEmpty());
    const int next = audio.last().section(u'-', 1).section(u' ', 0, 0).toInt() + 1;
    const QList<QByteArray> lines =
        QByteArray::fromStdString(readBytes(b.folder + QStringLiteral("/Книга.zvc"))).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1].trimmed().toInt(), next);
    EXPECT_LT(next, int(prose(160).size())) << "the book was recorded to its end";
}

}  // namespace
