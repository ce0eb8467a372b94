// The window's frame time while it works: a 10 ms timer on the window thread, and the
// intervals between its ticks, while the window records a book to MP3 with all workers and
// while it reads aloud. A tick that comes late is a frame the window could not paint in
// time. The anchor, in the same run, is the same timer in the idle window: the floor of what
// the event loop gives. Goal: the longest interval under 16 ms; the median over the rounds
// of each round's longest, 99th percentile and median interval.
//
//   frame_time_bench [rounds] [bytes]     (default 3 rounds, 300000 bytes of text)
// Reading aloud needs a sound server (the tests' private one will do); without one that row
// is left out. ZV_BENCH_TRACE=1 prints every tick later than 20 ms, with its place, and
// every event that held the window thread for more than 12 ms of its own (ZV_BENCH_SLOW_MS).
#include "Form1.h"
#include "GeneratedBook.h"
#include "Memo.h"
#include "Messages.h"
#include "ParallelRecording.h"
#include "SettingsFile.h"
#include "TextToSpeech.h"
#include "WorkerProcess.h"

#include <QApplication>
#include <QThread>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <cstdio>
#include <thread>
#include <vector>

using namespace zv;

namespace {

constexpr double kGoalMs = 16;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// The intervals between the ticks of a 10 ms timer while `work` runs on the window thread
// (a run's handler, with its nested event loop).
struct Ticks {
    std::vector<double> ms;
    double longest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

QElapsedTimer since;  // for the trace

template <class Work>
Ticks measure(Work work) {
    Ticks t;
    QElapsedTimer clock;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (clock.isValid()) t.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("ZV_BENCH_TRACE") && !t.ms.empty() && t.ms.back() > 20)
            std::printf("  late tick: %.1f ms at %.3f s\n", t.ms.back(), since.elapsed() / 1e3);
        clock.restart();
    });
    timer.start();
    work();
    timer.stop();
    return t;
}

void idleFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Row {
    const char* name;
    std::vector<double> longest{}, p99{}, mid{};
    int runs = 0;
    void add(const Ticks& t) {
        if (t.ms.empty()) return;
        ++runs;
        longest.push_back(t.longest());
        p99.push_back(percentile(t.ms, 0.99));
        mid.push_back(median(t.ms));
    }
};

// With the trace on: each event that held the window thread for more than 12 ms (or
// ZV_BENCH_SLOW_MS) of its
// own (the time of the event loops nested in it left out), with its receiver, so that a
// late tick can be put down to what caused it.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!tracing_ || QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        const Usage before = usage();
        nested_.push_back(0);
        const bool result = QApplication::notify(receiver, event);
        const qint64 own = clock.nsecsElapsed() - nested_.back();
        const Usage after = usage();
        nested_.pop_back();
        if (!nested_.empty()) nested_.back() += clock.nsecsElapsed();
        if (own > slowNs_)
            std::printf("  slow event: %.1f ms (on the processor %.1f ms, %ld page faults, "
                        "%ld times preempted, %ld times waited), type %d, to %s \"%s\" at %.3f s\n",
                        own / 1e6, (after.cpuNs - before.cpuNs) / 1e6,
                        after.faults - before.faults, after.preempted - before.preempted,
                        after.waited - before.waited,
                        int(event->type()), receiver->metaObject()->className(),
                        qPrintable(receiver->objectName()), since.elapsed() / 1e3);
        return result;
    }

private:
    // The window thread's own processor time, page faults and preemptions: a slow event
    // that spent little of its time on the processor waited for it, or for memory.
    struct Usage {
        qint64 cpuNs = 0;
        long faults = 0, preempted = 0, waited = 0;
    };
    static Usage usage() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        return {qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec, r.ru_minflt + r.ru_majflt,
                r.ru_nivcsw, r.ru_nvcsw};
    }
    const bool tracing_ = qEnvironmentVariableIsSet("ZV_BENCH_TRACE");
    const qint64 slowNs_ = qEnvironmentVariableIntValue("ZV_BENCH_SLOW_MS") > 0
                               ? qEnvironmentVariableIntValue("ZV_BENCH_SLOW_MS") * 1'000'000LL
                               : 12'000'000LL;
    std::vector<qint64> nested_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TracingApplication app(argc, argv);
    keepThreadResponsive();  // as the program's start does
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("ZV_SYNTH_WORKER"))
        qputenv("ZV_SYNTH_WORKER", ZV_SYNTH_WORKER_PATH);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const size_t bytes = argc > 2 ? size_t(std::atol(argv[2])) : 300'000;

    // A settings file of its own, so that the user's voice and fragments do not count.
    QTemporaryDir dir;
    setSettingsFileLocationOverride(dir.filePath(QStringLiteral("zvuchar.INI")));
    setMessageSink([](const MessageRecord&) { return QMessageBox::Ok; });
    TForm1 form;
    form.show();
    form.MemoMane->setText(zv::bench::makeBook(bytes, 5, 10, 69));
    form.ComboBoxFormat->setCurrentIndex(1);
    form.Speech->setFileFormat(1);  // MP3
    form.Speech->setQuality(4);     // 64 kbit/s, 22 kHz, mono
    int russian = 0;
    for (int i = 0; i < form.Speech->VoiceCount(); ++i)
        if (form.Speech->GetVoiceNameAt(i) == QStringLiteral("Русский")) russian = i;
    form.ComboBoxVoice->setCurrentIndex(russian);
    form.Speech->setVoice(russian);
    since.start();
    if (qEnvironmentVariableIsSet("ZV_BENCH_TRACE")) {
        QObject::connect(form.Speech, &TCTextToSpeech::OnTTSStart,
                         [] { std::printf("  start at %.3f s\n", since.elapsed() / 1e3); });
        QObject::connect(form.Speech, &TCTextToSpeech::OnTTSEnd,
                         [] { std::printf("  end at %.3f s\n", since.elapsed() / 1e3); });
    }
    const int workers = int(std::thread::hardware_concurrency());
    form.Speech->recordingWorkers()->setCount(std::max(1, workers - 1));

    std::printf("%d characters, %d workers, %d rounds, each: idle 3 s, recording, reading aloud "
                "5 s\n",
                form.RunState.TextLength, std::max(1, workers - 1), rounds);
    Row idle{"idle window (anchor)"}, record{"recording, MP3, all workers"},
        read{"reading aloud"};
    for (int r = 0; r < rounds; ++r) {
        idle.add(measure([] { idleFor(3000); }));
        QTemporaryDir out;
        form.SourceFileName = out.filePath(QStringLiteral("book.txt"));
        form.Edit_Step->setText(QStringLiteral("50000"));
        form.CheckBoxFileCut->setChecked(true);
        form.Edit_Start->setText(QStringLiteral("0"));
        QElapsedTimer t;
        t.start();
        record.add(measure([&] { form.TTS_Read_FileExecute(); }));
        const double recordS = double(t.nsecsElapsed()) / 1e9;
        form.MemoMane->Select(0, 0);
        QTimer::singleShot(5000, &form, [&] { form.TTS_StopExecute(); });
        const Ticks reading = measure([&] { form.TTS_ReadExecute(); });
        read.add(reading);
        std::printf("round %d: idle longest %.1f ms; recording %.1f s, longest %.1f ms; reading "
                    "%s\n",
                    r + 1, idle.longest.back(), recordS, record.longest.back(),
                    reading.ms.size() > 100
                        ? QByteArray::number(reading.longest(), 'f', 1).append(" ms").constData()
                        : "not measured (no sound?)");
    }
    std::printf("\n%-30s %12s %12s %12s %8s  %s\n", "median over rounds", "longest ms", "p99 ms",
                "median ms", "goal", "verdict");
    for (const Row* row : {&idle, &record, &read}) {
        if (row->runs == 0) {
            std::printf("%-30s %12s\n", row->name, "-");
            continue;
        }
        const double longest = median(row->longest);
        const bool anchor = row == &idle;
        std::printf("%-30s %12.1f %12.1f %12.1f %8s  %s\n", row->name, longest, median(row->p99),
                    median(row->mid), anchor ? "-" : "< 16",
                    anchor ? "anchor" : longest < kGoalMs ? "met" : "MISSED");
    }
    return 0;
}
