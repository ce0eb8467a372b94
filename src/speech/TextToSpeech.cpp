#include "TextToSpeech.h"

#include "AudioFileSink.h"
#include "AudioFormats.h"
#include "AudioOutput.h"
#include "EngineFamilies.h"
#include "Error.h"
#include "FileRecording.h"
#include "MessageTranslation.h"
#include "ParallelRecording.h"
#include "PlaybackSink.h"
#include "SpeechCall.h"
#include "SpeechEngine.h"
#include "SpeechEvents.h"
#include "SpeechPacing.h"
#include "SpeechRanges.h"
#include "SpeechText.h"
#include "SpeechWorker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace zv {

namespace {

// How often a playback looks at the sound output while nothing else wakes it: a server
// that has gone or stalled is noticed this soon.
constexpr int kWatchMs = 250;
// The longest the window thread spends handing over queued events in one go.
constexpr qint64 kPumpSliceNs = 1'000'000;

// The window thread's side of the call in progress.
struct ActiveCall {
    std::shared_ptr<SpeechCall> shared;        // with the engine thread
    std::unique_ptr<AudioOutput> audio;        // reading aloud with sound
    std::unique_ptr<PlaybackClock> clock;      // reading aloud: word events wait for it
    std::unique_ptr<FileRecording> recording;  // recording
    bool paused = false;
    bool stopped = false;
    bool synthDone = false;
    bool endDelivered = false;
    QString error;
    std::exception_ptr handlerError;
    QEventLoop* loop = nullptr;
};

std::unique_ptr<SpeechEngine> programEngine() {
    auto engine = std::make_unique<CombinedEngine>();
    // A voice's data is read on the engine's thread once the voice is chosen (preload):
    // reading the default voice's while connecting would hold up the window.
    engine->setLoadDefaultVoice(false);
    return engine;
}

}  // namespace

struct TCTextToSpeech::Impl {
    TCTextToSpeech* q;
    std::unique_ptr<SpeechEngine> engine;
    std::future<void> connecting;  // a connection begun elsewhere; joined before the engine goes
    bool connected = false;
    std::vector<VoiceDescription> voices;
    int voice = -1;
    int callVoice = -1;  // the voice of the call in progress
    int rate = 0, volume = 100, pitch = 0;
    int format = 0, quality = 0;  // FileFormat's index may be outside the list
    QString dictionaryFile;
    std::shared_ptr<RecordingWorkers> recordingWorkers = std::make_shared<RecordingWorkers>();

    SpeechEventQueue queue{[this] { pump(); }};
    QTimer timer;     // the next word event or the end is due
    QTimer watchdog;  // the sound output is looked at
    std::shared_ptr<ActiveCall> call;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Last: made on the first call, joined first.
    std::unique_ptr<SpeechWorker> worker;

    Impl(TCTextToSpeech* owner, std::unique_ptr<SpeechEngine> e, std::future<void> pending = {})
        : q(owner), engine(std::move(e)), connecting(std::move(pending)) {
        if (!engine) engine = programEngine();
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &queue, [this] { pump(); });
        watchdog.setInterval(kWatchMs);
        QObject::connect(&watchdog, &QTimer::timeout, &queue, [this] { pump(); });
    }

    ~Impl() {
        *alive = false;
        if (call) {
            stop();
            if (call->loop) call->loop->quit();
        }
        worker.reset();  // joins; the call's output and file go with the Speak that made them
        if (connecting.valid()) connecting.wait();
    }

    void ensureConnected() {
        if (connected) return;
        if (connecting.valid())
            connecting.get();  // its error once; a later operation connects again
        else
            engine->connect();
        voices = engine->voices();
        voice = voices.empty() ? -1 : std::min<int>(1, int(voices.size()) - 1);
        worker = std::make_unique<SpeechWorker>();
        connected = true;
    }

    // In the units of the voice's engine.
    EngineParams paramsFor(int v) const { return paramsFor(v, rate, volume, pitch); }
    EngineParams paramsFor(int v, int r, int vol, int p) const {
        return engineParams(std::clamp(r, kRateMin, kRateMax),
                            std::clamp(vol, kVolumeMin, kVolumeMax),
                            std::clamp(p, kPitchMin, kPitchMax), engine->rangesOf(v));
    }
    EngineParams paramsFor(const SpeechRequest& r) const {
        return paramsFor(r.voice, r.rate, r.volume, r.pitch);
    }

    // The request of a call: the component's values now.
    SpeechRequest requestFor(std::string text, AudioFormat f) const {
        return {.text = std::move(text), .voice = voice, .rate = rate, .volume = volume,
                .pitch = pitch, .format = f, .quality = quality};
    }

    // What the workers may begin on after this recording: its upcoming requests, as far as
    // they keep to its voice, format and quality, for which the workers are made.
    std::vector<SynthesisRequest> upcomingOf(const SpeechRequest& r) const {
        std::vector<SynthesisRequest> out;
        for (const SpeechRequest& next : r.upcoming) {
            if (next.voice != r.voice || next.format != r.format || next.quality != r.quality)
                break;
            out.push_back({next.text, paramsFor(next), next.loudness});
        }
        return out;
    }

    // A setter during a call: the synthesis takes the new values at its next chance.
    void paramsChanged() {
        if (call) call->shared->offerParams(paramsFor(callVoice));
    }

    // A voice's data is read when it is chosen, so that its first text starts at once; on
    // the engine's thread, and never waiting for it: a load in progress takes up the voice
    // chosen since.
    std::shared_ptr<std::atomic<int>> preloadWanted = std::make_shared<std::atomic<int>>(-1);
    int preloadAsked = -1;  // the voice last handed to preload
    bool preloadPending = false;  // its start is on its way
    bool preloadHeld = false;     // the owner's window is not painted yet
    // The error of the last voice that preload could not load, for the call that uses that
    // voice; only the engine's thread touches it.
    struct LoadFailure {
        int voice = -1;
        std::exception_ptr error;
    };
    LoadFailure preloadFailure;
    bool lastLoudness = true;  // the last call's loudness switch, for preload's guess
    void preload(int v) {
        if (call || v < 0 || !worker || v == preloadAsked) return;
        preloadAsked = v;
        preloadWanted->store(v);
        startPreload();
    }
    void startPreload() {
        if (preloadHeld || preloadPending || preloadAsked < 0) return;
        preloadPending = true;
        // Begun from the event loop, after what is queued there.
        QTimer::singleShot(0, q, [this] {
            preloadPending = false;
            if (call) return;  // a call loads its voice itself
            // A voice not measured yet is measured for its loudness here too, at the pitch
            // the track bar has now, unless the last call had the loudness off.
            worker->tryRun([this, wanted = preloadWanted, pitchBar = pitch,
                            loudness = lastLoudness] {
                for (int done = -1, next; (next = wanted->load()) != done; done = next) {
                    try {
                        engine->setVoice(next);
                        preloadFailure = {};
                        if (loudness)
                            engine->prepareLoudness(next, paramsFor(next, 0, 100, pitchBar).pitch);
                    } catch (...) {
                        preloadFailure = {next, std::current_exception()};
                    }
                }
            });
        });
    }

    // Ends the call with an error once everything has stopped.
    void fail(ActiveCall& c, const QString& message) {
        if (c.error.isEmpty()) c.error = message;
        stop();
    }

    // Delivers what is due, in order; runs on the window thread from its event loop.
    void pump() {
        const std::shared_ptr<bool> stillAlive = alive;
        const std::shared_ptr<ActiveCall> c = call;
        if (!c || c->endDelivered) return;
        if (c->audio && !c->stopped) {
            if (c->audio->failed())
                fail(*c, Messages::tr("Звуковой сервер перестал отвечать во время чтения"));
            else if (c->audio->stalled())
                fail(*c,
                     Messages::tr("Звуковой сервер перестал принимать звук: чтение прервано"));
        }
        // A recording's marks come faster than they are spoken: handled in slices of a few
        // milliseconds, with the window's timers and paints in between, rather than all at once.
        QElapsedTimer slice;
        slice.start();
        SpeechEvent e;
        while (queue.peek(e)) {
            if (slice.nsecsElapsed() >= kPumpSliceNs) {
                queue.wake();
                return;
            }
            if (c->paused && !c->stopped)
                return;  // nothing happens while paused; Resume pumps again
            const bool isMark = e.type == SpeechEvent::Word || e.type == SpeechEvent::Sentence;
            if (isMark && c->clock && !c->stopped) {
                const std::int64_t played = c->clock->played();
                if (e.due > played) {
                    // Before the sound has begun its position is unknown: look again soon.
                    timer.start(played < 0 ? 10 : c->clock->msFor(e.due - played));
                    return;
                }
            }
            queue.pop();
            deliver(*c, e);
            if (!*stillAlive || c->endDelivered)
                return;  // a handler destroyed the component, or ended the call
        }
        finishIfDone(*c);
    }

    void deliver(ActiveCall& c, const SpeechEvent& e) {
        const std::shared_ptr<bool> stillAlive = alive;
        try {
            switch (e.type) {
            case SpeechEvent::Start: emit q->OnTTSStart(); break;
            case SpeechEvent::Word:
                if (!c.stopped) emit q->OnTTSWord(e.a, e.b);
                break;
            case SpeechEvent::Sentence:
                if (!c.stopped) emit q->OnTTSSentence(e.a, e.b);
                break;
            case SpeechEvent::Progress:
                if (!c.stopped) emit q->OnTTSProgress(e.a);
                break;
            case SpeechEvent::Finished:
                c.synthDone = true;
                if (!e.error.isEmpty()) {
                    c.error = e.error;
                } else if (c.recording && !c.stopped) {
                    // The file takes its name here, on this thread, so that a call that
                    // was stopped or cut short never leaves one.
                    try {
                        c.recording->commit();
                    } catch (const Error& err) {
                        c.error = err.message();
                        break;
                    }
                    emit q->OnTTSProgress(100);
                }
                break;
            }
        } catch (...) {
            // A handler's error must not cross the event loop: it ends the call and is
            // raised by Speak once everything has stopped.
            if (!c.handlerError) c.handlerError = std::current_exception();
            if (*stillAlive) stop();
        }
    }

    void finishIfDone(ActiveCall& c) {
        if (!c.synthDone || c.endDelivered || !queue.empty() || (c.paused && !c.stopped)) return;
        if (c.clock && !c.stopped) {
            const std::int64_t left = c.clock->remaining(c.shared->timeline());
            if (left != 0) {
                timer.start(c.clock->msFor(left > 0 ? left : c.clock->sampleRate() / 50));
                return;
            }
        }
        c.endDelivered = true;
        timer.stop();
        watchdog.stop();
        if (c.loop) c.loop->quit();
        try {
            emit q->OnTTSEnd();
        } catch (...) {
            if (!c.handlerError) c.handlerError = std::current_exception();
        }
    }

    void stop() {
        const std::shared_ptr<ActiveCall> c = call;
        if (!c || c->stopped) return;
        c->stopped = true;
        c->shared->cancel();
        if (c->audio) c->audio->stop();
        if (c->recording) c->recording->cancel();  // also when paused: the encoder is held then
        timer.stop();
        queue.wake();
    }

    void pause() {
        const std::shared_ptr<ActiveCall> c = call;
        if (!c || c->paused || c->stopped) return;
        c->paused = true;
        timer.stop();
        if (c->audio) c->audio->pause();
        if (c->clock) c->clock->pause();
        c->shared->hold(true);
        if (c->recording) c->recording->hold(true);
    }

    void resume() {
        const std::shared_ptr<ActiveCall> c = call;
        if (!c || !c->paused) return;
        c->paused = false;
        if (c->audio) c->audio->resume();
        if (c->clock) c->clock->resume();
        c->shared->hold(false);
        if (c->recording) c->recording->hold(false);
        queue.wake();
    }

    // On the engine thread: the whole synthesis of one call.
    void synthesize(SpeechCall& shared, AudioOutput* audio, FileRecording* recording,
                    int voiceIndex, const QString& dictionary, bool loudness) {
        QString error;
        try {
            if (const LoadFailure failed = std::exchange(preloadFailure, {});
                failed.error && failed.voice == voiceIndex)
                std::rethrow_exception(failed.error);
            engine->setVoice(voiceIndex);
            engine->setDictionaryFile(dictionary);
            engine->setLoudness(loudness);
            EngineParams params = shared.params();
            shared.takeParams(params);
            engine->setParams(params);
            if (recording) {
                recording->record(*engine, shared,
                                  [this](SpeechEvent e) { queue.post(std::move(e)); });
            } else {
                PlaybackSink sink(shared, audio, queue);
                engine->synthesize(engineText(shared.text()), sink);
            }
        } catch (...) {
            // Whatever the engine or the file threw ends this call, not the program.
            error = errorMessage(std::current_exception());
            if (error.isEmpty()) error = Messages::tr("Внутренняя ошибка программы");
        }
        if (audio) audio->endInput();
        queue.post({SpeechEvent::Finished, 0, 0, 0, error});
    }

    bool run(const SpeechRequest& request, bool toFile) {
        if (call)
            throw Error(
                Messages::tr("Синтезатор речи занят: предыдущий текст ещё не произнесён"));
        ensureConnected();
        if (voices.empty())
            throw Error(Messages::tr("Не установлен ни один голос синтезатора речи"));
        const int v = request.voice;
        if (v < 0 || v >= int(voices.size())) throw Error(Messages::tr("Голос не выбран"));

        auto c = std::make_shared<ActiveCall>();
        c->shared = std::make_shared<SpeechCall>(request.text, paramsFor(request));
        callVoice = v;
        lastLoudness = request.loudness;
        const int sampleRate = engine->sampleRateOf(v);
        if (toFile) {
            // Several synthesis processes at once where the machine and the text allow.
            const int workers =
                engine->recordsInWorkers()
                    ? recordingWorkers->countFor(request.text.size(), request.format,
                                                 request.quality)
                    : 0;
            c->recording =
                std::make_unique<FileRecording>(request, sampleRate, workers, recordingWorkers,
                                                dictionaryFile, upcomingOf(request));
        } else {
            if (engine->producesAudio()) {
                c->audio = std::make_unique<AudioOutput>();
                c->audio->start(sampleRate);
            }
            c->clock = std::make_unique<PlaybackClock>(c->audio.get(), sampleRate);
        }
        queue.clear();
        call = c;
        queue.post({SpeechEvent::Start, 0, 0, 0, {}});
        worker->run([this, shared = c->shared, audio = c->audio.get(),
                     recording = c->recording.get(), voiceIndex = v,
                     dictionary = dictionaryFile, loudness = request.loudness] {
            synthesize(*shared, audio, recording, voiceIndex, dictionary, loudness);
        });
        if (c->audio) watchdog.start();

        QEventLoop loop;
        c->loop = &loop;
        const std::shared_ptr<bool> stillAlive = alive;
        loop.exec();
        if (!*stillAlive)
            return false;  // a handler destroyed the component; its destructor cleaned up
        c->loop = nullptr;
        const bool completed = c->endDelivered;
        if (!completed) {
            // The loop returned before the end: the application is quitting, and every
            // event loop now returns at once. End everything here and still report the end.
            stop();
            worker->waitIdle();
            queue.clear();
            timer.stop();
            watchdog.stop();
            c->endDelivered = true;
            call.reset();
            try {
                emit q->OnTTSEnd();
            } catch (...) {
                if (!c->handlerError) c->handlerError = std::current_exception();
            }
        }
        call.reset();
        worker->waitIdle();  // the job may still be returning from its last post
        c->audio.reset();
        c->recording.reset();  // a recording that was not committed leaves no file
        if (c->handlerError) std::rethrow_exception(c->handlerError);
        if (!c->error.isEmpty()) throw Error(c->error);
        return completed;
    }
};

TCTextToSpeech::TCTextToSpeech(QObject* owner, std::unique_ptr<SpeechEngine> engine)
    : QObject(owner), d(std::make_unique<Impl>(this, std::move(engine))) {}

TCTextToSpeech::TCTextToSpeech(QObject* owner, ConnectingEngine engine)
    : QObject(owner),
      d(std::make_unique<Impl>(this, std::move(engine.engine), std::move(engine.connected))) {}

TCTextToSpeech::ConnectingEngine
TCTextToSpeech::connectInBackground(std::unique_ptr<SpeechEngine> engine) {
    if (!engine) engine = programEngine();
    SpeechEngine* e = engine.get();
    return {std::move(engine), std::async(std::launch::async, [e] { e->connect(); })};
}

TCTextToSpeech::~TCTextToSpeech() = default;

int TCTextToSpeech::VoiceCount() {
    d->ensureConnected();
    return int(d->voices.size());
}

QString TCTextToSpeech::GetVoiceNameAt(int index) {
    d->ensureConnected();
    if (index < 0 || index >= int(d->voices.size()))
        throw Error(Messages::tr("Нет голоса с номером %1").arg(index));
    return d->voices[size_t(index)].name;
}

void TCTextToSpeech::setVoice(int index) {
    d->ensureConnected();
    // No such voice leaves none selected; speaking then says so. The connection reads no
    // voice's data: the first voice chosen, the default one too, is loaded here.
    d->voice = index >= 0 && index < int(d->voices.size()) ? index : -1;
    d->preload(d->voice);
}

void TCTextToSpeech::holdVoiceLoading() { d->preloadHeld = true; }

void TCTextToSpeech::releaseVoiceLoading() {
    if (!d->preloadHeld) return;
    d->preloadHeld = false;
    d->startPreload();
}

int TCTextToSpeech::Voice() {
    d->ensureConnected();
    return d->voice;
}

QString TCTextToSpeech::VoiceName() {
    d->ensureConnected();
    return d->voice < 0 ? QString() : d->voices[size_t(d->voice)].name;
}

QStringList TCTextToSpeech::engineNames() {
    d->ensureConnected();
    return voiceEngines(*d->engine, int(d->voices.size()));
}

QString TCTextToSpeech::VoiceInfoA() {
    d->ensureConnected();
    if (d->voice < 0) return {};
    const VoiceDescription& v = d->voices[size_t(d->voice)];
    QString text = QStringLiteral("язык %1").arg(v.language);
    if (!v.gender.isEmpty()) text += QStringLiteral(", голос %1").arg(v.gender);
    return text;
}

QString TCTextToSpeech::VoiceInfoB() {
    d->ensureConnected();
    if (d->voice < 0) return {};
    return QStringLiteral("%1 (%2), %3 Гц")
        .arg(d->engine->engineNameOf(d->voice), d->voices[size_t(d->voice)].description)
        .arg(d->engine->sampleRateOf(d->voice));
}

QString TCTextToSpeech::voiceLanguage() {
    d->ensureConnected();
    return d->voice < 0 ? QString() : d->voices[size_t(d->voice)].language;
}

void TCTextToSpeech::setDictionaryFileName(const QString& path) { d->dictionaryFile = path; }

SpeechRequest TCTextToSpeech::request(std::string text) {
    d->ensureConnected();
    const std::optional<AudioFormat> f = audioFormatAt(d->format);
    if (!f) throw Error(Messages::tr("неизвестный формат записи (%1)").arg(d->format));
    return d->requestFor(std::move(text), *f);
}

bool TCTextToSpeech::readAloud(const SpeechRequest& request) { return d->run(request, false); }
bool TCTextToSpeech::record(const SpeechRequest& request) { return d->run(request, true); }

bool TCTextToSpeech::Speak(const std::string& text, int) {
    d->ensureConnected();
    // Reading aloud needs no format: one outside the list is no reason to fail.
    return readAloud(d->requestFor(text, audioFormatAt(d->format).value_or(AudioFormat::Wav)));
}

bool TCTextToSpeech::SpeakToFile(const std::string& text, const QString& fileName, int) {
    d->ensureConnected();
    const std::optional<AudioFormat> f = audioFormatAt(d->format);
    if (!f)
        throw Error(audioFileError(
            fileName, Messages::tr("неизвестный формат записи (%1)").arg(d->format)));
    SpeechRequest r = d->requestFor(text, *f);
    r.fileName = fileName;
    return record(r);
}

void TCTextToSpeech::Stop() { d->stop(); }
void TCTextToSpeech::Pause() { d->pause(); }
void TCTextToSpeech::Resume() { d->resume(); }

int TCTextToSpeech::Rate() { return d->rate; }
void TCTextToSpeech::setRate(int value) {
    d->rate = std::clamp(value, kRateMin, kRateMax);
    d->paramsChanged();
}
int TCTextToSpeech::Volume() { return d->volume; }
void TCTextToSpeech::setVolume(int value) {
    d->volume = std::clamp(value, kVolumeMin, kVolumeMax);
    d->paramsChanged();
}
int TCTextToSpeech::Pitch() { return d->pitch; }
void TCTextToSpeech::setPitch(int value) {
    d->pitch = std::clamp(value, kPitchMin, kPitchMax);
    d->paramsChanged();
}

namespace {
const std::vector<QualityInfo>& qualityList(int format) {
    static const std::vector<QualityInfo> none;
    const std::optional<AudioFormat> f = audioFormatAt(format);
    return f ? qualitiesFor(*f) : none;
}
}  // namespace

int TCTextToSpeech::FileFormat() { return d->format; }
void TCTextToSpeech::setFileFormat(int index) { d->format = index; }
int TCTextToSpeech::QualityCount() { return int(qualityList(d->format).size()); }
int TCTextToSpeech::Quality() { return d->quality; }
void TCTextToSpeech::setQuality(int index) { d->quality = index; }
QString TCTextToSpeech::QualityName() {
    const std::vector<QualityInfo>& list = qualityList(d->format);
    return d->quality >= 0 && d->quality < int(list.size()) ? list[size_t(d->quality)].name
                                                            : QString();
}

bool TCTextToSpeech::isBusy() const { return bool(d->call); }

std::shared_ptr<RecordingWorkers> TCTextToSpeech::recordingWorkers() const {
    return d->recordingWorkers;
}

void TCTextToSpeech::setRecordingWorkers(std::shared_ptr<RecordingWorkers> workers) {
    if (workers) d->recordingWorkers = std::move(workers);
}

}  // namespace zv
