#include "TextToSpeech.h"

#include "AudioFileWriter.h"
#include "AudioFormats.h"
#include "AudioOutput.h"
#include "Cp1251.h"
#include "Error.h"
#include "EspeakEngine.h"
#include "SpeechEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

namespace {

const QEvent::Type kWakeEvent = QEvent::Type(QEvent::registerEventType());

struct Event {
    enum Type { Start, Word, Sentence, Progress, Finished };
    Type type = Start;
    int a = 0;
    int b = 0;
    std::int64_t due = 0;  // timeline sample at which a mark is reached
    QString error;
};

// Track-bar value -10..10 onto the engine's span, 0 being its normal value.
int mapCentered(int value, const ParamRange& r) {
    const double span = value >= 0 ? r.max - r.normal : r.normal - r.min;
    return r.normal + int(std::lround(span * value / 10.0));
}

int mapVolume(int value, const ParamRange& r) {
    return r.min + int(std::lround(double(r.max - r.min) * value / 100.0));
}

// Length of the sentence that begins at start: up to its closing punctuation and any
// quotes or brackets that close with it.
int sentenceLength(const std::string& text, int start) {
    auto isEnd = [](unsigned char c) { return c == '.' || c == '!' || c == '?' || c == 0x85; };
    auto closes = [&](unsigned char c) { return isEnd(c) || c == '"' || c == 0xBB || c == ')' || c == 0x94; };
    size_t i = size_t(start);
    while (i < text.size() && !isEnd(static_cast<unsigned char>(text[i])))
        ++i;
    while (i < text.size() && closes(static_cast<unsigned char>(text[i])))
        ++i;
    return int(i) - start;
}

std::string toUtf8(const std::string& cp1251Text) {
    std::string out;
    out.reserve(cp1251Text.size() * 2);
    for (const char byte : cp1251Text) {
        const char16_t c = cp1251ToUnicode(static_cast<unsigned char>(byte));
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The timeline of an engine that renders no audio: wall time, stopped while paused.
class WallClock {
public:
    void start() { timer_.start(); }
    void pause() {
        if (pausedAt_ < 0)
            pausedAt_ = timer_.nsecsElapsed();
    }
    void resume() {
        if (pausedAt_ >= 0) {
            pausedNs_ += timer_.nsecsElapsed() - pausedAt_;
            pausedAt_ = -1;
        }
    }
    std::int64_t samples(int rate) const {
        const qint64 now = pausedAt_ >= 0 ? pausedAt_ : timer_.nsecsElapsed();
        return std::int64_t(double(now - pausedNs_) * rate / 1e9);
    }

private:
    QElapsedTimer timer_;
    qint64 pausedNs_ = 0;
    qint64 pausedAt_ = -1;
};

// The one thread that runs the engine, one job at a time.
class Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void run(std::function<void()> job) {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return !job_; });
        job_ = std::move(job);
        lock.unlock();
        wake_.notify_all();
    }
    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return !job_; });
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || job_; });
            if (!job_)
                return;
            lock.unlock();
            job_();
            lock.lock();
            job_ = nullptr;
            idle_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::function<void()> job_;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace

// One Speak or SpeakToFile call: what the window thread and the worker share.
struct SpeechCall {
    const std::string* text = nullptr;  // Windows-1251, as passed; outlives the call
    int chars = 0;
    std::atomic<bool> cancel{false};
    // Pausing a recording holds the synthesis.
    std::mutex pauseMutex;
    std::condition_variable pauseWake;
    bool holdSynthesis = false;
    std::mutex paramsMutex;
    EngineParams params;
    std::atomic<bool> paramsChanged{false};
    std::atomic<std::int64_t> timeline{0};
    std::unique_ptr<AudioOutput> audio;      // reading aloud with sound
    std::unique_ptr<AudioFileWriter> writer; // recording

    // Window thread only.
    bool paced = false;  // word events wait for the timeline
    bool paused = false;
    bool stopped = false;
    bool synthDone = false;
    bool endDelivered = false;
    int sampleRate = 22050;
    WallClock clock;
    QString error;
    std::exception_ptr handlerError;
    QEventLoop* loop = nullptr;

    std::int64_t played() const { return audio ? audio->playedSamples() : clock.samples(sampleRate); }
};

namespace {

// What the engine sees of a call, on the worker thread.
class CallSink : public SynthesisSink {
public:
    CallSink(SpeechCall& call, std::function<void(Event)> post) : call_(call), post_(std::move(post)) {}

    bool audio(const std::int16_t* samples, std::size_t count) override {
        if (call_.writer) {
            {
                std::unique_lock lock(call_.pauseMutex);
                call_.pauseWake.wait(lock, [&] { return !call_.holdSynthesis || call_.cancel; });
            }
            if (call_.cancel)
                return false;
            // The writer's queue takes larger blocks than espeak's 20 ms ones.
            if (samples)
                pending_.insert(pending_.end(), samples, samples + count);
            else
                pending_.resize(pending_.size() + count, 0);
            if (pending_.size() >= kWriteBlock && !flush())
                return false;
        } else if (call_.audio && !call_.audio->push(samples, count)) {
            return false;
        }
        call_.timeline += std::int64_t(count);
        return !call_.cancel;
    }

    void mark(const WordMark& m) override {
        if (m.start < 0 || m.start >= call_.chars)
            return;
        if (m.kind == WordMark::Word)
            post_({Event::Word, m.start, std::min(m.length, call_.chars - m.start), m.sample, {}});
        else
            post_({Event::Sentence, m.start, sentenceLength(*call_.text, m.start), m.sample, {}});
        if (call_.writer) {
            const int percent = int(std::int64_t(m.start) * 100 / call_.chars);
            if (percent > percent_) {
                percent_ = percent;
                post_({Event::Progress, percent, 0, 0, {}});
            }
        }
    }

    bool cancelled() const override { return call_.cancel; }

    // Hands what is held back to the writer; false after a writer error.
    bool flush() {
        if (pending_.empty() || !call_.writer)
            return error.isEmpty();
        try {
            call_.writer->write(pending_.data(), pending_.size());
            pending_.clear();
            return true;
        } catch (const Error& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        call_.cancel = true;
        return false;
    }

    bool changedParams(EngineParams& params) override {
        if (!call_.paramsChanged.exchange(false))
            return false;
        std::lock_guard lock(call_.paramsMutex);
        params = call_.params;
        return true;
    }

    QString error;

private:
    static constexpr size_t kWriteBlock = 16384;
    SpeechCall& call_;
    std::function<void(Event)> post_;
    int percent_ = 0;
    std::vector<std::int16_t> pending_;
};

} // namespace

struct TCTextToSpeech::Impl {
    class Dispatcher : public QObject {
    public:
        explicit Dispatcher(Impl* impl) : impl_(impl) {}
        bool event(QEvent* e) override {
            if (e->type() != kWakeEvent)
                return QObject::event(e);
            impl_->pump();
            return true;
        }

    private:
        Impl* impl_;
    };

    TCTextToSpeech* q;
    std::unique_ptr<SpeechEngine> engine;
    bool connected = false;
    std::vector<VoiceDescription> voices;
    EngineRanges ranges;
    int voice = -1;
    int rate = 0, volume = 100, pitch = 0;
    int format = 0, quality = 0;

    std::unique_ptr<Worker> worker;
    Dispatcher dispatcher{this};
    QTimer timer;
    std::shared_ptr<SpeechCall> call;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    std::mutex queueMutex;
    std::deque<Event> queue;
    std::atomic<bool> wakePosted{false};

    Impl(TCTextToSpeech* owner, std::unique_ptr<SpeechEngine> e) : q(owner), engine(std::move(e)) {
        if (!engine)
            engine = std::make_unique<EspeakEngine>();
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &dispatcher, [this] { pump(); });
    }

    void ensureConnected() {
        if (connected)
            return;
        engine->connect();
        voices = engine->voices();
        ranges = engine->ranges();
        voice = voices.empty() ? -1 : std::min<int>(1, int(voices.size()) - 1);
        worker = std::make_unique<Worker>();
        connected = true;
    }

    EngineParams engineParams() const {
        return {mapCentered(rate, ranges.rate), mapVolume(volume, ranges.volume), mapCentered(pitch, ranges.pitch)};
    }

    // A setter during a call: the synthesis takes the new values at its next chance.
    void paramsChanged() {
        if (!call)
            return;
        const EngineParams p = engineParams();
        std::lock_guard lock(call->paramsMutex);
        if (p == call->params)
            return;
        call->params = p;
        call->paramsChanged = true;
    }

    // From any thread.
    void post(Event e) {
        {
            std::lock_guard lock(queueMutex);
            queue.push_back(std::move(e));
        }
        wake();
    }
    void wake() {
        if (!wakePosted.exchange(true))
            QCoreApplication::postEvent(&dispatcher, new QEvent(kWakeEvent));
    }

    void scheduleIn(std::int64_t samples, int rate) {
        const qint64 ms = std::max<qint64>(1, (samples * 1000 + rate - 1) / rate);
        timer.start(int(std::min<qint64>(ms, 60000)));
    }

    // Delivers what is due, in order; runs on the window thread from its event queue.
    void pump() {
        wakePosted = false;
        const std::shared_ptr<bool> stillAlive = alive;
        const std::shared_ptr<SpeechCall> c = call;
        if (!c || c->endDelivered)
            return;
        if (c->audio && !c->stopped && c->audio->failed()) {
            c->error = QStringLiteral("Звуковой сервер перестал отвечать во время чтения");
            stop();
        }
        for (;;) {
            Event e;
            {
                std::lock_guard lock(queueMutex);
                if (queue.empty())
                    break;
                Event& front = queue.front();
                const bool isMark = front.type == Event::Word || front.type == Event::Sentence;
                if (isMark && c->paced && !c->stopped) {
                    if (c->paused)
                        return;  // Resume pumps again
                    const std::int64_t played = c->played();
                    if (front.due > played) {
                        // Before the sound has begun its position is unknown: look again soon.
                        scheduleIn(played < 0 ? c->sampleRate / 100 : front.due - played, c->sampleRate);
                        return;
                    }
                }
                e = std::move(front);
                queue.pop_front();
            }
            deliver(*c, e);
            if (!*stillAlive || c->endDelivered)
                return;  // a handler destroyed the component, or ended the call
        }
        finishIfDone(*c);
    }

    void deliver(SpeechCall& c, const Event& e) {
        try {
            switch (e.type) {
            case Event::Start:
                emit q->OnTTSStart();
                break;
            case Event::Word:
                if (!c.stopped)
                    emit q->OnTTSWord(e.a, e.b);
                break;
            case Event::Sentence:
                if (!c.stopped)
                    emit q->OnTTSSentence(e.a, e.b);
                break;
            case Event::Progress:
                if (!c.stopped)
                    emit q->OnTTSProgress(e.a);
                break;
            case Event::Finished:
                c.synthDone = true;
                if (!e.error.isEmpty())
                    c.error = e.error;
                break;
            }
        } catch (...) {
            // A handler's error must not cross the event loop: it ends the call and
            // is raised by Speak once everything has stopped.
            if (!c.handlerError)
                c.handlerError = std::current_exception();
            stop();
        }
    }

    void finishIfDone(SpeechCall& c) {
        if (!c.synthDone || c.endDelivered)
            return;
        {
            std::lock_guard lock(queueMutex);
            if (!queue.empty())
                return;
        }
        if (c.paced && !c.stopped) {
            if (c.paused)
                return;
            const std::int64_t left = c.audio ? c.audio->remainingSamples()
                                              : std::max<std::int64_t>(0, c.timeline - c.played());
            if (left != 0) {
                scheduleIn(left > 0 ? left : c.sampleRate / 50, c.sampleRate);
                return;
            }
        }
        c.endDelivered = true;
        timer.stop();
        if (c.loop)
            c.loop->quit();
        try {
            emit q->OnTTSEnd();
        } catch (...) {
            if (!c.handlerError)
                c.handlerError = std::current_exception();
        }
    }

    void stop() {
        const std::shared_ptr<SpeechCall> c = call;
        if (!c || c->stopped)
            return;
        c->stopped = true;
        {
            std::lock_guard lock(c->pauseMutex);
            c->cancel = true;
        }
        c->pauseWake.notify_all();
        if (c->audio)
            c->audio->stop();
        timer.stop();
        wake();
    }

    void pause() {
        const std::shared_ptr<SpeechCall> c = call;
        if (!c || c->paused || c->stopped)
            return;
        c->paused = true;
        timer.stop();
        if (c->audio)
            c->audio->pause();
        c->clock.pause();
        std::lock_guard lock(c->pauseMutex);
        c->holdSynthesis = true;
    }

    void resume() {
        const std::shared_ptr<SpeechCall> c = call;
        if (!c || !c->paused)
            return;
        c->paused = false;
        if (c->audio)
            c->audio->resume();
        c->clock.resume();
        {
            std::lock_guard lock(c->pauseMutex);
            c->holdSynthesis = false;
        }
        c->pauseWake.notify_all();
        wake();
    }

    void run(const std::string& text, const QString* fileName) {
        if (call)
            throw Error(QStringLiteral("Синтезатор речи занят: предыдущий текст ещё не произнесён"));
        ensureConnected();
        if (voices.empty())
            throw Error(QStringLiteral("Не установлен ни один голос синтезатора речи"));
        if (voice < 0 || voice >= int(voices.size()))
            throw Error(QStringLiteral("Голос не выбран"));

        auto c = std::make_shared<SpeechCall>();
        c->text = &text;
        c->chars = int(text.size());
        c->sampleRate = engine->sampleRate();
        c->params = engineParams();
        if (fileName) {
            c->writer = std::make_unique<AudioFileWriter>(*fileName, format, quality, c->sampleRate);
        } else {
            c->paced = true;
            if (engine->producesAudio()) {
                c->audio = std::make_unique<AudioOutput>();
                c->audio->start(c->sampleRate);
            } else {
                c->clock.start();
            }
        }
        {
            std::lock_guard lock(queueMutex);
            queue.clear();
        }
        call = c;
        post({Event::Start, 0, 0, 0, {}});
        if (fileName)
            post({Event::Progress, 0, 0, 0, {}});

        const int voiceIndex = voice;
        SpeechEngine* e = engine.get();
        std::string utf8 = toUtf8(text);
        worker->run([this, c, e, voiceIndex, utf8 = std::move(utf8)] {
            CallSink sink(*c, [this](Event ev) { post(std::move(ev)); });
            QString error;
            try {
                e->setVoice(voiceIndex);
                {
                    std::lock_guard lock(c->paramsMutex);
                    c->paramsChanged = false;
                    e->setParams(c->params);
                }
                e->synthesize(utf8, sink);
                if (c->writer && !c->cancel)
                    sink.flush();
                if (!sink.error.isEmpty())
                    error = sink.error;
                else if (c->writer && !c->cancel)
                    c->writer->finish();
            } catch (const Error& err) {
                error = err.message();
            } catch (const std::exception& err) {
                error = QString::fromLocal8Bit(err.what());
            }
            if (c->audio)
                c->audio->endInput();
            if (c->writer && error.isEmpty() && !c->cancel)
                post({Event::Progress, 100, 0, 0, {}});
            post({Event::Finished, 0, 0, 0, error});
        });

        QEventLoop loop;
        c->loop = &loop;
        const std::shared_ptr<bool> stillAlive = alive;
        loop.exec();
        if (!*stillAlive)
            return;  // the component was destroyed by a handler; its destructor cleaned up
        c->loop = nullptr;
        if (!c->endDelivered) {
            // The loop was left from outside (the application is quitting): end the
            // synthesis, wait for the worker and still report the end.
            stop();
            worker->waitIdle();
            {
                std::lock_guard lock(queueMutex);
                queue.clear();
            }
            c->endDelivered = true;
            call.reset();
            emit q->OnTTSEnd();
        }
        call.reset();
        worker->waitIdle();  // the job may still be returning from its last post
        c->audio.reset();
        c->writer.reset();  // an unfinished recording removes its temporary file
        if (c->handlerError)
            std::rethrow_exception(c->handlerError);
        if (!c->error.isEmpty())
            throw Error(c->error);
    }

    ~Impl() {
        *alive = false;
        if (call) {
            stop();
            if (call->loop)
                call->loop->quit();
        }
        worker.reset();  // joins
        if (call) {
            call->audio.reset();
            call->writer.reset();
        }
    }
};

TCTextToSpeech::TCTextToSpeech(QObject* owner, std::unique_ptr<SpeechEngine> engine)
    : QObject(owner), d(std::make_unique<Impl>(this, std::move(engine))) {}

TCTextToSpeech::~TCTextToSpeech() = default;

int TCTextToSpeech::VoiceCount() {
    d->ensureConnected();
    return int(d->voices.size());
}

QString TCTextToSpeech::GetVoiceNameAt(int index) {
    d->ensureConnected();
    if (index < 0 || index >= int(d->voices.size()))
        throw Error(QStringLiteral("Нет голоса с номером %1").arg(index));
    return d->voices[size_t(index)].name;
}

void TCTextToSpeech::setVoice(int index) {
    d->ensureConnected();
    // No such voice leaves none selected; speaking then says so.
    d->voice = index >= 0 && index < int(d->voices.size()) ? index : -1;
}

int TCTextToSpeech::Voice() {
    d->ensureConnected();
    return d->voice;
}

QString TCTextToSpeech::VoiceName() {
    d->ensureConnected();
    return d->voice < 0 ? QString() : d->voices[size_t(d->voice)].name;
}

QString TCTextToSpeech::VoiceInfoA() {
    d->ensureConnected();
    if (d->voice < 0)
        return {};
    const VoiceDescription& v = d->voices[size_t(d->voice)];
    QString text = QStringLiteral("язык %1").arg(v.language);
    if (!v.gender.isEmpty())
        text += QStringLiteral(", голос %1").arg(v.gender);
    return text;
}

QString TCTextToSpeech::VoiceInfoB() {
    d->ensureConnected();
    if (d->voice < 0)
        return {};
    return QStringLiteral("%1 (%2), %3 Гц")
        .arg(d->engine->engineName(), d->voices[size_t(d->voice)].description)
        .arg(d->engine->sampleRate());
}

void TCTextToSpeech::Speak(const std::string& text, int) { d->run(text, nullptr); }

void TCTextToSpeech::SpeakToFile(const std::string& text, const QString& fileName, int) {
    d->run(text, &fileName);
}

void TCTextToSpeech::Stop() { d->stop(); }
void TCTextToSpeech::Pause() { d->pause(); }
void TCTextToSpeech::Resume() { d->resume(); }

int TCTextToSpeech::Rate() { return d->rate; }
void TCTextToSpeech::setRate(int value) {
    d->rate = std::clamp(value, -10, 10);
    d->paramsChanged();
}
int TCTextToSpeech::Volume() { return d->volume; }
void TCTextToSpeech::setVolume(int value) {
    d->volume = std::clamp(value, 0, 100);
    d->paramsChanged();
}
int TCTextToSpeech::Pitch() { return d->pitch; }
void TCTextToSpeech::setPitch(int value) {
    d->pitch = std::clamp(value, -10, 10);
    d->paramsChanged();
}

int TCTextToSpeech::FileFormat() { return d->format; }
void TCTextToSpeech::setFileFormat(int index) { d->format = index; }
int TCTextToSpeech::QualityCount() { return int(qualitiesFor(d->format).size()); }
int TCTextToSpeech::Quality() { return d->quality; }
void TCTextToSpeech::setQuality(int index) { d->quality = index; }
QString TCTextToSpeech::QualityName() {
    const std::vector<QualityInfo>& list = qualitiesFor(d->format);
    return d->quality >= 0 && d->quality < int(list.size()) ? list[size_t(d->quality)].name : QString();
}

bool TCTextToSpeech::isBusy() const { return bool(d->call); }

} // namespace zv
