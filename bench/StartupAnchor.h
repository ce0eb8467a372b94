#pragma once
// The start-up benchmark's anchor, the floor of a start-up: a bare Qt window whose list is
// filled straight from RHVoice's voice list (the library loaded at run time, as the program
// loads it) and espeak-ng's. Built into the benchmark and, alone, into startup_anchor, a
// minimal program that loads nothing else.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMainWindow>
#include <QStringList>
#include <cstdio>
#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>
#if __has_include(<RHVoice.h>)
#include <RHVoice.h>
#define ZV_BENCH_RHVOICE 1
#endif

namespace zv::bench {

// Waits, inside the event loop, until the window has been painted once.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

inline void waitUntilPainted(QWidget& w) {
    FirstPaint probe;
    w.installEventFilter(&probe);
    w.show();
    while (!probe.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w.removeEventFilter(&probe);
}

// RHVoice's voice names, as a program that loads the library at run time lists them.
inline QStringList rhvoiceVoices() {
    QStringList names;
#ifdef ZV_BENCH_RHVOICE
    void* lib = dlopen("libRHVoice.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return names;
    auto create =
        reinterpret_cast<decltype(&RHVoice_new_tts_engine)>(dlsym(lib, "RHVoice_new_tts_engine"));
    auto count = reinterpret_cast<decltype(&RHVoice_get_number_of_voices)>(
        dlsym(lib, "RHVoice_get_number_of_voices"));
    auto voices = reinterpret_cast<decltype(&RHVoice_get_voices)>(dlsym(lib, "RHVoice_get_voices"));
    if (!create || !count || !voices) return names;
    RHVoice_init_params init{};
    // Left to the process's end, as the program leaves its engine to its window's end.
    RHVoice_tts_engine engine = create(&init);
    if (!engine) return names;
    const RHVoice_voice_info* info = voices(engine);
    for (unsigned i = 0, n = count(engine); info && i < n; ++i)
        names << QString::fromUtf8(info[i].name);
#endif
    return names;
}

// The floor: Qt's own start and window, and both families' voice lists.
inline int roundAnchor(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* list = new QComboBox(&window);
    window.setCentralWidget(list);
    list->addItems(rhvoiceVoices());
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) < 0) return 1;
    for (const espeak_VOICE* const* v = espeak_ListVoices(nullptr); *v; ++v)
        list->addItem(QString::fromUtf8((*v)->name));
    std::printf("anchor voices %d\n", list->count());
    window.resize(632, 441);
    waitUntilPainted(window);
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace zv::bench
