/*
 * Runs speech synthesis in a child process and talks to it over a socket pair, each message being
 * a header followed by as many body bytes as the header states. SynthesisProcess is the parent's
 * end: it starts the child, reads its greeting in waitReady, sends a request and then reads the
 * replies through next. runSynthesisWorker is the child's end: it greets with the sample rate,
 * then answers requests one after another with audio and marks, closing each answer with Done or
 * Failure. The child is reaped by the destructor, except after a failed exec.
 */
#include "SynthesisWorker.h"

#include "Error.h"
#include "EspeakEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zv {

namespace {

// A send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into a false return instead of a SIGPIPE that would end the process; it also
// means fd must be a socket.
bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// End of file counts as failure even in the middle of a block. A size of 0 succeeds without
// touching the socket, which is how a message with an empty body is read.
bool readExactly(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The worker's side: messages collected into large writes, in the order they are made.
class Outbox {
public:
    explicit Outbox(int fd) : fd_(fd) {}
    // The message may stay in the buffer until 64 KiB have gathered, so whatever the parent is
    // waiting for needs a flush after it.
    void put(synthesis::Type type, const void* body, size_t size) {
        const synthesis::Header h{type, std::uint32_t(size)};
        append(&h, sizeof h);
        append(body, size);
        if (buffer_.size() >= kFlushAt) flush();
    }
    void flush() {
        // The parent is gone: nothing is left to do.
        if (!buffer_.empty() && !writeAll(fd_, buffer_.data(), buffer_.size())) ::_exit(0);
        buffer_.clear();
    }

private:
    void append(const void* data, size_t size) {
        const char* p = static_cast<const char*>(data);
        buffer_.insert(buffer_.end(), p, p + size);
    }
    static constexpr size_t kFlushAt = 64 * 1024;
    int fd_;
    std::vector<char> buffer_;
};

class OutboxSink : public SynthesisSink {
public:
    explicit OutboxSink(Outbox& out) : out_(out) {}
    bool audio(const std::int16_t* samples, std::size_t count) override {
        if (samples) {
            out_.put(synthesis::Audio, samples, count * sizeof(std::int16_t));
        } else {
            // Null samples stand for silence: count zero samples are sent, so the parent receives
            // the same length of audio as for real sound.
            const std::vector<std::int16_t> silence(count, 0);
            out_.put(synthesis::Audio, silence.data(), count * sizeof(std::int16_t));
        }
        return true;
    }
    void mark(const WordMark& m) override {
        const synthesis::MarkBody body{std::int32_t(m.kind), m.start, m.length, 0, m.sample};
        out_.put(synthesis::Mark, &body, sizeof body);
    }
    bool cancelled() const override { return false; }  // the parent stops a worker by ending it
    bool changedParams(EngineParams&) override { return false; }

private:
    Outbox& out_;
};

// The flush also sends audio and marks still in the buffer, so the parent reads them before the
// failure.
void sendFailure(Outbox& out, const QString& message) {
    const QByteArray text = message.toUtf8();
    out.put(synthesis::Failure, text.constData(), size_t(text.size()));
    out.flush();
}

}  // namespace

// Returns 0 when the parent closes the socket, 1 when the worker cannot start and 2 for a
// malformed request.
int runSynthesisWorker(int in, int out) {
    // A worker never outlives the program that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the prctl call, its death signal will not come; a parent id of 1
    // shows that the process has already been adopted.
    if (::getppid() == 1) return 1;
    Outbox outbox(out);
    EspeakEngine engine;
    try {
        engine.connect();
    } catch (const Error& e) {
        sendFailure(outbox, e.message());
        return 1;
    }
    const std::int32_t rate = engine.sampleRate();
    // This is the message waitReady blocks on, so it is flushed at once.
    outbox.put(synthesis::Hello, &rate, sizeof rate);
    outbox.flush();

    std::string body;
    for (;;) {
        synthesis::Header h;
        if (!readExactly(in, &h, sizeof h)) return 0;  // the parent has closed the socket: done
        // The size must cover the fixed part before the memcpy below may read it.
        if (h.type != synthesis::Request || h.size < sizeof(synthesis::RequestBody)) return 2;
        body.resize(h.size);
        if (!readExactly(in, body.data(), body.size())) return 0;
        synthesis::RequestBody request;
        std::memcpy(&request, body.data(), sizeof request);
        // The body is the fixed part, the dictionary path, then the text. With a 10-byte path and
        // 5 bytes of text, the text starts 10 bytes after the fixed part; the check keeps the path
        // inside what was received.
        if (body.size() < sizeof request + request.dictionaryBytes) return 2;
        const QString dictionary =
            QString::fromUtf8(body.data() + sizeof request, qsizetype(request.dictionaryBytes));
        const std::string text = body.substr(sizeof request + request.dictionaryBytes);
        // An Error ends only this request: the parent gets a Failure in place of Done, and the
        // loop waits for the next one.
        try {
            engine.setVoice(request.voice);
            engine.setDictionaryFile(dictionary);
            engine.setParams(request.params);
            engine.setEndPause(request.endPause != 0);
            OutboxSink sink(outbox);
            engine.synthesize(text, sink);
            outbox.put(synthesis::Done, nullptr, 0);
            outbox.flush();
        } catch (const Error& e) {
            sendFailure(outbox, e.message());
        }
    }
}

// Returns only once exec has succeeded or failed, so a program that cannot be started is reported
// here and not at the first read. The socket pair closes on exec, but the dup2 copies on
// descriptors 0 and 1 do not inherit that flag and stay open for the worker.
SynthesisProcess::SynthesisProcess(const QString& program) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw Error(QStringLiteral("Не удалось запустить процесс синтеза речи: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // fork and exec rather than a vfork-like start: the child runs only the few calls below
    // (safe in a child of a threaded program), and thread checkers can follow it.
    const QByteArray path = QFile::encodeName(program);
    // The path and argv are built before the fork because the child of a threaded program must not
    // allocate memory.
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    int ready[2];  // closed by a successful exec; carries errno when the exec fails
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        // Saved first, since the close calls may overwrite errno.
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw Error(QStringLiteral("Не удалось запустить процесс синтеза речи: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], 0);
        ::dup2(fds[1], 1);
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
        // Blocks until exec closes the child's write end, giving 0 bytes, or the child sends its
        // errno. The parent's own write end had to be closed above, or end of file would never
        // arrive.
        while ((n = ::read(ready[0], &err, sizeof err)) < 0 && errno == EINTR) {}
        if (n == ssize_t(sizeof err)) {
            rc = err;
            // Reaped here because the destructor does not run for an object whose constructor
            // throws.
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        }
    }
    ::close(ready[0]);
    if (rc != 0) {
        ::close(fds[0]);
        pid_ = -1;
        throw Error(QStringLiteral("Не удалось запустить процесс синтеза речи «%1»: %2")
                        .arg(program, QString::fromLocal8Bit(std::strerror(rc))));
    }
    fd_ = fds[0];
}

// The kill comes first so that waitpid has an ending process to collect; without it the wait could
// last as long as the worker runs.
SynthesisProcess::~SynthesisProcess() {
    kill();
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
}

// Takes the worker's first message off the socket, so it has to come before replies are read with
// next. Later calls return the stored rate without reading.
int SynthesisProcess::waitReady() {
    if (rate_ > 0) return rate_;
    synthesis::Header h;
    std::string body;
    if (!next(h, body))
        throw Error(QStringLiteral("Процесс синтеза речи не запустился (%1)").arg(exitReason()));
    if (h.type == synthesis::Failure) throw Error(QString::fromUtf8(body.data(), int(body.size())));
    std::int32_t rate = 0;
    if (h.type != synthesis::Hello || body.size() != sizeof rate)
        throw Error(QStringLiteral("Процесс синтеза речи ответил не по правилам"));
    std::memcpy(&rate, body.data(), sizeof rate);
    rate_ = rate;
    return rate;
}

bool SynthesisProcess::alive() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    // Not reaped here: the destructor does that.
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    // With WNOHANG, a child that is still running gives success and leaves si_pid at 0.
    return info.si_pid == 0;
}

// Only sends; the answer is collected afterwards with next.
void SynthesisProcess::request(int voice, const EngineParams& params, bool endPause,
                               const QString& dictionary, const std::string& utf8) {
    const QByteArray path = dictionary.toUtf8();
    synthesis::RequestBody body;
    body.voice = voice;
    body.endPause = endPause ? 1 : 0;
    body.params = params;
    body.dictionaryBytes = std::uint32_t(path.size());
    // Counts bytes, not characters: the path is measured after its conversion to UTF-8, as the
    // worker cuts the body by the same number.
    const synthesis::Header h{synthesis::Request,
                              std::uint32_t(sizeof body + size_t(path.size()) + utf8.size())};
    if (!writeAll(fd_, &h, sizeof h) || !writeAll(fd_, &body, sizeof body) ||
        !writeAll(fd_, path.constData(), size_t(path.size())) ||
        !writeAll(fd_, utf8.data(), utf8.size()))
        throw Error(
            QStringLiteral("Процесс синтеза речи перестал отвечать (%1)").arg(exitReason()));
}

// Blocks until a whole message is in. False means the socket closed or failed, possibly partway,
// so header and body are then not to be used.
bool SynthesisProcess::next(synthesis::Header& header, std::string& body) {
    if (!readAll(&header, sizeof header)) return false;
    body.resize(header.size);
    return readAll(body.data(), body.size());
}

bool SynthesisProcess::readAll(void* data, size_t size) { return readExactly(fd_, data, size); }

void SynthesisProcess::kill() {
    // The process is reaped only by the destructor: until then its id cannot be reused, so
    // the signal reaches our own child whichever thread sends it.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes a reader at once
}

QString SynthesisProcess::exitReason() {
    if (pid_ <= 0) return QStringLiteral("процесс не запущен");
    // A worker that has closed its end but still runs is of no use: end it.
    ::kill(pid_, SIGKILL);
    siginfo_t info{};
    // Waits for the end but leaves the process unreaped for the destructor. A worker that had
    // already exited keeps its own code, such as 2, because the signal no longer affects it; one
    // ended just above reports signal 9.
    while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    if (info.si_code == CLD_EXITED)
        return QStringLiteral("процесс завершился с кодом %1").arg(info.si_status);
    return QStringLiteral("процесс остановлен сигналом %1").arg(info.si_status);
}

namespace {

// Adds up the matching lines: "VmHWM:  5120 kB" loses its field name, is trimmed and split at the
// space, and adds 5120. A process that is gone or a missing field gives 0.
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

// Each term opens and reads the file anew, so the two figures can come from slightly different
// moments.
long SynthesisProcess::privateKb() const {
    return procField(pid_, "smaps_rollup", "Private_Clean:") +
           procField(pid_, "smaps_rollup", "Private_Dirty:");
}

// The environment variable takes precedence, and a bad path in it gives an empty result without
// trying the program beside the application.
QString synthesisWorkerProgram() {
    QString program = qEnvironmentVariable("ZV_SYNTH_WORKER");
    if (program.isEmpty() && QCoreApplication::instance())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/zvuchar-synth");
    const QFileInfo info(program);
    return !program.isEmpty() && info.isFile() && info.isExecutable() ? info.absoluteFilePath()
                                                                      : QString();
}

}  // namespace zv
