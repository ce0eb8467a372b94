// The synthesis worker says its failures in the language of the program that starts it:
// Russian for the window whatever the locale, English once the command line has loaded
// the English messages. The worker is the real program.
#include "MessageTranslation.h"
#include "WorkerProcess.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

// What the worker answers a request for a voice it has not.
QString failureForAMissingVoice() {
    SynthesisProcess worker(synthesisWorkerProgram());
    worker.waitReady();
    worker.request(100000, EngineParams{}, false, {}, "Текст.");
    synthesis::Header h;
    std::string body;
    if (!worker.next(h, body)) return QStringLiteral("(the worker ended: %1)").arg(worker.exitReason());
    if (h.type != synthesis::Failure) return QStringLiteral("(not a failure: %1)").arg(h.type);
    return QString::fromStdString(body);
}

TEST(WorkerLanguage, TheWorkerSpeaksItsProgramsLanguage) {
    // Russian without the English loaded, whatever the locale.
    EXPECT_EQ(failureForAMissingVoice(), QStringLiteral("Голос не выбран"));
    ASSERT_TRUE(useEnglishMessages(qEnvironmentVariable("ZV_MESSAGES_QM")));
    EXPECT_EQ(failureForAMissingVoice(), QStringLiteral("No voice is chosen"));
}

}  // namespace
