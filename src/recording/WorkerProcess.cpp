#include "WorkerProcess.h"

#include "MessageTranslation.h"
#include "SpokenInput.h"

#include "Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zv {

namespace {

// Below the window: with every processor busy it still answers at once. The niceness
// gives the window the larger share; the short time slice (kernels that schedule by
// earliest deadline, 6.12 on; older ones ignore it) makes a background thread give way
// within that slice when a thread of the window wakes, where the default slice of a few
// milliseconds let the window wait for it. Only async-signal-safe calls: also used
// between fork and exec.
void setScheduling(pid_t tid, int nice, unsigned long long sliceNs) {
    ::setpriority(PRIO_PROCESS, id_t(tid), nice);
    SchedulingAttributes attr{};
    attr.size = sizeof attr;
    attr.sched_policy = SCHED_OTHER;
    attr.sched_nice = nice;
    attr.sched_runtime = sliceNs;
    ::syscall(SYS_sched_setattr, tid, &attr, 0u);
}

void lowerPriority(pid_t tid) { setScheduling(tid, kWorkerNiceness, kBackgroundSliceNs); }

}  // namespace


using synthesis::readExactly;
using synthesis::writeAll;

int workerSilenceLimitMs() {
    static const int limit = [] {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("ZV_WORKER_SILENCE_MS", &ok);
        return ok && ms > 0 ? ms : kWorkerSilenceLimitMs;
    }();
    return limit;
}

SynthesisProcess::SynthesisProcess(const QString& program) : program_(program) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw Error(Messages::tr("Не удалось запустить процесс синтеза речи: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // fork and exec rather than a vfork-like start: the child runs only the few calls below
    // (safe in a child of a threaded program), and thread checkers can follow it.
    const QByteArray path = QFile::encodeName(program);
    // The worker compares its parent with this id to know that the program is still there.
    QByteArray parent = QByteArray::number(qint64(::getpid()));
    // It says its failures in the program's language.
    char english[] = "en";
    char* argv[] = {const_cast<char*>(path.constData()), parent.data(),
                    englishMessages() ? english : nullptr, nullptr};
    int ready[2];  // closed by a successful exec; carries errno when the exec fails
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw Error(Messages::tr("Не удалось запустить процесс синтеза речи: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], 0);
        ::dup2(fds[1], 1);
        lowerPriority(0);
        ::execve(path.constData(), argv, environ);
        const int err = errno;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &err, sizeof err);
        ::_exit(127);
    }
    const int forkErr = errno;
    ::close(fds[1]);
    ::close(ready[1]);
    int rc = pid_ < 0 ? forkErr : 0;
    if (pid_ > 0) {
        int err = 0;
        ssize_t n;
        while ((n = ::read(ready[0], &err, sizeof err)) < 0 && errno == EINTR) {}
        if (n == ssize_t(sizeof err)) {
            rc = err;
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        }
    }
    ::close(ready[0]);
    if (rc != 0) {
        ::close(fds[0]);
        pid_ = -1;
        throw Error(Messages::tr("Не удалось запустить процесс синтеза речи «%1»: %2")
                        .arg(program, QString::fromLocal8Bit(std::strerror(rc))));
    }
    fd_ = fds[0];
    // Reads and writes of our end give up after the limit (EAGAIN), so that a worker that
    // has stopped cannot hold the recording.
    const int ms = workerSilenceLimitMs();
    const timeval limit{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

SynthesisProcess::~SynthesisProcess() {
    kill();
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
}

int SynthesisProcess::waitReady(int voice) {
    if (rates_.empty()) {
        synthesis::Header h;
        std::string body;
        if (!next(h, body))
            throw Error(
                Messages::tr("Процесс синтеза речи не запустился (%1)").arg(exitReason()));
        if (h.type == synthesis::Failure)
            throw Error(QString::fromUtf8(body.data(), int(body.size())));
        if (h.type != synthesis::Hello || body.empty() || body.size() % sizeof(std::int32_t) != 0)
            throw Error(Messages::tr("Процесс синтеза речи ответил не по правилам"));
        rates_.resize(body.size() / sizeof(std::int32_t));
        std::memcpy(rates_.data(), body.data(), body.size());
    }
    if (voice < 0 || voice >= int(rates_.size()))
        throw Error(Messages::tr("Процесс синтеза речи не знает голоса с номером %1").arg(voice));
    return rates_[size_t(voice)];
}

bool SynthesisProcess::alive() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    // Not reaped here: the destructor does that.
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

void SynthesisProcess::request(int voice, const EngineParams& params, bool endPause,
                               const std::string& dictionaryEntries, const std::string& utf8,
                               const std::vector<SpokenSegment>& segments, bool loudness) {
    synthesis::RequestBody body;
    body.voice = voice;
    body.endPause = endPause ? 1 : 0;
    body.normalise = normalisedSpeech() ? 1 : 0;
    body.loudness = loudness ? 1 : 0;
    body.params = params;
    body.segmentCount = std::uint32_t(segments.size());
    std::vector<synthesis::SegmentBody> wire;
    wire.reserve(segments.size());
    for (const SpokenSegment& s : segments)
        wire.push_back({s.start, s.length, s.voice, s.pauseMs, s.params});
    const std::size_t wireBytes = wire.size() * sizeof(synthesis::SegmentBody);
    const std::size_t size = sizeof body + dictionaryEntries.size() + wireBytes + utf8.size();
    if (size > synthesis::kMaximumFrame)
        throw Error(Messages::tr("Текст для процесса синтеза речи со словами словаря занимает "
                                 "%1 байт, больше предела в %2 МБ")
                        .arg(size)
                        .arg(synthesis::kMaximumFrameMb));
    body.dictionaryBytes = std::uint32_t(dictionaryEntries.size());
    const synthesis::Header h{synthesis::Request, std::uint32_t(size)};
    errno = 0;
    if (!writeAll(fd_, &h, sizeof h) || !writeAll(fd_, &body, sizeof body) ||
        !writeAll(fd_, dictionaryEntries.data(), dictionaryEntries.size()) ||
        !writeAll(fd_, wire.data(), wireBytes) || !writeAll(fd_, utf8.data(), utf8.size())) {
        noteSilence();
        throw Error(
            Messages::tr("Процесс синтеза речи перестал отвечать (%1)").arg(exitReason()));
    }
}

bool SynthesisProcess::next(synthesis::Header& header, std::string& body) {
    if (!readAll(&header, sizeof header)) return false;
    if (header.size > synthesis::kMaximumFrame)
        throw Error(Messages::tr("Процесс синтеза речи ответил не по правилам: сообщение в %1 "
                                 "байт, больше предела в %2 МБ")
                        .arg(header.size)
                        .arg(synthesis::kMaximumFrameMb));
    body.resize(header.size);
    return readAll(body.data(), body.size());
}

bool SynthesisProcess::readAll(void* data, size_t size) {
    constexpr std::size_t kBlock = 64 * 1024;
    char* out = static_cast<char*>(data);
    while (size > 0) {
        if (inAt_ == inEnd_) {
            errno = 0;
            // A large message goes straight to its place; the rest through the block.
            if (size >= kBlock) {
                if (readExactly(fd_, out, size)) return true;
                noteSilence();
                return false;
            }
            in_.resize(kBlock);
            inAt_ = inEnd_ = 0;
            ssize_t n;
            while ((n = ::read(fd_, in_.data(), in_.size())) < 0 && errno == EINTR) {}
            if (n <= 0) {
                noteSilence();
                return false;
            }
            inEnd_ = std::size_t(n);
        }
        const std::size_t take = std::min(size, inEnd_ - inAt_);
        std::memcpy(out, in_.data() + inAt_, take);
        inAt_ += take;
        out += take;
        size -= take;
    }
    return true;
}

void SynthesisProcess::noteSilence() {
    if (errno != EAGAIN && errno != EWOULDBLOCK) return;
    hung_ = true;
    kill();
}

void SynthesisProcess::kill() {
    // The process is reaped only by the destructor: until then its id cannot be reused, so
    // the signal reaches our own child whichever thread sends it.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes a reader at once
}

QString SynthesisProcess::exitReason() {
    if (pid_ <= 0) return Messages::tr("процесс не запущен");
    if (hung_)
        return Messages::tr("завис: %1 с ничего не присылал; процесс %2 «%3» остановлен")
            .arg(workerSilenceLimitMs() / 1000.0)
            .arg(pid_)
            .arg(QFileInfo(program_).fileName());
    // A worker that has closed its end but still runs is of no use: end it.
    ::kill(pid_, SIGKILL);
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    if (info.si_code == CLD_EXITED)
        return Messages::tr("процесс завершился с кодом %1").arg(info.si_status);
    return Messages::tr("процесс остановлен сигналом %1").arg(info.si_status);
}

namespace {

long procField(pid_t pid, const char* file, const char* field) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly)) return 0;
    long total = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            total += line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return total;
}

}  // namespace

long SynthesisProcess::peakKb() const { return procField(pid_, "status", "VmHWM:"); }

long SynthesisProcess::privateKb() const {
    return procField(pid_, "smaps_rollup", "Private_Clean:") +
           procField(pid_, "smaps_rollup", "Private_Dirty:");
}

void lowerThreadPriority() { lowerPriority(::gettid()); }

void keepThreadResponsive() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    if (errno == 0) setScheduling(::gettid(), nice, kResponsiveSliceNs);
}

QString synthesisWorkerProgram() {
    auto runnable = [](const QString& program) {
        const QFileInfo info(program);
        return !program.isEmpty() && info.isFile() && info.isExecutable() ? info.absoluteFilePath()
                                                                          : QString();
    };
    const QString named = qEnvironmentVariable("ZV_SYNTH_WORKER");
    if (!named.isEmpty() || !QCoreApplication::instance()) return runnable(named);
    // Beside the program in a build; in an installation, bin/../libexec/zvuchar/.
    const QString dir = QCoreApplication::applicationDirPath();
    QString found = runnable(dir + QStringLiteral("/zvuchar-synth"));
    if (found.isEmpty())
        found = runnable(dir + QStringLiteral("/../libexec/zvuchar/zvuchar-synth"));
    return found;
}

}  // namespace zv
