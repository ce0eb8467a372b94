// Reading aloud over a whole book with a speech engine that returns at once: the time
// per chunk must not depend on the length of the text.
#include "Cp1251.h"
#include "Form1.h"
#include "Memo.h"
#include "Messages.h"
#include "ScriptedEngine.h"
#include "TextToSpeech.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>

using namespace zv;

namespace {

std::string makeBook(size_t bytes) {
    const char* words[] = {"книга", "читать", "голос", "слово", "тихо", "вечером", "дорога", "лес",
                           "«Привет»", "—", "сказал", "он", "и", "ушёл", "домой.", "Она", "молчала,"};
    std::vector<std::string> cp;
    for (const char* w : words) cp.push_back(cp1251(w));
    std::mt19937 rng(7);
    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        const int n = 10 + int(rng() % 40);  // 10..49 words a paragraph
        for (int i = 0; i < n; ++i) {
            if (i) text += ' ';
            text += cp[rng() % cp.size()];
        }
        text += "\r\n";
    }
    return text;
}

void run(size_t bytes) {
    int chunks = 0;
    {
        TForm1 form(nullptr, [] { return std::make_unique<ScriptedEngine>(); });
        const std::string book = makeBook(bytes);
        form.MemoMane->setText(book);
        form.MemoMane->Select(0, 0);
        QObject::connect(form.Speech, &TCTextToSpeech::OnTTSStart, [&] { ++chunks; });
        QElapsedTimer t;
        t.start();
        form.TTS_ReadExecute();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("%6.1f MB: %7d chunks, %9.1f ms in all, %8.2f us per chunk\n", double(bytes) / 1e6, chunks, ms,
                    ms * 1000.0 / std::max(chunks, 1));
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    setMessageSink([](const MessageRecord&) { return QMessageBox::Ok; });
    std::printf("read-aloud loop, scripted engine (returns at once, one word event per word)\n");
    run(500'000);
    run(5'000'000);
    std::printf("goal: the same per-chunk time for both sizes (within 20 %%), under 1 ms per chunk\n");
    return 0;
}
