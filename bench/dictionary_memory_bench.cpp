// The stress dictionary's memory in a recording on three workers: peak resident memory of
// the program and its workers together (VmHWM), without a dictionary and with generated
// ones of 5 MB and 50 MB, each recording in a process of its own, median of the rounds.
// The goal: with a dictionary, at most twice its file more than without one.
//
//   dictionary_memory_bench [rounds] [book bytes]     (default 3, 200000)
//   dictionary_memory_bench child <dictionary|-> <book bytes>   one recording
#include "Cp1251.h"
#include "DictionaryFile.h"
#include "GeneratedBook.h"
#include "ParallelRecording.h"
#include "TextToSpeech.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zv;

namespace {

// The kernel gives the figure in kB, and it is kept so for the child's output line. 0 means that
// it could not be read.
long selfPeakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ')[0].toLong();
    return 0;
}

// About `bytes` of entries: numbered words of syllables, stressed, most "/i", and the
// words of the generated book, so that the dictionary is applied.
void writeDictionary(const QString& path, size_t bytes) {
    // Sixteen syllables, one for each hexadecimal digit of an entry's number.
    const char* syllables[] = {"ба", "ве", "го", "ду", "жи", "зо", "ка", "ле",
                               "ми", "но", "пу", "ра", "са", "то", "фу", "ха"};
    std::string out = formatDictionary({});
    // Cuts the closing line off by its length alone, so entries can follow the header. This relies
    // on formatDictionary ending an empty dictionary with exactly this text; the line is put back
    // after the last entry.
    out.resize(out.size() - std::string_view("// End of file\r\n").size());
    // These must stay among the words of makeBook, or the dictionary would be loaded but might
    // match nothing in the text.
    for (const char* w : {"книга", "читать", "голос", "дорога", "вечером"})
        out += cp1251(w) + " :\t<" + cp1251(w) + "+> /i\r\n";
    std::string word, line;
    for (size_t i = 0; out.size() < bytes; ++i) {
        word.clear();
        // Writes i in base 16, lowest digit first, a syllable per digit, so different numbers give
        // different words. For i = 18 the digits are 2 and 1, giving "гове"; the empty() test lets
        // i = 0 still produce "ба".
        for (size_t k = i; k > 0 || word.empty(); k /= 16) word += cp1251(syllables[k % 16]);
        line = word;
        line += " :\t<";
        // Windows-1251 has one byte per letter, so two bytes are the first syllable: "гове"
        // becomes "го+ве".
        line += word.substr(0, 2) + "+" + word.substr(2);
        // Three entries of every four get "/i".
        line += i % 4 ? "> /i\r\n" : "> \r\n";
        out += line;
    }
    out += "// End of file\r\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(out.data(), qint64(out.size()));
}

// Makes one recording and prints the line the parent parses: own peak in kB, the workers' summed
// peak in kB, the number of workers, seconds.
int child(const QString& dictionary, size_t bookBytes) {
    QTemporaryDir dir;
    TCTextToSpeech tts(nullptr);
    tts.setVoice(0);
    // Format 1 is MP3; quality 4 is 64 kbit/s, 22 kHz, mono.
    tts.setFileFormat(1);
    tts.setQuality(4);
    if (dictionary != QLatin1String("-")) tts.setDictionaryFileName(dictionary);
    // Their peaks are read at the end.
    tts.setRecordingWorkers(std::make_shared<RecordingWorkers>(std::chrono::milliseconds(0)));
    tts.recordingWorkers()->setCount(3);
    const std::string text = zv::bench::makeBook(bookBytes, 5, 10, 60);
    QElapsedTimer clock;
    clock.start();
    tts.SpeakToFile(text, dir.filePath(QStringLiteral("book.mp3")), 0);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // Read after SpeakToFile, since the costs describe the last recording.
    const RecordingCosts costs = tts.recordingWorkers()->lastCosts();
    std::printf("%ld %ld %d %.3f\n", selfPeakKb(), costs.workersPeakTotalKb, costs.workers,
                seconds);
    // A recording on another number of workers would not compare with the rest, so it counts as
    // failed.
    return costs.workers == 3 ? 0 : 1;
}

// Takes a copy to sort; with an even count the upper of the two middle values is returned.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Decided before any application object exists, because a process may have only one and the
    // child creates a QApplication where the parent needs just a QCoreApplication.
    if (argc >= 2 && std::string_view(argv[1]) == "child") {
        QApplication app(argc, argv);
        if (argc < 4) return 2;
        return child(QString::fromLocal8Bit(argv[2]), size_t(std::atol(argv[3])));
    }
    QCoreApplication app(argc, argv);
    // Set before the children start, as they inherit the environment; a value already given is
    // kept.
    if (qEnvironmentVariableIsEmpty("ZV_SYNTH_WORKER"))
        qputenv("ZV_SYNTH_WORKER", ZV_SYNTH_WORKER_PATH);
    // atoi gives 0 for text that is not a number, which becomes one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString book = QString::number(argc > 2 ? std::atol(argv[2]) : 200000);
    QTemporaryDir dir;
    struct Config {
        const char* name = "";
        QString path;
        double fileKb = 0;
        std::vector<double> main, workers, total, seconds;
    };
    // The first entry must remain the one without a dictionary: its median is the base of the
    // goals.
    std::vector<Config> configs(3);
    configs[0].name = "none";
    configs[0].path = QStringLiteral("-");
    configs[1].name = "5 MB";
    configs[1].path = dir.filePath(QStringLiteral("5.txt"));
    configs[2].name = "50 MB";
    configs[2].path = dir.filePath(QStringLiteral("50.txt"));
    writeDictionary(configs[1].path, 5u << 20);
    writeDictionary(configs[2].path, 50u << 20);
    for (Config& c : configs)
        if (c.path != QLatin1String("-")) c.fileKb = double(QFileInfo(c.path).size()) / 1024;
    // Every round goes through all the configurations, so a slow change in the machine's state
    // touches them alike.
    for (int r = 0; r < rounds; ++r)
        for (Config& c : configs) {
            // VmHWM never falls during a process's life, so a reused process would carry one
            // configuration's peak into the next.
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(), {"child", c.path, book});
            p.waitForFinished(-1);
            const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
            // The worker count, f[2], needs no check here, as the child's exit code already covers
            // it.
            if (p.exitCode() != 0 || f.size() < 4) {
                std::fprintf(stderr, "round %d, %s: the recording failed\n", r + 1, c.name);
                return 1;
            }
            c.main.push_back(f[0].toDouble() / 1024);
            c.workers.push_back(f[1].toDouble() / 1024);
            // A sum of separate peaks, which need not coincide, and pages shared between processes
            // count in each; so it is an upper bound on the memory held at one time.
            c.total.push_back((f[0].toDouble() + f[1].toDouble()) / 1024);
            c.seconds.push_back(f[3].toDouble());
        }
    std::printf("Recording %s bytes, MP3, 3 workers; peak resident memory (VmHWM), median of %d\n",
                qPrintable(book), rounds);
    std::printf("%-8s %9s %11s %14s %10s %9s %s\n", "dict", "file MB", "main MB", "workers MB",
                "total MB", "seconds", "goal (total <= none + 2 x file)");
    const double base = median(configs[0].total);
    for (const Config& c : configs) {
        const double total = median(c.total), file = c.fileKb / 1024;
        // With a base of 200 MB, the 5 MB dictionary may reach about 210 MB and the 50 MB one
        // about 300 MB.
        const double goal = base + 2 * file;
        // The strings behind qPrintable are temporaries that live until the end of this full
        // expression, so they must be built inside the call and not kept as pointers beforehand.
        std::printf("%-8s %9.1f %11.1f %14.1f %10.1f %9.2f %s\n", c.name, file, median(c.main),
                    median(c.workers), total, median(c.seconds),
                    c.fileKb > 0 ? (total <= goal ? qPrintable(QStringLiteral("met (%1 MB)").arg(goal, 0, 'f', 1))
                                                  : qPrintable(QStringLiteral("MISSED (%1 MB)").arg(goal, 0, 'f', 1)))
                                 : "-");
    }
    // A missed goal shows only in the table; it does not change the exit code.
    return 0;
}
