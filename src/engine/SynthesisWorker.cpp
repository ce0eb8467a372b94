#include "SynthesisWorker.h"

#include "MessageTranslation.h"
#include "SpokenInput.h"
#include "SpokenSegments.h"
#include "Cp1251.h"

#include "WorkerProtocol.h"

#include "Error.h"
#include "EngineFamilies.h"

#include <QString>

#include <cerrno>
#include <cmath>
#include <optional>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zv {

namespace {

using synthesis::readExactly;
using synthesis::writeAll;

// The worker's side: messages collected into large writes, in the order they are made.
class Outbox {
public:
    explicit Outbox(int fd) : fd_(fd) {}
    void put(synthesis::Type type, const void* body, size_t size) {
        // Audio right after audio lengthens that message: the engine hands it over in
        // pieces of 20 ms, and a message each cost the parent a lock of the recording's
        // schedule and two reads (marks keep their places: they count samples).
        if (type == synthesis::Audio && audioAt_ != kNone) {
            synthesis::Header h;
            std::memcpy(&h, buffer_.data() + audioAt_, sizeof h);
            h.size += std::uint32_t(size);
            std::memcpy(buffer_.data() + audioAt_, &h, sizeof h);
        } else {
            const synthesis::Header h{type, std::uint32_t(size)};
            audioAt_ = type == synthesis::Audio ? buffer_.size() : kNone;
            append(&h, sizeof h);
        }
        append(body, size);
        if (buffer_.size() >= kFlushAt) flush();
    }
    void flush() {
        // The parent is gone: nothing is left to do.
        if (!buffer_.empty() && !writeAll(fd_, buffer_.data(), buffer_.size())) ::_exit(0);
        buffer_.clear();
        audioAt_ = kNone;
    }

private:
    void append(const void* data, size_t size) {
        const char* p = static_cast<const char*>(data);
        buffer_.insert(buffer_.end(), p, p + size);
    }
    static constexpr size_t kFlushAt = 64 * 1024;
    static constexpr size_t kNone = SIZE_MAX;
    int fd_;
    std::vector<char> buffer_;
    size_t audioAt_ = kNone;  // where the last message begins, when it is audio
};

class OutboxSink : public SynthesisSink {
public:
    explicit OutboxSink(Outbox& out) : out_(out) {}
    bool audio(const std::int16_t* samples, std::size_t count) override {
        if (samples) {
            out_.put(synthesis::Audio, samples, count * sizeof(std::int16_t));
        } else {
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

void sendFailure(Outbox& out, const QString& message) {
    const QByteArray text = message.toUtf8();
    out.put(synthesis::Failure, text.constData(), size_t(text.size()));
    out.flush();
}

void synthesize(CombinedEngine& engine, Outbox& outbox, const synthesis::RequestBody& request,
                std::string dictionary, const std::string& text,
                const std::vector<SpokenSegment>& segments) {
    try {
        engine.setDictionaryEntries(dictionary);
        engine.setParams(request.params);
        engine.setEndPause(request.endPause != 0);
        engine.setLoudness(request.loudness != 0);
        setNormalisedSpeech(request.normalise != 0);
        OutboxSink sink(outbox);
        if (segments.empty())
            engine.synthesize(text, sink);
        else
            synthesizeSegments(engine, toCp1251(QString::fromStdString(text)), segments,
                               engine.sampleRateOf(request.voice), sink);
        outbox.put(synthesis::Done, nullptr, 0);
        outbox.flush();
    } catch (...) {
        sendFailure(outbox, errorMessage(std::current_exception()));
    }
}

// espeak-ng carries state from one synthesis into the next (its pitch flutter, the phase
// of its wave generator), so the same text spoken twice in one process gives other
// samples (RHVoice does not, but a voice's data is read before the fork all the same). Each text is therefore spoken by a child that starts from this process's state,
// which has loaded the engine and the voice and has never spoken: the same text with the
// same settings gives the same samples, whatever was spoken before.
void synthesizeApart(CombinedEngine& engine, Outbox& outbox, const synthesis::RequestBody& request,
                     std::string dictionary, const std::string& text,
                     const std::vector<SpokenSegment>& segments) {
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        sendFailure(outbox, Messages::tr("Процесс синтеза речи не смог начать текст: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    if (child == 0) {
        // Ends with this worker, which ends with the program.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        synthesize(engine, outbox, request, std::move(dictionary), text, segments);
        ::_exit(0);  // espeak-ng's shutdown is left to the worker
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        sendFailure(
            outbox,
            WIFSIGNALED(status)
                ? Messages::tr("Синтез текста прервался (сигнал %1)").arg(WTERMSIG(status))
                : Messages::tr("Синтез текста прервался (код %1)").arg(WEXITSTATUS(status)));
}

// Discards what a warm-up speaks.
class NoSink : public SynthesisSink {
public:
    bool audio(const std::int16_t*, std::size_t) override { return true; }
    void mark(const WordMark&) override {}
    bool cancelled() const override { return false; }
    bool changedParams(EngineParams&) override { return false; }
};

// RHVoice sets up much of a voice only when it first speaks; a child that did so for each
// text would pay it every time. Its output does not depend on what it spoke before, so the
// worker speaks once itself and every child inherits a voice that is ready. (espeak-ng is
// ready once loaded, and a synthesis would change what it says next.)
void warmUp(CombinedEngine& engine, int voice, std::vector<int>& warmed) {
    if (!engine.engineNameOf(voice).startsWith(QLatin1String("RHVoice")) ||
        std::find(warmed.begin(), warmed.end(), voice) != warmed.end())
        return;
    warmed.push_back(voice);
    NoSink sink;
    engine.synthesize("Начнём. 1, 2, 3.", sink);
}

// A voice whose loudness is not in the cache is measured by a child, as a text is spoken,
// so that the worker's own engine never speaks (see synthesizeApart); the child keeps the
// measurement in the cache and hands it back through a pipe.
void measureApart(CombinedEngine& engine, int voice, int pitch) {
    int fds[2];
    if (::pipe(fds) != 0) return;  // the first text measures it, in its own child
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        double lufs = std::nan("");
        try {
            if (const std::optional<double> measured = engine.measureLoudness(voice, pitch)) lufs = *measured;
        } catch (...) {
            ::_exit(1);
        }
        writeAll(fds[1], &lufs, sizeof lufs);
        ::_exit(0);
    }
    ::close(fds[1]);
    double lufs = 0;
    const bool got = child > 0 && readExactly(fds[0], &lufs, sizeof lufs);
    ::close(fds[0]);
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    if (got)
        engine.rememberLoudness(voice, pitch, std::isfinite(lufs) ? std::optional<double>(lufs)
                                                            : std::nullopt);
}

}  // namespace

int runSynthesisWorker(int in, int out, pid_t parent) {
    // A worker never outlives the program that started it. A program gone before the
    // request was in place has left the worker to another parent: compared with the id
    // the program gave, not with 1, which is the program itself when it is the first
    // process of a container.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 1;
    Outbox outbox(out);
    CombinedEngine engine;  // the program's voice list: an index means the same here
    // An espeak-ng recording need not hold an RHVoice voice as well: each worker loads the
    // voice of its first request.
    engine.setLoadDefaultVoice(false);
    try {
        engine.connect();
    } catch (const Error& e) {
        sendFailure(outbox, e.message());
        return 1;
    }
    std::vector<std::int32_t> rates;
    for (int i = 0; i < int(engine.voices().size()); ++i) rates.push_back(engine.sampleRateOf(i));
    if (rates.empty()) {
        sendFailure(outbox, Messages::tr("Не установлен ни один голос синтезатора речи"));
        return 1;
    }
    outbox.put(synthesis::Hello, rates.data(), rates.size() * sizeof(std::int32_t));
    outbox.flush();

    std::string body;
    std::vector<int> warmed;
    for (;;) {
        synthesis::Header h;
        if (!readExactly(in, &h, sizeof h)) return 0;  // the parent has closed the socket: done
        if (h.type != synthesis::Request || h.size < sizeof(synthesis::RequestBody)) return 2;
        if (h.size > synthesis::kMaximumFrame) {
            sendFailure(outbox,
                        Messages::tr("Процесс синтеза речи получил запрос не по правилам: "
                                     "%1 байт, больше предела в %2 МБ")
                            .arg(h.size)
                            .arg(synthesis::kMaximumFrameMb));
            return 2;
        }
        body.resize(h.size);
        if (!readExactly(in, body.data(), body.size())) return 0;
        synthesis::RequestBody request;
        std::memcpy(&request, body.data(), sizeof request);
        const std::size_t segmentBytes =
            std::size_t(request.segmentCount) * sizeof(synthesis::SegmentBody);
        if (request.segmentCount > synthesis::kMaximumFrame / sizeof(synthesis::SegmentBody) ||
            body.size() - sizeof request < std::size_t(request.dictionaryBytes) + segmentBytes)
            return 2;
        std::string dictionary = body.substr(sizeof request, request.dictionaryBytes);
        std::vector<SpokenSegment> segments(request.segmentCount);
        const char* wire = body.data() + sizeof request + request.dictionaryBytes;
        for (SpokenSegment& s : segments) {
            synthesis::SegmentBody b;
            std::memcpy(&b, wire, sizeof b);
            wire += sizeof b;
            s = {b.start, b.length, b.voice, b.params, b.pauseMs};
        }
        const std::string text =
            body.substr(sizeof request + request.dictionaryBytes + segmentBytes);
        try {
            // The voices are loaded here, once, so that every synthesis inherits them.
            std::vector<int> others;
            for (const SpokenSegment& s : segments) {
                if (s.voice == request.voice ||
                    std::find(others.begin(), others.end(), s.voice) != others.end())
                    continue;
                others.push_back(s.voice);
                engine.setVoice(s.voice);
                warmUp(engine, s.voice, warmed);
            }
            // So are the loudness of each voice at each pitch its parts speak with.
            for (const SpokenSegment& s : segments) {
                if (request.loudness != 0 && !engine.loudnessKnown(s.voice, s.params.pitch))
                    measureApart(engine, s.voice, s.params.pitch);
            }
            engine.setVoice(request.voice);
            warmUp(engine, request.voice, warmed);
            if (request.loudness != 0 && !engine.loudnessKnown(request.voice, request.params.pitch))
                measureApart(engine, request.voice, request.params.pitch);
        } catch (...) {
            sendFailure(outbox, errorMessage(std::current_exception()));
            continue;
        }
        synthesizeApart(engine, outbox, request, std::move(dictionary), text, segments);
    }
}

}  // namespace zv
