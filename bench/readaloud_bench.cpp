// Reading aloud over a whole book with a speech engine that returns at once: the time
// per chunk must not depend on the length of the text.
#include "Form1.h"
#include "GeneratedBook.h"
#include "Memo.h"
#include "Messages.h"
#include "ScriptedEngine.h"
#include "TextToSpeech.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace zv;

namespace {

void run(size_t bytes) {
    // Declared outside the block so that it outlives the form, whose signal handler holds it by
    // reference.
    int chunks = 0;
    {
        TForm1 form(nullptr, [] { return std::make_unique<ScriptedEngine>(); });
        const std::string book = zv::bench::makeBook(bytes, 7, 10, 49);
        form.MemoMane->setText(book);
        form.MemoMane->Select(0, 0);
        // Connected before reading starts, or the first chunks would go uncounted.
        QObject::connect(form.Speech, &TCTextToSpeech::OnTTSStart, [&] { ++chunks; });
        QElapsedTimer t;
        t.start();
        form.TTS_ReadExecute();
        // Read as soon as the call returns, with no event loop run in between, so only work done
        // inside TTS_ReadExecute is timed.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // For example, 50 ms over 1000 chunks prints 50 us; the max avoids dividing by zero when
        // no chunk started.
        std::printf("%6.1f MB: %7d chunks, %9.1f ms in all, %8.2f us per chunk\n",
                    double(bytes) / 1e6, chunks, ms, ms * 1000.0 / std::max(chunks, 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    setMessageSink([](const MessageRecord&) { return QMessageBox::Ok; });
    std::printf("read-aloud loop, scripted engine (returns at once, one word event per word)\n");
    run(500'000);
    // Ten times the text: a cost per chunk that grew with the length would show here as a larger
    // last column.
    run(5'000'000);
    std::printf(
        "goal: the same per-chunk time for both sizes (within 20 %%), under 1 ms per chunk\n");
    return 0;
}
