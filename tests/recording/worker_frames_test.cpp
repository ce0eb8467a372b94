// The frames between the program and a synthesis worker: a header that claims a body far
// larger than any message is refused on both sides with a clear error, at once, without
// first allocating what it claims. Each side runs in a child under a memory limit.
#include "Error.h"
#include "SynthesisWorker.h"
#include "WorkerProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zv;

namespace {

constexpr std::uint32_t kForgedSizes[] = {0xFFFFFFFFu, (64u << 20) + 1};

// Room for what the child has mapped already and half a gigabyte more: far below a 4 GiB
// body. Sanitizer builds reserve their own shadow memory and run without the limit.
void limitMemory() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    QFile status(QStringLiteral("/proc/self/status"));
    long vmKb = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) vmKb = line.mid(7).trimmed().split(' ')[0].toLong();
    const rlim_t bytes = rlim_t(vmKb) * 1024 + (rlim_t(512) << 20);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
}

struct Outcome {
    bool finished = false;  // within the time allowed
    bool exited = false;    // normally (not by a signal)
    int code = -1;
};

// Waits for the child to end, killing it after `limit`.
Outcome waitFor(pid_t pid, std::chrono::seconds limit) {
    Outcome out;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            out.finished = true;
            break;
        }
        if (std::chrono::steady_clock::now() - start > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    out.exited = WIFEXITED(status);
    out.code = out.exited ? WEXITSTATUS(status) : -1;
    return out;
}

// Everything readable on fd until its end or `limit`.
std::string readAllFrom(int fd, std::chrono::seconds limit) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, size_t(n));
    }
    return out;
}

// The frames of a stream of bytes; a body cut short ends the list.
std::vector<std::pair<synthesis::Header, std::string>> framesOf(const std::string& bytes) {
    std::vector<std::pair<synthesis::Header, std::string>> out;
    size_t pos = 0;
    while (pos + sizeof(synthesis::Header) <= bytes.size()) {
        synthesis::Header h;
        std::memcpy(&h, bytes.data() + pos, sizeof h);
        pos += sizeof h;
        if (bytes.size() - pos < h.size) break;
        out.push_back({h, bytes.substr(pos, h.size)});
        pos += h.size;
    }
    return out;
}

}  // namespace

TEST(WorkerFrames, TheWorkerRefusesARequestLargerThanAnyMessage) {
    for (const std::uint32_t size : kForgedSizes) {
        SCOPED_TRACE(size);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            limitMemory();
            int code = 0;
            try {
                code = runSynthesisWorker(fds[1], fds[1], parent);
            } catch (...) {
                std::abort();  // as the worker program would end: never back into the tests
            }
            ::_exit(code);
        }
        ::close(fds[1]);
        // The greeting first, then the forged header alone: no body follows.
        synthesis::Header hello;
        ASSERT_TRUE(synthesis::readExactly(fds[0], &hello, sizeof hello));
        ASSERT_EQ(hello.type, synthesis::Hello);
        std::string rate(hello.size, '\0');
        ASSERT_TRUE(synthesis::readExactly(fds[0], rate.data(), rate.size()));
        const synthesis::Header forged{synthesis::Request, size};
        ASSERT_TRUE(synthesis::writeAll(fds[0], &forged, sizeof forged));

        const std::string answer = readAllFrom(fds[0], std::chrono::seconds(20));
        const Outcome end = waitFor(pid, std::chrono::seconds(5));
        ::close(fds[0]);
        ASSERT_TRUE(end.finished) << "the worker still runs";
        EXPECT_TRUE(end.exited) << "ended by a signal";
        EXPECT_NE(end.code, 0);
        const auto frames = framesOf(answer);
        ASSERT_EQ(frames.size(), 1u) << answer.size() << " bytes";
        EXPECT_EQ(frames[0].first.type, synthesis::Failure);
        const QString message = QString::fromStdString(frames[0].second);
        EXPECT_TRUE(message.contains(QStringLiteral("не по правилам"))) << frames[0].second;
    }
}

TEST(WorkerFrames, TheProgramRefusesAnAnswerLargerThanAnyMessage) {
    QTemporaryDir dir;
    for (const std::uint32_t size : kForgedSizes) {
        SCOPED_TRACE(size);
        // A worker that greets at 22050 Hz, then announces an Audio frame of `size` bytes
        // and sends nothing more.
        const QString program = dir.filePath(QStringLiteral("forged-%1").arg(size));
        {
            QFile f(program);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            std::string header(reinterpret_cast<const char*>(&size), sizeof size);
            QByteArray script = "#!/bin/sh\nprintf '\\001\\000\\000\\000\\004\\000\\000\\000"
                                "\\042\\126\\000\\000\\003\\000\\000\\000";
            for (const char c : header)
                script += QByteArray("\\") + QByteArray::number(int(static_cast<unsigned char>(c)), 8);
            script += "'\nexec sleep 30\n";
            f.write(script);
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        int result[2];
        ASSERT_EQ(::pipe2(result, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(result[0]);
            limitMemory();
            std::string said;
            try {
                SynthesisProcess worker(program);
                said = "rate " + std::to_string(worker.waitReady()) + "\n";
                synthesis::Header h;
                std::string body;
                worker.next(h, body);
                said += "no error";
            } catch (const Error& e) {
                said += e.message().toStdString();
            } catch (const std::exception& e) {  // the child must not go on with the tests
                said += std::string("exception: ") + e.what();
            }
            [[maybe_unused]] const ssize_t n = ::write(result[1], said.data(), said.size());
            ::_exit(0);
        }
        ::close(result[1]);
        const std::string said = readAllFrom(result[0], std::chrono::seconds(20));
        const Outcome end = waitFor(pid, std::chrono::seconds(5));
        ::close(result[0]);
        ASSERT_TRUE(end.finished) << "the program still waits";
        EXPECT_TRUE(end.exited && end.code == 0) << "ended by a signal";
        EXPECT_EQ(said.substr(0, said.find('\n')), "rate 22050");
        EXPECT_NE(said.find("Процесс синтеза речи ответил не по правилам"), std::string::npos)
            << said;
    }
}
