#include "RecordingTimeline.h"

#include "Error.h"
#include "FileIO.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace zv::pipeline::timeline {

namespace {

constexpr int kStates = int(State::Gone) + 1;
constexpr double kBucket = 0.1;  // seconds a column of the chart
// A column's letter: the state the thread spent most of it in.
constexpr std::array<char, kStates> kLetters = {'s', '.', 'w', 'f', '#', 'h', 'j', '-', ' '};
constexpr std::array<const char*, kStates> kNames = {
    "set-up", "idle", "worker", "first answer", "busy", "held", "joining", "waiting", "gone"};

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time in /proc/PID/stat, in seconds: its own and, with `reaped`, that of
// the children it has waited for.
double processCpu(pid_t pid, bool reaped) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    // The name in parentheses may hold blanks: the fields are counted after it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 17 && fields >> f; ++i)
        if (i == 14 || i == 15 || (reaped && (i == 16 || i == 17))) ticks += std::stod(f);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// A worker, its own processor time and that of the children it has made, reaped or not.
double workerCpu(pid_t pid) {
    double cpu = processCpu(pid, true);
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    for (long child = 0; children >> child;) cpu += processCpu(pid_t(child), true);
    return cpu;
}

// The machine's processors busy, in seconds of processor time, from /proc/stat.
double machineBusy() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    in >> cpu;
    double busy = 0;
    for (int i = 0; i < 8; ++i) {
        double v = 0;
        in >> v;
        if (i != 3 && i != 4) busy += v;  // all but idle and waiting for the disk
    }
    return busy / double(sysconf(_SC_CLK_TCK));
}

struct Track {
    std::mutex mutex;  // its own thread's, but for the chart at the end
    std::string name;
    double t0 = 0;  // the recording's start
    State state = State::Idle;
    double since = 0;
    double cpuSince = 0;
    double cpu = 0;
    std::array<double, kStates> totals{};
    std::array<int, kStates> entries{};
    std::vector<std::array<float, kStates>> columns;

    void add(State s, double from, double to, double t0) {
        totals[std::size_t(s)] += to - from;
        // In columns: the next edge, floor + 1, always lies past `a`.
        double a = std::max(0.0, (from - t0) / kBucket);
        const double b = (to - t0) / kBucket;
        while (a < b) {
            const std::size_t c = std::size_t(a);
            if (columns.size() <= c) columns.resize(c + 1);
            const double until = std::min(b, double(c + 1));
            columns[c][std::size_t(s)] += float((until - a) * kBucket);
            a = until;
        }
    }
};

class Recorder {
public:
    std::mutex mutex;
    std::atomic<bool> running{false};
    std::atomic<int> generation{0};  // of the recording: a thread's track is of one
    int recording = 0;
    double t0 = 0;
    // Each thread updates its own track under the track's lock alone: one lock for all
    // slowed the recording it measured.
    std::map<std::string, std::shared_ptr<Track>> tracks;
    std::map<pid_t, int> watched;
    std::map<pid_t, double> lastWorkerCpu;
    std::vector<std::array<double, 3>> samples;  // cumulative: self, workers, machine
    std::condition_variable wake;
    std::thread sampler;

    void sample() {
        std::unique_lock lock(mutex);
        while (running) {
            std::vector<pid_t> pids;
            for (const auto& [pid, index] : watched) pids.push_back(pid);
            lock.unlock();
            double workers = 0;
            std::vector<std::pair<pid_t, double>> each;
            for (const pid_t pid : pids) each.emplace_back(pid, workerCpu(pid));
            const double self = processCpu(::getpid(), false);
            const double machine = machineBusy();
            lock.lock();
            // A worker that is gone keeps what it used last.
            for (const auto& [pid, cpu] : each)
                if (cpu > 0) lastWorkerCpu[pid] = cpu;
            for (const auto& [pid, cpu] : lastWorkerCpu) workers += cpu;
            samples.push_back({self, workers, machine});
            const double next = t0 + double(samples.size()) * kBucket;
            wake.wait_for(lock, std::chrono::duration<double>(std::max(0.0, next - now())));
        }
    }

    std::string chart();
};

Recorder& recorder() {
    static Recorder* r = new Recorder;  // threads may tell a state while the program ends
    return *r;
}

// The calling thread's name and track in the timeline.
struct Current {
    std::string name;
    std::shared_ptr<Track> track;  // kept here while an old recording's chart lets go of it
    int generation = -1;
};
thread_local Current current;

void enterTrack(Recorder& r, State state) {
    if (current.generation != r.generation.load()) {
        std::lock_guard lock(r.mutex);
        if (!r.running) return;
        std::shared_ptr<Track>& track = r.tracks[current.name];
        if (!track) {
            track = std::make_shared<Track>();
            track->name = current.name;
            track->t0 = r.t0;
            track->since = r.t0;
            track->cpuSince = threadCpu();
        }
        current.track = track;
        current.generation = r.generation.load();
    }
    Track& track = *current.track;
    const double t = now();
    const double cpu = threadCpu();
    std::lock_guard lock(track.mutex);
    track.add(track.state, track.since, t, track.t0);
    track.cpu += cpu - track.cpuSince;
    track.state = state;
    track.since = t;
    track.cpuSince = cpu;
    ++track.entries[std::size_t(state)];
}

std::string Recorder::chart() {
    const double t = now();
    std::vector<std::unique_lock<std::mutex>> locks;
    for (auto& [name, track] : tracks) {
        locks.emplace_back(track->mutex);
        track->add(track->state, track->since, t, t0);
        track->since = t;
    }
    const std::size_t width = std::max<std::size_t>(1, std::size_t((t - t0) / kBucket) + 1);
    // At most 200 columns: longer recordings merge them.
    const std::size_t merge = (width + 199) / 200;
    const double column = kBucket * double(merge);
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line,
                  "# Processor timeline of a recording: %.2f s, a column %.1f s. Threads: the "
                  "state they spent\n# most of a column in (s set-up, . idle, w worker speaks, "
                  "f first answer of a piece,\n# # busy, h held back, j joining, - waiting for "
                  "the piece, blank: gone). Processors: used\n# by this process, by its workers, "
                  "by the whole machine (0-9, then a-z for 10-35).\n",
                  t - t0, column);
    out += line;
    const auto digit = [](double n) {
        const int v = int(n + 0.5);
        return v < 10 ? char('0' + std::max(0, v)) : v < 36 ? char('a' + v - 10) : '+';
    };
    for (auto& [name, track] : tracks) {
        const Track& tr = *track;
        std::string row;
        for (std::size_t c = 0; c < width; c += merge) {
            std::array<float, kStates> sum{};
            for (std::size_t i = c; i < std::min(width, c + merge); ++i)
                if (i < tr.columns.size())
                    for (int s = 0; s < kStates; ++s)
                        sum[std::size_t(s)] += tr.columns[i][std::size_t(s)];
            const auto most = std::max_element(sum.begin(), sum.end());
            row += *most > 0 ? kLetters[std::size_t(most - sum.begin())] : ' ';
        }
        std::snprintf(line, sizeof line, "%-10s %s\n", name.c_str(), row.c_str());
        out += line;
    }
    const char* labels[] = {"cpu self", "cpu workers", "cpu machine"};
    for (int k = 0; k < 3; ++k) {
        std::string row;
        for (std::size_t c = 0; c + merge < samples.size(); c += merge)
            row += digit((samples[c + merge][std::size_t(k)] - samples[c][std::size_t(k)]) / column);
        std::snprintf(line, sizeof line, "%-10s %s\n", labels[k], row.c_str());
        out += line;
    }
    // The summary: each thread's time in each state, and its processor time.
    for (auto& [name, track] : tracks) {
        const Track& tr = *track;
        std::string states;
        for (int s = 0; s < kStates; ++s) {
            if (tr.totals[std::size_t(s)] <= 0 || State(s) == State::Gone) continue;
            std::snprintf(line, sizeof line, ", %s %.2f s", kNames[std::size_t(s)],
                          tr.totals[std::size_t(s)]);
            states += line;
            if (State(s) == State::First && tr.entries[std::size_t(s)] > 0) {
                std::snprintf(line, sizeof line, " (%d pieces, %.0f ms each)",
                              tr.entries[std::size_t(s)],
                              1000 * tr.totals[std::size_t(s)] / tr.entries[std::size_t(s)]);
                states += line;
            }
        }
        std::snprintf(line, sizeof line, "summary %s: processor %.2f s%s\n", name.c_str(),
                      tr.cpu, states.c_str());
        out += line;
    }
    // The start and the tail: how long the processors the recording could use were not
    // all at work, from the first and the last columns the workers used.
    if (samples.size() > 1) {
        const std::array<double, 3>& first = samples.front();
        const std::array<double, 3>& last = samples.back();
        std::snprintf(line, sizeof line,
                      "summary processors: this process %.2f s, its workers %.2f s, the machine "
                      "%.2f s of processor time in %.2f s\n",
                      last[0] - first[0], last[1] - first[1], last[2] - first[2],
                      double(samples.size() - 1) * kBucket);
        out += line;
    }
    return out;
}

}  // namespace

bool on() {
    static const bool enabled = !qEnvironmentVariableIsEmpty("ZV_RECORDING_TIMELINE");
    return enabled;
}

void begin() {
    if (!on()) return;
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    if (r.running) return;
    ++r.recording;
    ++r.generation;
    r.running = true;
    r.t0 = now();
    r.tracks.clear();
    r.samples.clear();
    r.lastWorkerCpu.clear();
    r.sampler = std::thread([&r] { r.sample(); });
}

void end() {
    if (!on()) return;
    Recorder& r = recorder();
    std::string text;
    std::thread sampler;
    int recording = 0;
    {
        std::lock_guard lock(r.mutex);
        if (!r.running) return;
        recording = r.recording;
        r.running = false;
        sampler = std::move(r.sampler);
        text = r.chart();
        r.tracks.clear();
    }
    r.wake.notify_all();
    if (sampler.joinable()) sampler.join();
    QString path = qEnvironmentVariable("ZV_RECORDING_TIMELINE");
    path.replace(QLatin1String("%n"), QString::number(recording));
    try {
        writeFileAtomically(path, text);
    } catch (const Error& e) {
        // A diagnosis that cannot be written fails nothing of the recording's.
        qWarning("zvuchar: %s", qUtf8Printable(e.message()));
    }
}

void enter(const char* name, int index, State state) {
    if (!on()) return;
    std::string named = index >= 0 ? std::string(name) + " " + std::to_string(index) : name;
    if (named != current.name) {
        current.name = std::move(named);
        current.generation = -1;
    }
    enter(state);
}

void enter(State state) {
    if (!on() || current.name.empty()) return;
    Recorder& r = recorder();
    if (r.running) enterTrack(r, state);
}

void watch(pid_t pid, int index) {
    if (!on()) return;
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    r.watched[pid] = index;
}

void forget(pid_t pid) {
    if (!on()) return;
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    r.watched.erase(pid);
}

}  // namespace zv::pipeline::timeline
