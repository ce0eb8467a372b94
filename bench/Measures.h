#pragma once
// What benchmarks report: the median of their rounds, and a process's own peak memory.
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <vector>

namespace zv::bench {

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

}  // namespace zv::bench
