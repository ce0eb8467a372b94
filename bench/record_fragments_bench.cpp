// Recording a Russian book of about 700 KB through the record command: in fragments of
// 10,000 characters against the same text as one file, MP3 entry 4, on the real engine,
// in turns within one run. The cost of a fragment should be its audio: the fragment run
// at most 1.05 times the single file. Also prints the bookkeeping between two fragments
// (stop, voice, project file, the next chunk) in milliseconds.
//
//   record_fragments_bench [rounds] [bytes]          both, in turns (default 3, 700000)
//   record_fragments_bench fragments|single [bytes]  one recording, for farm-bench --vs
#include "Form1.h"
#include "GeneratedBook.h"
#include "Memo.h"
#include "Messages.h"
#include "TextToSpeech.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zv;

namespace {

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Result {
    double seconds = 0;
    int files = 0;
    std::vector<double> gapsMs;  // from the end of one fragment's speech to the start of the next
};

class Bench {
public:
    explicit Bench(size_t bytes) {
        form_.MemoMane->setText(zv::bench::makeBook(bytes, 11, 10, 69));
        form_.Edit_Step->setText(QStringLiteral("10000"));
        form_.ComboBoxFormat->setCurrentIndex(1);
        form_.Speech->setFileFormat(1);  // MP3
        form_.Speech->setQuality(4);     // 64 kbit/s, 22 kHz, mono
        if (form_.ComboBoxVoice->count() == 0)
            for (int i = 0; i < form_.Speech->VoiceCount(); ++i)
                form_.ComboBoxVoice->addItem(form_.Speech->GetVoiceNameAt(i));
        form_.ComboBoxVoice->setCurrentIndex(0);
        form_.Speech->setVoice(0);
        QObject::connect(form_.Speech, &TCTextToSpeech::OnTTSEnd, [this] { clock_.restart(); });
        QObject::connect(form_.Speech, &TCTextToSpeech::OnTTSStart, [this] {
            if (clock_.isValid() && result_)
                result_->gapsMs.push_back(double(clock_.nsecsElapsed()) / 1e6);
        });
    }
    int textLength() const { return form_.RunState.TextLength; }

    Result record(bool fragments) {
        QTemporaryDir dir;
        Result r;
        result_ = &r;
        clock_.invalidate();
        form_.SourceFileName = dir.filePath(QStringLiteral("book.txt"));
        form_.CheckBoxFileCut->setChecked(fragments);
        form_.Edit_Start->setText(QStringLiteral("0"));
        QElapsedTimer t;
        t.start();
        form_.TTS_Read_FileExecute();
        r.seconds = double(t.nsecsElapsed()) / 1e9;
        r.files = int(QDir(dir.path()).entryList({QStringLiteral("*.MP3")}, QDir::Files).size());
        result_ = nullptr;
        return r;
    }

private:
    TForm1 form_;
    QElapsedTimer clock_;
    Result* result_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each round shows as soon as it is done
    // The synthesis worker is built beside the program, not beside the benchmarks.
    if (qEnvironmentVariableIsEmpty("ZV_SYNTH_WORKER"))
        qputenv("ZV_SYNTH_WORKER", ZV_SYNTH_WORKER_PATH);
    setMessageSink([](const MessageRecord&) { return QMessageBox::Ok; });
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool single = mode == QLatin1String("single"),
               fragments = mode == QLatin1String("fragments");
    const int rounds = single || fragments ? 1 : std::max(1, mode.isEmpty() ? 3 : mode.toInt());
    const size_t bytes = argc > 2 ? size_t(std::atol(argv[2])) : 700'000;

    Bench bench(bytes);
    if (single || fragments) {
        const Result r = bench.record(fragments);
        std::printf("%s: %d characters, %d files, %.2f s\n", single ? "single file" : "fragments",
                    bench.textLength(), r.files, r.seconds);
        return 0;
    }
    std::printf("record command, MP3 entry 4, real engine: %d characters, fragments of 10000, %d "
                "rounds in turns\n",
                bench.textLength(), rounds);
    std::vector<double> ratio, frag, one, gaps;
    for (int i = 0; i < rounds; ++i) {
        const Result f = bench.record(true);
        const Result s = bench.record(false);
        frag.push_back(f.seconds);
        one.push_back(s.seconds);
        ratio.push_back(f.seconds / s.seconds);
        gaps.insert(gaps.end(), f.gapsMs.begin(), f.gapsMs.end());
        std::printf("round %d: fragments %.2f s (%d files), single file %.2f s, ratio %.3f\n",
                    i + 1, f.seconds, f.files, s.seconds, f.seconds / s.seconds);
    }
    std::printf("median: fragments %.2f s, single file %.2f s, ratio %.3f (goal: at most 1.05)\n",
                median(frag), median(one), median(ratio));
    std::printf("between fragments (stop, voice, project file, next chunk and file set-up): median "
                "%.2f ms, "
                "max %.2f ms over %zu gaps\n",
                median(gaps), gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()),
                gaps.size());
    return 0;
}
