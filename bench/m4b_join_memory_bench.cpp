// The memory of joining M4B fragments into one book, as the book grows: 2, 8 and 32
// fragments of 30 minutes each (22,050 Hz AAC, made once with ffmpeg), each join in a
// process of its own, its peak resident memory (VmHWM) measured; 1 hour is the anchor
// of each round. Prints each round, the medians and the growth per hour of audio
// (goal: none beyond the anchor's).
//   m4b_join_memory_bench                  3 rounds
//   m4b_join_memory_bench --join N FILE    join N copies of FILE once, print the peak in MB
#include "Measures.h"
#include "Mp4Join.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--join") {
        const int n = std::atoi(argv[2]);
        const QString fragment = QString::fromLocal8Bit(argv[3]);
        QTemporaryDir dir;
        QStringList parts;
        for (int i = 0; i < n; ++i) parts << fragment;  // the same file, read once per place
        zv::joinMp4Files(parts, dir.filePath(QStringLiteral("book.m4b")));
        std::printf("%.0f\n", zv::bench::peakResidentMb());
        return 0;
    }
    QTemporaryDir dir;
    const QString fragment = dir.filePath(QStringLiteral("fragment.m4b"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=22050"), QStringLiteral("-t"),
                  QStringLiteral("1800"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                  QStringLiteral("-b:a"), QStringLiteral("32k"), QStringLiteral("-f"),
                  QStringLiteral("ipod"), fragment});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    const auto join = [&](int n) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--join"), QString::number(n), fragment});
        p.waitForFinished(-1);
        return p.readAllStandardOutput().trimmed().toDouble();
    };
    const int counts[] = {2, 8, 32};
    std::vector<double> peaks[3];
    for (int r = 0; r < 3; ++r) {
        std::printf("round %d:", r + 1);
        for (int i = 0; i < 3; ++i) {
            peaks[i].push_back(join(counts[i]));
            std::printf(" %d h %.0f MB;", counts[i] / 2, peaks[i].back());
        }
        std::printf("\n");
    }
    const double one = zv::bench::median(peaks[0]), sixteen = zv::bench::median(peaks[2]);
    std::printf("median: 1 h %.0f MB, 4 h %.0f MB, 16 h %.0f MB; growth %.1f MB per hour\n", one,
                zv::bench::median(peaks[1]), sixteen, (sixteen - one) / 15);
    return 0;
}
