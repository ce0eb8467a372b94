// Start-up: from the program's start to its main window shown and painted, with the voices
// listed and the settings applied. Goals: at most 1.25 times the anchor in the same run, and
// under 300 ms. Each round is a fresh process, so that the engines read their data as they
// do at a real start; ours and the anchor take turns. The anchor is the floor of that work,
// a minimal program with both engine families: a bare Qt window whose list is filled
// straight from espeak-ng's voice list and RHVoice's (loaded at run time, as ours loads it;
// without RHVoice both lists have espeak-ng's voices only). It runs twice a round: as this
// executable ("anchor"), so that the loading of the program's libraries at process start
// counts on both sides and the rows compare what each does once it runs, and as a minimal
// program of its own, startup_anchor ("minimal"), which shows what those libraries cost.
//
//   xvfb-run -a build/bench/startup_bench [rounds]      (or QT_QPA_PLATFORM=offscreen)
//
// rounds: at least 3, 5 by default. Prints the median of the rounds for both with each
// row's goal and verdict, and the median time of each start-up step.
//
// Then the synthesis worker's own start: from its spawn to its greeting (the engine
// loaded), and its peak resident memory then, median of the rounds, for this build's
// worker and every other worker program named after the rounds (an older build, say):
//
//   build/bench/startup_bench [rounds] [worker program...]
#include "Application.h"
#include "Error.h"
#include "Form1.h"
#include "Messages.h"
#include "SettingsFile.h"
#include "StartupAnchor.h"
#include "WorkerProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using zv::bench::roundAnchor;
using zv::bench::waitUntilPainted;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One start of the program as its entry makes it (the application, the main window, the stress
// editor), in this process; prints "step <name> <ms>" lines, then "shown".
int roundOurs(int argc, char** argv, const char* settingsPath, const char* spawnedAt) {
    const auto start = Clock::now();
    // The parent's clock reading just before it started this process: the same clock.
    const Clock::time_point spawned{Clock::duration(std::stoll(spawnedAt))};
    std::printf("step loading %.2f\n",
                std::chrono::duration<double, std::milli>(start - spawned).count());
    auto last = start;
    auto step = [&](const char* name) {
        std::printf("step %s %.2f\n", name, msSince(last));
        last = Clock::now();
    };
    QApplication app(argc, argv);
    step("application");        // Qt's own start, which the anchor makes too
    zv::setUpApplication(app);  // as the program does: its name, icon and Qt's translation
    step("application-set-up");
    zv::setSettingsFileLocationOverride(QString::fromLocal8Bit(settingsPath));
    zv::setMessageSink([](const zv::MessageRecord& m) {
        std::printf("message %s\n", m.text.toUtf8().constData());
        return QMessageBox::Ok;
    });
    zv::TForm1 form;
    const double created = msSince(last);
    double steps = 0;
    for (const auto& [name, ms] : form.StartupStepTimes) {
        std::printf("step FormCreate:%s %.2f\n", name.toUtf8().constData(), ms);
        steps += ms;
    }
    std::printf("step window-controls %.2f\n", created - steps);
    last = Clock::now();
    zv::attachStressDictionary(form);  // the program's next window, hidden
    step("stress-editor");
    waitUntilPainted(form);
    step("shown");
    std::printf("voices %d, voice %d, format %s\n", form.ComboBoxVoice->count(),
                form.ComboBoxVoice->currentIndex(),
                form.ComboBoxFormat->currentText().toUtf8().constData());
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}

struct Result {
    double total = 0;  // from the spawn to "shown", as the parent sees it
    std::map<std::string, double> steps;
};

// Starts this program for one round and reads its report.
Result spawnRound(const char* self, const std::vector<std::string>& args) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    const auto start = Clock::now();
    std::vector<std::string> all = args;
    all.push_back(std::to_string(start.time_since_epoch().count()));
    std::vector<char*> argv{const_cast<char*>(self)};
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) != 0) std::exit(2);
    close(pipeFd[1]);
    Result r;
    std::string buffer;
    char chunk[4096];
    bool shown = false;
    for (ssize_t n; (n = read(pipeFd[0], chunk, sizeof chunk)) > 0;) {
        buffer.append(chunk, size_t(n));
        if (!shown &&
            (buffer.find("\nshown\n") != std::string::npos || buffer.rfind("shown\n", 0) == 0)) {
            r.total = msSince(start);
            shown = true;
        }
    }
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!shown || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "round failed:\n%s\n", buffer.c_str());
        std::exit(1);
    }
    size_t pos = 0;
    while (pos < buffer.size()) {
        const size_t end = buffer.find('\n', pos);
        const std::string line = buffer.substr(pos, end - pos);
        pos = end == std::string::npos ? buffer.size() : end + 1;
        char name[128];
        double ms = 0;
        if (std::sscanf(line.c_str(), "step %127s %lf", name, &ms) == 2)
            r.steps[name] = ms;
        else if (line.rfind("voices", 0) == 0 || line.rfind("anchor voices", 0) == 0 ||
                 line.rfind("message", 0) == 0) {
            static std::set<std::string> seen;  // each different line once
            if (seen.insert(line).second) std::printf("  (%s)\n", line.c_str());
        }
    }
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Starts a private session bus and points the environment at it when there is none;
// its process, or 0.
pid_t startSessionBusIfNone() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return 0;
    FILE* p = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
    if (!p) return 0;
    char line[1024] = {}, pid[64] = {};
    const bool read = std::fgets(line, sizeof line, p) && std::fgets(pid, sizeof pid, p);
    pclose(p);
    if (!read) return 0;
    line[std::strcspn(line, "\n")] = '\0';
    setenv("DBUS_SESSION_BUS_ADDRESS", line, 1);
    std::printf("(a session bus of the benchmark's own: %s)\n", line);
    return pid_t(std::atol(pid));
}

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--round") == 0 && std::strcmp(argv[2], "ours") == 0)
        return roundOurs(1, argv, argv[3], argv[4]);
    if (argc >= 3 && std::strcmp(argv[1], "--round") == 0 && std::strcmp(argv[2], "anchor") == 0)
        return roundAnchor(1, argv);

    const int rounds = argc >= 2 ? std::max(3, std::atoi(argv[1])) : 5;
    char selfPath[4096];
    const ssize_t len = readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
    if (len <= 0) return 2;
    selfPath[len] = '\0';

    // A settings file with every key, as after a few runs: a voice past the first two,
    // OGG, a font of its own, a colour.
    char dirTemplate[] = "/tmp/zv-startup-bench.XXXXXX";
    if (!mkdtemp(dirTemplate)) return 2;
    const std::string settings = std::string(dirTemplate) + "/zvuchar.INI";
    const std::string ini =
        "[TTS]\r\nVoice=5\r\nRate=2\r\nVolume=80\r\nPitch=-1\r\nFormat=3\r\nKachectvo=2\r\n"
        "[File]\r\nFileCut=1\r\nStep=20000\r\n"
        "[Vid]\r\nV_Nastroiki=1\r\nV_NastroikiTage=0\r\nV_MemoTemp=1\r\nLoadLastProject=0\r\n"
        "LastLoadProject_FileName=\r\n"
        "[Memo]\r\nFont=-16777208|-16|DejaVu Sans|0|96|12|nnnn\r\nColor=15794175\r\n"
        "[Path]\r\nElanDic_FileName=/tmp/exc_rus.txt\r\n";
    if (FILE* f = std::fopen(settings.c_str(), "wb")) {
        std::fwrite(ini.data(), 1, ini.size(), f);
        std::fclose(f);
    }

    // A desktop session has its bus. Without one, Qt's accessibility bridge, which the
    // window's accessible names wake, starts a bus on demand (dbus-launch) at every start:
    // some 15 ms that no user at a desktop pays. So the rounds get a bus of their own.
    const pid_t sessionBus = startSessionBusIfNone();

    std::printf("start-up to the window shown with voices and settings, %d rounds each, ours and "
                "the anchors in turn\n",
                rounds);
    spawnRound(selfPath, {"--round", "ours", settings});  // warm-up: the file cache, not counted
    spawnRound(selfPath, {"--round", "anchor"});
    spawnRound(ZV_STARTUP_ANCHOR_PATH, {});
    std::vector<double> ours, anchor, minimal;
    std::map<std::string, std::vector<double>> steps;
    for (int i = 0; i < rounds; ++i) {
        const Result o = spawnRound(selfPath, {"--round", "ours", settings});
        ours.push_back(o.total);
        for (const auto& [name, ms] : o.steps) steps[name].push_back(ms);
        anchor.push_back(spawnRound(selfPath, {"--round", "anchor"}).total);
        minimal.push_back(spawnRound(ZV_STARTUP_ANCHOR_PATH, {}).total);
    }
    const double oursMedian = median(ours), anchorMedian = median(anchor);
    const double minimalMedian = median(minimal);
    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    auto row = [](const char* name, const std::vector<double>& v, const std::string& goal) {
        std::printf("%-8s %6.1f ms %6.1f ms %6.1f ms  %s\n", name, median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                    goal.c_str());
    };
    auto ratioGoal = [&](const char* against, double ratio) {
        char text[160];
        std::snprintf(text, sizeof text, "goal <= 1.25 x %s: %s (%.2f x)", against,
                      verdict(ratio <= 1.25), ratio);
        return std::string(text);
    };
    std::printf("%-8s %9s %9s %9s  %s\n", "", "median", "min", "max", "goal: verdict");
    row("anchor", anchor,
        "bare Qt window + espeak-ng's and RHVoice's voice lists, in this executable (the "
        "program's libraries loaded)");
    row("minimal", minimal,
        "the same anchor as a program of its own (Qt Widgets and espeak-ng alone)");
    row("ours", ours,
        ratioGoal("anchor", oursMedian / anchorMedian) + "; " +
            ratioGoal("minimal", oursMedian / minimalMedian) +
            "; goal < 300 ms: " + verdict(oursMedian < 300));
    std::printf("median per step (loading: from the start of the process to main()):\n");
    // In the order the program takes them.
    const char* const known[] = {"loading",
                                 "application",
                                 "application-set-up",
                                 "window-controls",
                                 "FormCreate:component",
                                 "FormCreate:voices",
                                 "FormCreate:format",
                                 "FormCreate:settings",
                                 "FormCreate:autoload",
                                 "stress-editor",
                                 "shown"};
    for (const char* name : known)
        if (steps.count(name)) std::printf("  %-26s %7.2f ms\n", name, median(steps[name]));

    std::vector<std::string> workers{ZV_SYNTH_WORKER_PATH};
    for (int i = 2; i < argc; ++i) workers.push_back(argv[i]);
    std::printf("synthesis worker, spawn to greeting and its peak memory then, %d rounds each "
                "(for comparison between builds; no goal)\n",
                rounds);
    for (const std::string& program : workers) {
        std::vector<double> ms, kb;
        for (int i = 0; i <= rounds; ++i) {  // the first warms the file cache, not counted
            try {
                const auto start = Clock::now();
                zv::SynthesisProcess worker(QString::fromStdString(program));
                worker.waitReady();
                const double took =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (i == 0) continue;
                ms.push_back(took);
                kb.push_back(double(worker.peakKb()));
            } catch (const zv::Error& e) {
                std::printf("  %s: %s\n", program.c_str(), qPrintable(e.message()));
                break;
            }
        }
        if (ms.empty()) continue;
        std::printf("  %-60s median %6.1f ms (min %.1f, max %.1f), peak %.1f MB\n", program.c_str(),
                    median(ms), *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()), median(kb) / 1024);
    }
    unlink(settings.c_str());
    rmdir(dirTemplate);
    if (sessionBus > 0) kill(sessionBus, SIGTERM);
    return 0;
}
