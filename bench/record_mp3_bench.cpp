// Recording a Russian book to MP3 at 64 kbit/s (entry 4) against the shell pipeline
// espeak-ng | lame with the same voice, rate and bit rate.
//
// The limit: the pipeline's processor time (its processes', from getrusage) spread over the
// processors this program may run on, the least wall time any recording on them could
// take for the same work. Each round runs the pipeline once, then every row, each
// recording a process of its own (start-up included, as the pipeline's is), and each row
// is printed as ours / limit, the limit of its own round; the medians over the rounds.
// Rows: SpeakToFile with 1, 2, 4, 8, all-but-one (the default) and all workers; with N
// workers the limit is the pipeline's processor time over N. Goal: all processors at most
// 1.15 of the limit. Also where the processor time went (synthesis in the workers,
// encoding on their threads, joining) and the peak memory.
//   record_mp3_bench                      the full text, about 700 KB (300 KB with RHVoice),
//                                         3 rounds
//   record_mp3_bench --kb N --rounds R    a text of about N KB (a quick run), R rounds
//   record_mp3_bench --workers 15,14      only these rows
//   record_mp3_bench --timeline DIR       each recording with all processors writes its
//                                         processor timeline into DIR (see
//                                         RecordingTimeline.h), summed up after the table
//   record_mp3_bench --stages             the single-pass figures as well: the encoder alone,
//                                         memory at two lengths, each stage of the pipeline
//   record_mp3_bench --engine rhvoice     RHVoice's "Александр" against
//                                         RHVoice-test -p Aleksandr | lame -b 64 (goals: one
//                                         worker at most the pipeline's time, all
//                                         processors 1.15 of the limit, 800 MB)
#include "AudioFileWriter.h"
#include "Cp1251.h"
#include "GeneratedBook.h"
#include "Measures.h"
#include "ParallelRecording.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <thread>

using namespace zv;
using zv::bench::cpuSeconds;
using zv::bench::median;

namespace {

// Sentences of ordinary Russian prose, shuffled into paragraphs, CR LF between them.
long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Which engine family is measured; the recording children learn it from the environment.
bool rhvoice() { return qgetenv("ZV_BENCH_ENGINE") == "rhvoice"; }

int russianVoice(TCTextToSpeech& speech) {
    const QString name = rhvoice() ? QStringLiteral("Александр") : QStringLiteral("Русский");
    for (int i = 0; i < speech.VoiceCount(); ++i)
        if (speech.GetVoiceNameAt(i) == name) return i;
    return -1;
}

// Records the text with the component; returns seconds.
void prepare(TCTextToSpeech& speech) {
    const int voice = russianVoice(speech);
    if (voice < 0) {
        std::fprintf(stderr, "no Russian voice\n");
        std::exit(1);
    }
    speech.setVoice(voice);
    speech.setRate(0);
    speech.setVolume(100);
    speech.setPitch(0);
    speech.setFileFormat(1);
    speech.setQuality(4);  // 64 kbit/s, 22 kHz, mono
}

double recordWithComponent(TCTextToSpeech& speech, const std::string& text, const QString& out) {
    QElapsedTimer t;
    t.start();
    speech.SpeakToFile(text, out, 0);
    return double(t.nsecsElapsed()) / 1e9;
}

// Runs a shell command; returns seconds.
double timeShell(const QString& command) { return zv::bench::runAnchor(command).wall; }

QString audioLength(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
             path});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The encoder side alone, fed as the engine feeds it (20 ms pieces): its memory must not
// depend on the length of the recording.
double encodeTone(double hours, const QString& out) {
    QElapsedTimer t;
    t.start();
    AudioFileWriter writer(out, AudioFormat::Mp3, 4, 22050);
    std::vector<int16_t> piece(441);
    const long pieces = long(hours * 3600 * 22050 / 441);
    for (long i = 0; i < pieces; ++i) {
        for (size_t j = 0; j < piece.size(); ++j)
            piece[j] = int16_t(6000 * std::sin(double(i * 441 + long(j)) * 0.07));
        writer.write(piece.data(), piece.size());
    }
    writer.finish();
    return double(t.nsecsElapsed()) / 1e9;
}

// A recording's processor timeline, as it wrote it.
void printTimelineSummary(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("no timeline in %s\n", path.toUtf8().constData());
        return;
    }
    std::printf("\n%s:\n%s", path.toUtf8().constData(), f.readAll().constData());
}

QString quoted(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

}  // namespace

// The peak resident memory of this process since it was started (the kernel's count for the
// process would include what its parent held before the start).
long ownPeakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The child: one recording with the given number of workers; prints what it measured.
int recordOnce(int workers, const QString& textPath, const QString& out) {
    QFile f(textPath);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = f.readAll();
    const std::string text(bytes.constData(), size_t(bytes.size()));
    TCTextToSpeech speech(nullptr);
    prepare(speech);
    // The workers end with the recording, so that their processor time is counted.
    speech.setRecordingWorkers(std::make_shared<RecordingWorkers>(std::chrono::milliseconds(0)));
    speech.recordingWorkers()->setCount(workers);
    const double seconds = recordWithComponent(speech, text, out);
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    const RecordingCosts c = speech.recordingWorkers()->lastCosts();
    const bool parallel = workers > 1;
    std::printf("RESULT %f %f %f %f %f %ld %ld %ld %d\n", seconds, cpuSeconds(self),
                parallel ? cpuSeconds(children) : 0.0, parallel ? c.encoding : 0.0,
                parallel ? c.joining : 0.0, ownPeakKb(), parallel ? c.workerPeakKb : 0,
                parallel ? c.workersPrivateKb : 0, parallel ? c.pieces : 1);
    std::fflush(stdout);
    std::_Exit(0);
}

struct Row {
    double wall = 0, selfCpu = 0, synth = 0, encode = 0, join = 0;
    long selfKb = 0, workerKb = 0, workersPrivateKb = 0;
    int pieces = 0;
};

Row runChild(const QString& program, int workers, const QString& textPath, const QString& out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, {QStringLiteral("--record"), QString::number(workers), textPath, out});
    p.waitForFinished(-1);
    Row r;
    r.wall = double(t.nsecsElapsed()) / 1e9;
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (f.size() != 10 || f[0] != "RESULT") {
        std::fprintf(stderr, "recording with %d workers failed\n", workers);
        std::exit(1);
    }
    r.selfCpu = f[2].toDouble();
    r.synth = f[3].toDouble();
    r.encode = f[4].toDouble();
    r.join = f[5].toDouble();
    r.selfKb = f[6].toLong();
    r.workerKb = f[7].toLong();
    r.workersPrivateKb = f[8].toLong();
    r.pieces = f[9].toInt();
    return r;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The synthesis worker is built beside the program, not beside the benchmarks.
    if (qEnvironmentVariableIsEmpty("ZV_SYNTH_WORKER"))
        qputenv("ZV_SYNTH_WORKER", ZV_SYNTH_WORKER_PATH);
    if (argc == 5 && std::strcmp(argv[1], "--record") == 0)
        return recordOnce(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
    size_t kb = 0;  // the full text: 700 KB for espeak-ng, 300 KB for RHVoice (6 times as slow)
    int rounds = 3;
    bool stages = false;
    std::vector<int> only;  // the rows asked for; none: all
    QString timelines;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kb") == 0 && i + 1 < argc)
            kb = size_t(std::atol(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--stages") == 0)
            stages = true;
        else if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc)
            qputenv("ZV_BENCH_ENGINE", argv[++i]);
        else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc) {
            for (const QString& n : QString::fromLatin1(argv[++i]).split(QLatin1Char(',')))
                if (n.toInt() > 0) only.push_back(n.toInt());
        } else if (std::strcmp(argv[i], "--timeline") == 0 && i + 1 < argc)
            timelines = QString::fromLocal8Bit(argv[++i]);
    }
    if (kb == 0) kb = rhvoice() ? 300 : 700;

    QTemporaryDir dir;
    const std::string book = zv::bench::makeProse(kb * 1024);
    const std::string quarter = zv::bench::makeProse(kb * 256);
    const QString textPath = dir.filePath(QStringLiteral("book.txt"));
    {
        // The espeak-ng program reads UTF-8; the component gets the Windows-1251 bytes.
        QFile f(textPath);
        f.open(QIODevice::WriteOnly);
        f.write(fromCp1251(book).toUtf8());
    }
    std::printf("text: %zu bytes (Windows-1251), voice %s, MP3 64 kbit/s mono 22 kHz\n",
                book.size(), rhvoice() ? "RHVoice Aleksandr" : "espeak-ng ru, 175 words/min");
    const QString cpPath = dir.filePath(QStringLiteral("book.cp1251"));
    {
        QFile f(cpPath);
        f.open(QIODevice::WriteOnly);
        f.write(book.data(), qint64(book.size()));
    }
    const QString pipeline =
        (rhvoice() ? QStringLiteral("RHVoice-test -p Aleksandr -i %1 -o /dev/stdout | lame -b 64 - "
                                    "%2 2>/dev/null")
                   : QStringLiteral("espeak-ng -v ru -f %1 --stdout | lame -b 64 - %2 2>/dev/null"))
            .arg(quoted(textPath), quoted(dir.filePath(QStringLiteral("pipeline.mp3"))));
    const char* pipelineName = rhvoice() ? "RHVoice-test | lame" : "espeak-ng | lame";

    // The scaling table.
    const int cores = zv::bench::processorCount();
    // 1, 2, 4, 8, the default (all processors but one) and all processors.
    std::vector<int> counts = {1, 2, 4, 8, std::max(1, cores - 1), cores};
    if (!only.empty()) counts = only;
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    std::printf("nproc: %d; %d rounds; each round: the pipeline once, then every row\n", cores,
                rounds);
    const QString self = QCoreApplication::applicationFilePath();
    const QString ours = dir.filePath(QStringLiteral("ours.mp3"));
    std::vector<std::vector<Row>> rows(counts.size());
    std::vector<std::vector<double>> ratios(counts.size()), ofLimit(counts.size());
    std::vector<double> pipes, pipeCpu;
    std::vector<QString> timelineFiles;
    for (int r = 0; r < rounds; ++r) {
        const QString loadBefore = zv::bench::machineLoad();
        const zv::bench::Anchor anchor = zv::bench::runAnchor(pipeline);
        pipes.push_back(anchor.wall);
        pipeCpu.push_back(anchor.cpu);
        std::printf("round %d (%s): pipeline %.2f s, its processor time %.2f s, limit %.3f s",
                    r + 1, loadBefore.toUtf8().constData(), anchor.wall, anchor.cpu,
                    anchor.cpu / cores);
        for (size_t i = 0; i < counts.size(); ++i) {
            const bool traced = !timelines.isEmpty() && counts[i] == cores;
            if (traced) {
                timelineFiles.push_back(
                    QDir(timelines).filePath(QStringLiteral("round%1.timeline").arg(r + 1)));
                qputenv("ZV_RECORDING_TIMELINE", timelineFiles.back().toLocal8Bit());
            }
            const Row row = runChild(self, counts[i], cpPath, ours);
            if (traced) qunsetenv("ZV_RECORDING_TIMELINE");
            rows[i].push_back(row);
            ratios[i].push_back(row.wall / anchor.wall);
            const double limit = anchor.cpu / std::min(counts[i], cores);
            ofLimit[i].push_back(row.wall / limit);
            std::printf(", %d: %.2f s (%.3f)", counts[i], row.wall, ofLimit[i].back());
        }
        std::printf("; after: %s\n", zv::bench::machineLoad().toUtf8().constData());
    }
    std::printf("audio: ours %s s, pipeline %s s\n", audioLength(ours).toUtf8().constData(),
                audioLength(dir.filePath(QStringLiteral("pipeline.mp3"))).toUtf8().constData());
    std::printf("\npipeline %s, medians: %.2f s, processor time %.2f s, limit on %d processors "
                "%.3f s\n",
                pipelineName, median(pipes), median(pipeCpu), cores, median(pipeCpu) / cores);
    std::printf("%7s %6s %9s %8s %7s %10s %6s %8s %8s %8s %8s %8s %9s %8s  %s\n", "workers",
                "pieces", "median s", "limit s", "/pipe", "ours/limit", "goal", "synth s",
                "synth %", "encode %", "join %", "self MB", "worker MB", "all MB", "verdict");
    for (size_t i = 0; i < counts.size(); ++i) {
        const int n = counts[i];
        std::vector<double> wall, synthSeconds, synth, encode, join, selfMb, workerMb, allMb;
        for (const Row& row : rows[i]) {
            wall.push_back(row.wall);
            synthSeconds.push_back(row.synth);
            const double total = row.synth + row.encode + row.join;
            synth.push_back(total > 0 ? 100 * row.synth / total : 0);
            encode.push_back(total > 0 ? 100 * row.encode / total : 0);
            join.push_back(total > 0 ? 100 * row.join / total : 0);
            selfMb.push_back(double(row.selfKb) / 1024);
            // The workers' own memory, and what they share (the libraries) once.
            const long shared = n > 1 ? std::max(0L, row.workerKb - row.workersPrivateKb / n) : 0;
            workerMb.push_back(double(row.workerKb) / 1024);
            allMb.push_back(double(row.selfKb + row.workersPrivateKb + shared) / 1024);
        }
        const double ratio = median(ratios[i]);
        const double limitRatio = median(ofLimit[i]);
        // One worker is the single pass: at most the pipeline's wall time. All processors:
        // at most 1.15 of the limit; the rows between are shown against their own limit.
        const bool all = n == cores;
        const bool judged = n == 1 || all;
        const bool timeOk = n == 1 ? ratio <= 1.0 : limitRatio <= 1.15;
        const bool memoryOk = median(allMb) < (rhvoice() ? 800 : 200);
        const char* verdict = n > cores      ? "not judged (fewer cores)"
                              : !judged       ? "-"
                              : timeOk && memoryOk ? "met"
                                                   : "MISSED";
        char goal[16] = "-";
        if (n == 1) std::snprintf(goal, sizeof goal, "/pipe 1");
        if (all) std::snprintf(goal, sizeof goal, "1.15");
        const double limit = median(pipeCpu) / std::min(n, cores);
        if (n > 1)
            std::printf(
                "%7d %6d %9.2f %8.3f %7.3f %10.3f %6s %8.2f %8.1f %8.1f %8.1f %8.1f %9.1f %8.1f  %s\n",
                n, rows[i][0].pieces, median(wall), limit, ratio, limitRatio, goal,
                median(synthSeconds), median(synth), median(encode), median(join), median(selfMb),
                        median(workerMb), median(allMb), verdict);
        else
            std::printf("%7d %6d %9.2f %8.3f %7.3f %10.3f %6s %8s %8s %8s %8s %8.1f %9s %8.1f  %s\n",
                        n, 1, median(wall), limit, ratio, limitRatio, goal, "-", "-", "-", "-",
                        median(selfMb), "-", median(allMb), verdict);
    }
    std::printf("(limit: the pipeline's processor time over the row's workers, at most the "
                "processors; /pipe: our\n"
                " wall time over the pipeline's. synth s: the worker processes' processor time. "
                "synth/encode/join: shares of the processor time "
                "of the worker\n"
                " processes, the encoding threads and the joining thread; one worker is the "
                "single pass in one\n"
                " process. MB: peak resident memory of the recording process, of the largest "
                "worker, and all\n"
                " together: the recording process's peak, the workers' own memory and, once, "
                "what they share.)\n");
    for (const QString& file : timelineFiles) printTimelineSummary(file);
    if (!stages) {
        dir.remove();
        std::_Exit(0);
    }
    std::printf("peak memory before recording: %ld KB\n", peakKb());
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    for (double hours : {0.5, 2.0}) {
        const double seconds = encodeTone(hours, tone);
        std::printf("AudioFileWriter alone, %.1f h of audio: %7.2f s, peak memory %ld KB\n", hours,
                    seconds, peakKb());
    }

    // The single pass, in this process: one component for the whole run, as the program has.
    TCTextToSpeech speech(nullptr);
    prepare(speech);
    speech.recordingWorkers()->setCount(1);
    const double tQuarter = recordWithComponent(speech, quarter, ours);
    const long memQuarter = peakKb();
    std::printf("SpeakToFile, %7zu bytes: %8.2f s, peak memory %ld KB\n", quarter.size(), tQuarter,
                memQuarter);
    const double tOurs = recordWithComponent(speech, book, ours);
    const long memFull = peakKb();
    std::printf("SpeakToFile, %7zu bytes: %8.2f s, peak memory %ld KB (audio %s s)\n", book.size(),
                tOurs, memFull, audioLength(ours).toUtf8().constData());
    std::printf("peak memory growth for %zu more bytes of text: %ld KB\n",
                book.size() - quarter.size(), memFull - memQuarter);

    const QString theirs = dir.filePath(QStringLiteral("pipeline.mp3"));
    const double tPipe =
        timeShell(QStringLiteral("espeak-ng -v ru -f %1 --stdout | lame -b 64 - %2 2>/dev/null")
                      .arg(quoted(textPath), quoted(theirs)));
    std::printf("pipeline espeak-ng | lame:  %8.2f s (audio %s s)\n", tPipe,
                audioLength(theirs).toUtf8().constData());

    const double tEspeak = timeShell(
        QStringLiteral("espeak-ng -v ru -f %1 --stdout > /dev/null").arg(quoted(textPath)));
    const QString wav = dir.filePath(QStringLiteral("book.wav"));
    timeShell(QStringLiteral("espeak-ng -v ru -f %1 -w %2").arg(quoted(textPath), quoted(wav)));
    const double tLame =
        timeShell(QStringLiteral("lame -b 64 %1 %2 2>/dev/null")
                      .arg(quoted(wav), quoted(dir.filePath(QStringLiteral("alone.mp3")))));
    QFile::remove(wav);
    const double slower = std::max(tEspeak, tLame);
    std::printf("espeak-ng alone:            %8.2f s\n", tEspeak);
    std::printf("lame alone on the WAV:      %8.2f s\n", tLame);
    std::printf("ratio SpeakToFile / pipeline:       %.3f (goal at most 1.0)\n", tOurs / tPipe);
    std::printf("ratio SpeakToFile / slower stage:   %.3f (goal at most 1.15)\n", tOurs / slower);
    std::fflush(stdout);
    // The engine library's shutdown can hang (seen with libespeak-ng 1.51): leave without
    // running destructors, once the recordings (hundreds of MB) are deleted.
    dir.remove();
    std::_Exit(0);
}
