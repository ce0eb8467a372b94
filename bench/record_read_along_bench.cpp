// The read-along EPUB of a book against the MP3 recording of the same book: both are the
// program itself on the command line (`zvuchar --record BOOK --format EPUB`, and
// `--format MP3 --single`), same voice, quality (64 kbit/s), workers and book, each a process
// of its own. Each round records the book both ways, one right after the other, and its row
// is EPUB / MP3 of that round; the medians over the rounds. Goal: at most 1.1.
//   record_read_along_bench                    a book of about 300 KB, a chapter heading
//                                              every 20 KB, 3 rounds
//   record_read_along_bench --kb N --rounds R  another size, R rounds
//   record_read_along_bench --words            the overlay by words ([File] ReadAlongWords=1)
#include "Cp1251.h"
#include "GeneratedBook.h"
#include "Measures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

using namespace zv;
using zv::bench::median;

namespace {

// The prose of the recording benchmarks, with a chapter heading before every 20 KB.
std::string bookText(std::size_t bytes) {
    const std::string prose = zv::bench::makeProse(bytes);
    std::string text;
    int chapter = 0;
    std::size_t since = 20 * 1024;
    for (std::size_t at = 0; at < prose.size();) {
        std::size_t end = prose.find("\r\n", at);
        end = end == std::string::npos ? prose.size() : end + 2;
        if (since >= 20 * 1024) {
            text += cp1251("Глава ") + std::to_string(++chapter) + "\r\n";
            since = 0;
        }
        text.append(prose, at, end - at);
        since += end - at;
        at = end;
    }
    return text;
}

// One recording by the program; its wall seconds, or a negative number when it failed.
double record(const QString& program, const QString& book, const QStringList& options,
              const QString& configHome) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("ZV_SYNTH_WORKER"), QStringLiteral(ZV_SYNTH_WORKER_PATH));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, QStringList{QStringLiteral("--record"), book, QStringLiteral("--voice"),
                                 QStringLiteral("Русский"), QStringLiteral("--quality"),
                                 QStringLiteral("4"), QStringLiteral("--progress=json")} +
                         options);
    p.waitForFinished(-1);
    p.readAllStandardOutput();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int kb = option("--kb", 300);
    const int rounds = option("--rounds", 3);
    const bool words = args.contains(QStringLiteral("--words"));

    QTemporaryDir dir;
    const QString program = QStringLiteral(ZV_PROGRAM_PATH);
    const QString configHome = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(configHome + QStringLiteral("/zvuchar"));
    if (words) {
        QFile ini(configHome + QStringLiteral("/zvuchar/zvuchar.INI"));
        if (!ini.open(QIODevice::WriteOnly)) return 1;
        ini.write("[File]\r\nReadAlongWords=1\r\n");
    }
    const QString book = dir.filePath(QStringLiteral("Книга.txt"));
    {
        QFile f(book);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        const std::string text = bookText(std::size_t(kb) * 1024);
        f.write(text.data(), qint64(text.size()));
    }
    std::printf("%s: a book of %d KB, %d rounds, the overlay by %s, %s\n",
                QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toUtf8().constData(), kb,
                rounds, words ? "words" : "sentences", zv::bench::machineLoad().toUtf8().constData());
    std::printf("%-6s %10s %10s %8s\n", "round", "MP3 s", "EPUB s", "ratio");
    std::vector<double> mp3s, epubs, ratios;
    for (int r = 0; r < rounds; ++r) {
        const double mp3 = record(program, book,
                                  {QStringLiteral("--format"), QStringLiteral("MP3"),
                                   QStringLiteral("--single")},
                                  configHome);
        const double epub =
            record(program, book, {QStringLiteral("--format"), QStringLiteral("EPUB")}, configHome);
        if (mp3 <= 0 || epub <= 0) {
            std::fprintf(stderr, "a recording failed\n");
            return 1;
        }
        const QString made = dir.filePath(QStringLiteral("Книга.epub"));
        if (r == rounds - 1)
            std::printf("the book: %.1f MB, the MP3: %.1f MB\n",
                        double(QFileInfo(made).size()) / 1e6,
                        double(QFileInfo(dir.filePath(QStringLiteral("Книга.MP3"))).size()) / 1e6);
        QFile::remove(made);
        QFile::remove(dir.filePath(QStringLiteral("Книга.MP3")));
        mp3s.push_back(mp3);
        epubs.push_back(epub);
        ratios.push_back(epub / mp3);
        std::printf("%-6d %10.2f %10.2f %8.3f\n", r + 1, mp3, epub, epub / mp3);
    }
    std::printf("%-6s %10.2f %10.2f %8.3f   (goal: at most 1.1)\n", "median", median(mp3s),
                median(epubs), median(ratios));
    return 0;
}
