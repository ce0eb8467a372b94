// Recording a Russian book to M4B at 64 kbit/s (entry 2) against the MP3 recording of the
// same book at 64 kbit/s (entry 4), both with all workers, paired in each round; and the
// book recorded in fragments, whose final join into one M4B is timed as a share of the run.
//   record_m4b_bench                      the full text, about 700 KB, 3 rounds
//   record_m4b_bench --kb N --rounds R    a text of about N KB, R rounds
// The encoders' own ratio is measured in each round too: our AAC set-up against our LAME
// set-up (each with the sample conversion the recording does), on the same samples of
// espeak-ng speech, one thread each, side by side. Goal: M4B at most 1.05 x the MP3 time x
// that ratio (median of the rounds); each row is printed as ours / limit, the limit that
// product. Both formats are encoded in pieces on the workers' threads and joined on one
// thread; that thread's processor time is printed for each, since it is the part of the
// run that does not spread over the cores.
#include "AacPieces.h"
#include "AudioFormats.h"
#include "Cp1251.h"
#include "GeneratedBook.h"
#include "Measures.h"
#include "Mp4Join.h"
#include "ParallelRecording.h"
#include "SampleConverter.h"
#include "SpeechEngine.h"
#include "StreamJoin.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <time.h>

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

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// espeak-ng's samples of the text (mono, 16 bits, its own rate), without the WAV header.
std::vector<std::int16_t> espeakSamples(const std::string& cp1251Text, int& rate) {
    QProcess p;
    p.start(QStringLiteral("espeak-ng"),
            {QStringLiteral("-v"), QStringLiteral("ru"), QStringLiteral("--stdout")});
    p.write(fromCp1251(cp1251Text).toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray wav = p.readAllStandardOutput();
    if (wav.size() < 44) {
        std::fprintf(stderr, "espeak-ng gave no speech\n");
        std::exit(1);
    }
    std::memcpy(&rate, wav.constData() + 24, sizeof rate);
    std::vector<std::int16_t> samples(std::size_t(wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.constData() + 44, samples.size() * 2);
    return samples;
}

// The processor time of one encoder set-up on the samples, fed in 20 ms blocks as the
// workers' audio is: the recording's sample conversion, then the encoder.
template <typename Encoder>
double encodeCost(const std::vector<std::int16_t>& samples, int rate, const QualityInfo& quality,
                  Encoder& encoder) {
    const double start = threadCpu();
    SampleConverter converter(rate, quality);
    std::vector<std::int16_t> converted;
    const std::size_t block = std::size_t(rate) / 50;
    const std::size_t channels = std::size_t(quality.channels);
    for (std::size_t at = 0; at < samples.size(); at += block) {
        converter.convert(samples.data() + at, std::min(block, samples.size() - at), converted);
        if (!converted.empty()) encoder.write(converted.data(), converted.size() / channels);
    }
    converter.convert(nullptr, 0, converted);
    if (!converted.empty()) encoder.write(converted.data(), converted.size() / channels);
    encoder.finish();
    return threadCpu() - start;
}

// Our AAC set-up's processor time over our LAME set-up's on the same samples, the two on
// threads of their own at the same time, so that the machine's load weighs on both.
double encoderRatio(const std::vector<std::int16_t>& samples, int rate, double& lame,
                    double& aacCost) {
    const QualityInfo mp3Quality = qualitiesFor(AudioFormat::Mp3).at(4);
    const QualityInfo aacQuality = qualitiesFor(AudioFormat::M4b).at(2);
    std::thread a([&] {
        mp3::PieceEncoder encoder(mp3Quality, false);
        lame = encodeCost(samples, rate, mp3Quality, encoder);
    });
    std::thread b([&] {
        aac::PieceEncoder encoder(aacQuality);
        aacCost = encodeCost(samples, rate, aacQuality, encoder);
    });
    a.join();
    b.join();
    return aacCost / lame;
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
    // The encoders' samples: a part of the book, long enough to weigh the two well.
    int rate = 0;
    const std::vector<std::int16_t> samples =
        espeakSamples(text.substr(0, std::min(text.size(), std::size_t(60) << 10)), rate);
    std::vector<double> mp3, m4b, ratio, run, join, share, mp3Joining, m4bJoining, encoders,
        ofLimit;
    for (int r = 0; r < rounds; ++r) {
        const QString load = zv::bench::machineLoad();
        double lame = 0, aacCost = 0;
        encoders.push_back(encoderRatio(samples, rate, lame, aacCost));
        mp3.push_back(record(speech, 1, 4, text, dir.filePath("book.MP3")));
        mp3Joining.push_back(speech.recordingWorkers()->lastCosts().joining);
        const int workers = speech.recordingWorkers()->lastCosts().workers;
        m4b.push_back(record(speech, 7, 2, text, dir.filePath("book.M4B")));
        m4bJoining.push_back(speech.recordingWorkers()->lastCosts().joining);
        ratio.push_back(m4b.back() / mp3.back());
        const double limit = 1.05 * mp3.back() * encoders.back();
        ofLimit.push_back(m4b.back() / limit);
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
        std::printf("round %d (%s), %d workers: encoders AAC %.2f s / LAME %.2f s = %.3f; MP3 "
                    "%.2f s (joining thread %.2f s), M4B %.2f s (joining thread %.2f s), M4B/MP3 "
                    "%.3f, limit %.2f s, ours / limit %.3f; fragments %.2f s, join %.3f s (%.2f "
                    "%%); after: %s\n",
                    r + 1, load.toUtf8().constData(), workers, aacCost, lame, encoders.back(),
                    mp3.back(), mp3Joining.back(), m4b.back(), m4bJoining.back(), ratio.back(),
                    limit, ofLimit.back(), recording, join.back(), 100 * share.back(),
                    zv::bench::machineLoad().toUtf8().constData());
        for (const QString& p : parts) QFile::remove(p);
        QFile::remove(dir.filePath("joined.M4B"));
    }
    using zv::bench::median;
    const double m = median(ofLimit);
    std::printf("book %zu KB, %d rounds, medians: encoders AAC / LAME %.3f; MP3 %.2f s, M4B %.2f "
                "s, M4B/MP3 %.3f; M4B ours / limit %.3f (limit 1.05 x MP3 x the encoders' "
                "ratio; goal <= 1: %s); joining thread MP3 %.2f s, M4B %.2f s; the final join "
                "of the fragments %.3f s, %.2f %% of the fragment run\n",
                kb, rounds, median(encoders), median(mp3), median(m4b), median(ratio), m,
                m <= 1.0 ? "met" : "NOT met", median(mp3Joining), median(m4bJoining),
                median(join), 100 * median(share));
    return m <= 1.0 ? 0 : 1;
}
