#pragma once
// What benchmarks report: the median of their rounds, and a process's own peak memory.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace zv::bench {

// A steady clock's time in nanoseconds.
inline std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// This process's peak resident memory in MB (VmHWM): its own since exec, where
// getrusage's would carry the parent's from the fork.
inline double peakResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return -1;
}

// The processors this process may run on.
inline int processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                       : int(std::thread::hardware_concurrency());
}

inline double cpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The processor time of the children waited for so far (their own children included).
inline double childrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return cpuSeconds(u);
}

// What else the machine did while a figure was measured: the load average of the last
// minute and the share of time some task waited for memory in the last 10 s.
inline QString machineLoad() {
    QFile load(QStringLiteral("/proc/loadavg"));
    QFile pressure(QStringLiteral("/proc/pressure/memory"));
    QString out = QStringLiteral("load ");
    out += load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll().split(' ').value(0))
                                          : QStringLiteral("?");
    QByteArray avg10 = "?";
    if (pressure.open(QIODevice::ReadOnly))
        for (const QByteArray& field : pressure.readLine().split(' '))
            if (field.startsWith("avg10=")) avg10 = field.mid(6);
    return out + QStringLiteral(", memory pressure ") + QString::fromLatin1(avg10) +
           QStringLiteral(" %");
}

// A shell pipeline, run once: its wall time and its processes' processor time.
struct Anchor {
    double wall = 0;
    double cpu = 0;
};

inline Anchor runAnchor(const QString& command) {
    const double before = childrenCpuSeconds();
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    Anchor a;
    a.wall = double(t.nsecsElapsed()) / 1e9;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "failed: %s\n", command.toUtf8().constData());
    a.cpu = childrenCpuSeconds() - before;
    return a;
}

}  // namespace zv::bench
