// A call from its start to its end: the nested event loop on the window's thread, the
// events handed over in order as they fall due, pausing and stopping, and the synthesis on
// the engine's thread.
#include "TextToSpeechImpl.h"

#include "Error.h"
#include "MessageTranslation.h"
#include "PlaybackSink.h"

#include <QElapsedTimer>
#include <utility>

namespace zv {

namespace {
// The longest the window thread spends handing over queued events in one go.
constexpr qint64 kPumpSliceNs = 1'000'000;
}  // namespace

bool TCTextToSpeech::Impl::run(const SpeechRequest& request, bool toFile) {
    return await(begin(request, toFile));
}

std::shared_ptr<ActiveCall> TCTextToSpeech::Impl::begin(const SpeechRequest& request, bool toFile) {
    if (call)
        throw Error(Messages::tr("Синтезатор речи занят: предыдущий текст ещё не произнесён"));
    ensureConnected();
    if (voices.empty()) throw Error(Messages::tr("Не установлен ни один голос синтезатора речи"));
    const int v = request.voice;
    if (v < 0 || v >= int(voices.size())) throw Error(Messages::tr("Голос не выбран"));

    recordedTimeline.reset();
    auto c = std::make_shared<ActiveCall>();
    c->shared = std::make_shared<SpeechCall>(request.text, paramsFor(request), partsFor(request));
    callVoice = v;
    lastLoudness = request.loudness;
    const int sampleRate = engine->sampleRateOf(v);
    if (toFile) {
        // Several synthesis processes at once where the machine and the text allow.
        const int workers =
            engine->recordsInWorkers()
                ? recordingWorkers->countFor(request.text.size(), request.format, request.quality)
                : 0;
        c->recording = std::make_unique<FileRecording>(
            request, sampleRate, workers, recordingWorkers, dictionaryFile, upcomingOf(request));
        if (request.timeline) c->recording->captureTimeline();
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
    worker->run([this, shared = c->shared, audio = c->audio.get(), recording = c->recording.get(),
                 voiceIndex = v, dictionary = dictionaryFile, loudness = request.loudness] {
        synthesize(*shared, audio, recording, voiceIndex, dictionary, loudness);
    });
    if (c->audio) watchdog.start();
    return c;
}

bool TCTextToSpeech::Impl::await(const std::shared_ptr<ActiveCall>& c) {
    QEventLoop loop;
    c->loop = &loop;
    const std::shared_ptr<bool> stillAlive = alive;
    loop.exec();
    if (!*stillAlive) return false;  // a handler destroyed the component; its destructor cleaned up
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

void TCTextToSpeech::Impl::fail(ActiveCall& c, const QString& message) {
    if (c.error.isEmpty()) c.error = message;
    stop();
}

void TCTextToSpeech::Impl::pump() {
    const std::shared_ptr<bool> stillAlive = alive;
    const std::shared_ptr<ActiveCall> c = call;
    if (!c || c->endDelivered) return;
    if (c->audio && !c->stopped) {
        if (c->audio->failed())
            fail(*c, Messages::tr("Звуковой сервер перестал отвечать во время чтения"));
        else if (c->audio->stalled())
            fail(*c, Messages::tr("Звуковой сервер перестал принимать звук: чтение прервано"));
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
        if (c->paused && !c->stopped) return;  // nothing happens while paused; Resume pumps again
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

void TCTextToSpeech::Impl::deliver(ActiveCall& c, const SpeechEvent& e) {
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
                if (const WordTimeline* t = c.recording->timeline()) recordedTimeline = *t;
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

void TCTextToSpeech::Impl::finishIfDone(ActiveCall& c) {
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

void TCTextToSpeech::Impl::stop() {
    const std::shared_ptr<ActiveCall> c = call;
    if (!c || c->stopped) return;
    c->stopped = true;
    c->shared->cancel();
    if (c->audio) c->audio->stop();
    if (c->recording) c->recording->cancel();  // also when paused: the encoder is held then
    timer.stop();
    queue.wake();
}

void TCTextToSpeech::Impl::pause() {
    const std::shared_ptr<ActiveCall> c = call;
    if (!c || c->paused || c->stopped) return;
    c->paused = true;
    timer.stop();
    if (c->audio) c->audio->pause();
    if (c->clock) c->clock->pause();
    c->shared->hold(true);
    if (c->recording) c->recording->hold(true);
}

void TCTextToSpeech::Impl::resume() {
    const std::shared_ptr<ActiveCall> c = call;
    if (!c || !c->paused) return;
    c->paused = false;
    if (c->audio) c->audio->resume();
    if (c->clock) c->clock->resume();
    c->shared->hold(false);
    if (c->recording) c->recording->hold(false);
    queue.wake();
}

void TCTextToSpeech::Impl::synthesize(SpeechCall& shared, AudioOutput* audio,
                                      FileRecording* recording, int voiceIndex,
                                      const QString& dictionary, bool loudness) {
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
            recording->record(*engine, shared, [this](SpeechEvent e) { queue.post(std::move(e)); });
        } else {
            PlaybackSink sink(shared, audio, queue);
            synthesizeSegments(*engine, shared.text(), shared.parts(),
                               engine->sampleRateOf(voiceIndex), sink, &shared.firstParams());
        }
    } catch (...) {
        // Whatever the engine or the file threw ends this call, not the program.
        error = errorMessage(std::current_exception());
        if (error.isEmpty()) error = Messages::tr("Внутренняя ошибка программы");
    }
    if (audio) audio->endInput();
    queue.post({SpeechEvent::Finished, 0, 0, 0, error});
}
}  // namespace zv
