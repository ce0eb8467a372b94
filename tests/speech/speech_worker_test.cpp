// The engine's thread: a job's error that escapes it is told, not lost, and the thread
// goes on with the next job.
#include "Error.h"
#include "SpeechWorker.h"
#include "Warnings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace zv;

TEST(SpeechWorker, AnErrorThatEscapesAJobIsToldAndTheThreadGoesOn) {
    struct Case {
        const char* what;
        void (*job)();
        const char* told;
    };
    const Case cases[] = {
        {"the program's error", [] { throw Error(QStringLiteral("Файл не записан")); },
         "Файл не записан"},
        {"a library's", [] { throw std::runtime_error("boom"); }, "boom"},
        {"anything", [] { throw 42; }, "Внутренняя ошибка программы"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WarningRecorder recorder;
        SpeechWorker worker;
        worker.run(c.job);
        std::atomic<bool> ran{false};
        worker.run([&] { ran = true; });
        worker.waitIdle();
        EXPECT_TRUE(ran);
        ASSERT_EQ(recorder.warnings().size(), 1);
        EXPECT_TRUE(recorder.warnings()[0].contains(QString::fromUtf8(c.told)))
            << recorder.warnings()[0].toStdString();
    }
}
