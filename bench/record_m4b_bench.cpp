// Recording a Russian book to M4B at 64 kbit/s (entry 2) against the MP3 recording of the
// same book at 64 kbit/s (entry 4), both with all workers, paired in each round; and the
// book recorded in fragments, whose final join into one M4B is timed as a share of the run.
//   record_m4b_bench                      the full text, about 700 KB, 3 rounds
//   record_m4b_bench --kb N --rounds R    a text of about N KB, R rounds
// Goal: M4B at most 1.2 of the MP3 time (median of the rounds). Both formats are encoded in
// pieces on the workers' threads and joined on one thread; that thread's processor time is
// printed for each, since it is the part of the run that does not spread over the cores.
#include "Cp1251.h"
#include "GeneratedBook.h"
#include "Measures.h"
#include "Mp4Join.h"
#include "ParallelRecording.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace zv;

namespace {

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

double record(TCTextToSpeech& speech, int format, int quality, const std::string& text,
              const QString& out) {
    speech.setFileFormat(format);
    speech.setQuality(quality);
    QElapsedTimer t;
    t.start();
    if (!speech.SpeakToFile(text, out, 0)) std::exit(1);
    return seconds(t);
}


}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The workers live beside zvuchar, not beside the benchmark: without them both formats
    // would be recorded in this process, one core each.
    if (qEnvironmentVariableIsEmpty("ZV_SYNTH_WORKER"))
        qputenv("ZV_SYNTH_WORKER", ZV_SYNTH_WORKER_PATH);
    size_t kb = 700;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--kb")) kb = size_t(std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string text = zv::bench::makeProse(kb * 1024);
    TCTextToSpeech speech(nullptr);
    int voice = -1;
    for (int i = 0; i < speech.VoiceCount(); ++i)
        if (speech.GetVoiceNameAt(i) == QStringLiteral("Русский")) voice = i;
    if (voice < 0) {
        std::fprintf(stderr, "no Russian voice\n");
        return 1;
    }
    speech.setVoice(voice);
    QTemporaryDir dir;
    // Fragments of about a tenth of the book each, cut at line ends.
    std::vector<std::string> fragments;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.size(), at + text.size() / 10);
        end = text.find("\r\n", end);
        end = end == std::string::npos ? text.size() : end + 2;
        fragments.push_back(text.substr(at, end - at));
        at = end;
    }
    std::vector<double> mp3, m4b, ratio, run, join, share, mp3Joining, m4bJoining;
    for (int r = 0; r < rounds; ++r) {
        mp3.push_back(record(speech, 1, 4, text, dir.filePath("book.MP3")));
        mp3Joining.push_back(speech.recordingWorkers()->lastCosts().joining);
        const int workers = speech.recordingWorkers()->lastCosts().workers;
        m4b.push_back(record(speech, 7, 2, text, dir.filePath("book.M4B")));
        m4bJoining.push_back(speech.recordingWorkers()->lastCosts().joining);
        ratio.push_back(m4b.back() / mp3.back());
        QStringList parts;
        double recording = 0;
        for (size_t i = 0; i < fragments.size(); ++i) {
            parts << dir.filePath(QStringLiteral("%1 book.M4B").arg(i, 2, 10, QLatin1Char('0')));
            recording += record(speech, 7, 2, fragments[i], parts.back());
        }
        QElapsedTimer t;
        t.start();
        joinMp4Files(parts, dir.filePath("joined.M4B"));
        join.push_back(seconds(t));
        run.push_back(recording + join.back());
        share.push_back(join.back() / run.back());
        std::printf("round %d, %d workers: MP3 %.2f s (joining thread %.2f s), M4B %.2f s (joining thread "
                    "%.2f s), M4B/MP3 %.3f; fragments %.2f s, join %.3f s (%.2f %%)\n",
                    r + 1, workers, mp3.back(), mp3Joining.back(), m4b.back(), m4bJoining.back(),
                    ratio.back(), recording, join.back(), 100 * share.back());
        for (const QString& p : parts) QFile::remove(p);
        QFile::remove(dir.filePath("joined.M4B"));
    }
    const double m = zv::bench::median(ratio);
    std::printf("book %zu KB, %d rounds, medians: MP3 %.2f s, M4B %.2f s, M4B/MP3 %.3f "
                "(goal <= 1.2: %s); joining thread MP3 %.2f s, M4B %.2f s; the final join of "
                "the fragments %.3f s, %.2f %% of the fragment run\n",
                kb, rounds, zv::bench::median(mp3), zv::bench::median(m4b), m, m <= 1.2 ? "met" : "NOT met",
                zv::bench::median(mp3Joining), zv::bench::median(m4bJoining), zv::bench::median(join), 100 * zv::bench::median(share));
    return m <= 1.2 ? 0 : 1;
}
