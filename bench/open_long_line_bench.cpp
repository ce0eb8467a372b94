// Opening a 50 MB book through the open command, shown in a window, against the anchor:
// a bare QPlainTextEdit program that reads the same Windows-1251 file, decodes it and
// shows it. Each opening is a process of its own, so that its peak memory (VmHWM) is its
// own; ours and the anchor's alternate, and the table quotes the median of the rounds.
//
//   open_long_line_bench [ROUNDS] [DIR]   makes DIR/lines.txt (50 MB in 70-byte lines) and
//                                         DIR/line.txt (the same on one line) when missing,
//                                         then runs the rounds (default 3, DIR
//                                         $TMPDIR/zvuchar-open-bench)
//   open_long_line_bench make DIR         only writes the two files
//   open_long_line_bench open FILE [N]    opens FILE in the program's window N times
//   open_long_line_bench anchor FILE      shows FILE in a bare QPlainTextEdit
//
// The longest gap is the longest time between two ticks of a 10 ms timer while the book
// opens: how long the window could not paint. Goals: in lines, ours takes no more time
// and memory than the anchor and paints at least every 100 ms; on one line it paints
// at least every 100 ms too.
#include "Cp1251.h"
#include "Form1.h"
#include "Memo.h"
#include "Messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {
std::string makeBook(std::size_t size, bool inLines) {
    // Russian words in Windows-1251: "утро", "солнце", "над", "рекой", "медленно", "туман".
    const std::string words[] = {
        "\xF3\xF2\xF0\xEE",      "\xF1\xEE\xEB\xED\xF6\xE5",         "\xED\xE0\xE4",
        "\xF0\xE5\xEA\xEE\xE9,", "\xEC\xE5\xE4\xEB\xE5\xED\xED\xEE", "\xF2\xF3\xEC\xE0\xED."};
    std::mt19937 rng(11);
    std::string book;
    book.reserve(size + 16);
    std::size_t lineStart = 0;
    while (book.size() < size) {
        book += words[rng() % std::size(words)];
        if (inLines && book.size() - lineStart > 68) {
            book += "\r\n";
            lineStart = book.size();
        } else {
            book += ' ';
        }
    }
    return book;
}

bool write(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

bool makeFiles(const QString& dir) {
    const std::size_t size = 50u * 1000 * 1000;
    return write(dir + "/line.txt", makeBook(size, false)) &&
           write(dir + "/lines.txt", makeBook(size, true));
}

// Peak resident memory of this process so far, in MB.
double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Runs `open` inside the event loop with a 10 ms ticker; gives the seconds it took and
// the longest gap between two ticks.
struct Opening {
    double seconds = 0;
    qint64 longestGap = 0;
};
Opening timeOpening(QApplication& app, const std::function<void()>& open) {
    QElapsedTimer clock, sinceTick;
    Opening result;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.longestGap = std::max(result.longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticker.start(10);
    clock.start();
    sinceTick.start();
    QTimer::singleShot(0, [&] {
        open();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    app.exec();
    result.longestGap = std::max(result.longestGap, sinceTick.elapsed());
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

void report(const Opening& o, qsizetype length) {
    std::printf("RESULT %.3f %.1f %lld %lld\n", o.seconds, peakMegabytes(),
                static_cast<long long>(o.longestGap), static_cast<long long>(length));
}

int runOurs(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString path = QFile::decodeName(argv[2]);
    zv::setMessageSink([](const zv::MessageRecord& m) {
        std::printf("message: %s\n", m.text.toUtf8().constData());
        return QMessageBox::Ok;
    });
    zv::TForm1 form;
    form.resize(900, 700);
    form.show();
    app.processEvents();
    form.ExecuteFileDialog = [&](QFileDialog*) { return path; };
    const int times = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
    for (int round = 1; round <= times; ++round) {
        const Opening o = timeOpening(app, [&] {
            form.Open_FileExecute();
            // The text painted, not only handed over.
            form.MemoMane->viewport()->repaint();
        });
        report(o, form.MemoMane->Length());
    }
    zv::setMessageSink({});
    return 0;
}

int runAnchor(int argc, char** argv) {
    QApplication app(argc, argv);
    QPlainTextEdit edit;
    edit.resize(900, 700);
    edit.show();
    app.processEvents();
    const Opening o = timeOpening(app, [&] {
        QFile f(QFile::decodeName(argv[2]));
        if (!f.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = f.readAll();
        QStringDecoder decoder("Windows-1251");
        const QString text =
            decoder.isValid() ? QString(decoder(bytes))
                              : zv::fromCp1251(std::string_view(bytes.constData(), bytes.size()));
        edit.setPlainText(text);
        edit.viewport()->repaint();
    });
    report(o, edit.document()->characterCount() - 1);
    return 0;
}

struct Sample {
    double seconds = 0, megabytes = 0, gap = 0;
    bool ok = false;
};

Sample runChild(const QString& mode, const QString& file) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode, file});
    Sample s;
    if (!child.waitForFinished(-1)) return s;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT ")) continue;
        const QList<QByteArray> f = line.mid(7).split(' ');
        if (f.size() < 3) continue;
        s = {f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), true};
    }
    return s;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::vector<double> seconds, megabytes, gaps;
    void add(const Sample& s) {
        seconds.push_back(s.seconds);
        megabytes.push_back(s.megabytes);
        gaps.push_back(s.gap);
    }
};

void row(const char* what, double ours, double anchor, const char* unit, const QString& goal,
         bool met) {
    std::printf("%-26s %10.2f %s %10s %-28s %s\n", what, ours, unit,
                anchor < 0 ? "-" : QByteArray::number(anchor, 'f', 2).append(' ').append(unit).constData(),
                goal.toUtf8().constData(), met ? "met" : "MISSED");
}

int compare(int rounds, const QString& dir) {
    const QString lines = dir + "/lines.txt", line = dir + "/line.txt";
    if ((!QFileInfo::exists(lines) || !QFileInfo::exists(line)) && !makeFiles(dir)) {
        std::fprintf(stderr, "cannot write the books into %s\n", qPrintable(dir));
        return 1;
    }
    Series ours, anchor, oneLine;
    for (int r = 0; r < rounds; ++r) {
        // Alternating which goes first, so that neither always finds the caches warmer.
        const bool oursFirst = r % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool isOurs = (k == 0) == oursFirst;
            const Sample s = runChild(isOurs ? "open" : "anchor", lines);
            if (!s.ok) {
                std::fprintf(stderr, "a child run failed\n");
                return 1;
            }
            (isOurs ? ours : anchor).add(s);
        }
        const Sample s = runChild("open", line);
        if (!s.ok) return 1;
        oneLine.add(s);
        std::printf("round %d: lines ours %.2f s %.0f MB gap %.0f ms, anchor %.2f s %.0f MB gap "
                    "%.0f ms; one line ours %.2f s %.0f MB gap %.0f ms\n",
                    r + 1, ours.seconds.back(), ours.megabytes.back(), ours.gaps.back(),
                    anchor.seconds.back(), anchor.megabytes.back(), anchor.gaps.back(),
                    s.seconds, s.megabytes, s.gap);
    }
    const double ot = median(ours.seconds), at = median(anchor.seconds);
    const double om = median(ours.megabytes), am = median(anchor.megabytes);
    const double og = median(ours.gaps), ag = median(anchor.gaps);
    std::printf("\nmedians of %d rounds, 50 MB books%*s\n", rounds, 0, "");
    std::printf("%-26s %13s %13s %-28s %s\n", "", "ours", "anchor", "goal", "verdict");
    row("lines: time", ot, at, "s ", "ours <= anchor", ot <= at);
    row("lines: peak memory", om, am, "MB", "ours <= anchor", om <= am);
    row("lines: longest gap", og, ag, "ms", "ours < 100 ms", og < 100);
    const double lt = median(oneLine.seconds), lm = median(oneLine.megabytes),
                 lg = median(oneLine.gaps);
    row("one line: time", lt, -1, "s ", "ours <= anchor in lines", lt <= at);
    row("one line: peak memory", lm, -1, "MB", "ours <= anchor in lines", lm <= am);
    row("one line: longest gap", lg, -1, "ms", "ours < 100 ms", lg < 100);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "make") == 0 && argc == 3)
        return makeFiles(QFile::decodeName(argv[2])) ? 0 : 1;
    if (std::strcmp(mode, "open") == 0 && (argc == 3 || argc == 4)) return runOurs(argc, argv);
    if (std::strcmp(mode, "anchor") == 0 && argc == 3) return runAnchor(argc, argv);
    if (argc <= 3 && (argc < 2 || std::atoi(argv[1]) > 0)) {
        QCoreApplication app(argc, argv);
        const int rounds = argc >= 2 ? std::max(3, std::atoi(argv[1])) : 3;
        const QString dir = argc == 3 ? QFile::decodeName(argv[2])
                                      : QDir::temp().filePath(QStringLiteral("zvuchar-open-bench"));
        QDir().mkpath(dir);
        return compare(rounds, dir);
    }
    std::fprintf(stderr,
                 "usage: %s [ROUNDS [DIR]] | make DIR | open FILE [TIMES] | anchor FILE\n",
                 argv[0]);
    return 2;
}
