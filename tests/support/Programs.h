#pragma once
// Running other programs from tests (the audio readers, espeak-ng, pactl, parec...).
//
// Programs start with fork and exec: QProcess's vfork-like start runs the child inside the
// parent's memory for a moment, which a thread-sanitizer build cannot follow (it then
// reports races on data that its mutexes guard).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zv::test {

struct ProcessResult {
    int exitCode = -1;  // -1: could not start, or did not exit normally
    QByteArray out;
    QByteArray err;
};

// A child process. Environment entries given replace those of the same name; an entry
// without "=" ("DISPLAY") removes the variable.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { terminate(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // stdoutFile empty: the output is read by finish(). stdin is /dev/null.
    bool start(const QString& program, const QStringList& args, const QString& stdoutFile = {},
               const QStringList& environment = {}) {
        std::vector<QByteArray> argStore{program.toLocal8Bit()};
        for (const QString& a : args) argStore.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> envStore;
        for (char** e = environ; *e; ++e) {
            const QByteArray var(*e);
            bool replaced = false;
            for (const QString& mine : environment)
                replaced = replaced ||
                           var.startsWith(mine.section(QLatin1Char('='), 0, 0).toLocal8Bit() + '=');
            if (!replaced) envStore.push_back(var);
        }
        for (const QString& mine : environment)
            if (mine.contains(QLatin1Char('='))) envStore.push_back(mine.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& v : envStore) envp.push_back(v.data());
        envp.push_back(nullptr);

        int out[2] = {-1, -1}, err[2] = {-1, -1};
        int file = -1;
        if (stdoutFile.isEmpty()) {
            if (::pipe2(out, O_CLOEXEC) != 0) return false;
        } else {
            file = ::open(stdoutFile.toLocal8Bit().constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file < 0) return false;
        }
        if (::pipe2(err, O_CLOEXEC) != 0) return false;
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(null, 0);
            ::dup2(file >= 0 ? file : out[1], 1);
            ::dup2(err[1], 2);
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(null);
        if (file >= 0) ::close(file);
        if (out[1] >= 0) ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        return pid_ > 0;
    }

    // Waits for the end, collecting what the program wrote.
    ProcessResult finish() {
        ProcessResult r = std::move(pending_);
        pending_ = {};
        while (out_ >= 0 || err_ >= 0) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) break;
            drain(fds[0], out_, r.out);
            drain(fds[1], err_, r.err);
        }
        if (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status))
                r.exitCode = WEXITSTATUS(status);
            pid_ = -1;
        }
        return r;
    }

    // Waits at most ms for the end, collecting what the program wrote; false while it
    // still runs. The result is then that of finish().
    bool waitFor(int ms, ProcessResult& result) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                result = finish();  // the rest of the output
                result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            ::poll(fds, 2, int(std::min<long long>(left.count(), 50)));
            drain(fds[0], out_, pending_.out);
            drain(fds[1], err_, pending_.err);
        }
        return false;
    }

    // Ends it (SIGTERM) and waits.
    void terminate() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            finish();
        }
    }
    pid_t pid() const { return pid_; }
    // Sends it a signal (SIGINT: Ctrl+C at its terminal) and leaves it running.
    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }
    // Ends it at once (SIGKILL), as a crash would.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            finish();
        }
    }

private:
    static void drain(const pollfd& p, int& fd, QByteArray& into) {
        if (fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, n);
        } else {
            ::close(fd);
            fd = -1;
        }
    }

    pid_t pid_ = -1;
    ProcessResult pending_;  // output waitFor() collected
    int out_ = -1;
    int err_ = -1;
};

// The fields of /proc/PID/stat after the command's name (state, parent, ...): the name may
// hold blanks and brackets, so they are read after its last ")". Empty once it is gone.
inline QList<QByteArray> processStat(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>{} : line.mid(close + 2).split(' ');
}

// A process's state letter ('T' stopped, 'Z' ended and not reaped); 0 once it is gone.
inline char processState(pid_t pid) {
    const QList<QByteArray> fields = processStat(pid);
    return fields.isEmpty() || fields[0].isEmpty() ? 0 : fields[0][0];
}

// The synthesis workers (zvuchar-synth) that `parent` has running, ended ones aside.
inline std::vector<pid_t> workersOf(pid_t parent) {
    std::vector<pid_t> out;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        if (!number) continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "zvuchar-synth") continue;
        const QList<QByteArray> fields = processStat(pid);
        if (fields.size() > 1 && fields[1].toInt() == parent && fields[0] != "Z") out.push_back(pid);
    }
    return out;
}

inline ProcessResult runProgram(const QString& program, const QStringList& args,
                                const QStringList& environment = {}) {
    ChildProcess p;
    if (!p.start(program, args, {}, environment)) return {};
    return p.finish();
}

}  // namespace zv::test
