#pragma once
// The speech component's inside, shared by its two files: TextToSpeech.cpp (the engine's
// connection, the voices and their early loading, the values, the operations) and
// SpeechCallLoop.cpp (a call from its start to its end: the nested event loop on the
// window's thread, the events handed over in order, and the synthesis on the engine's).
#include "AudioOutput.h"
#include "FileRecording.h"
#include "ParallelRecording.h"
#include "SpeechCall.h"
#include "SpeechEngine.h"
#include "SpeechEvents.h"
#include "SpeechPacing.h"
#include "SpeechRanges.h"
#include "SpeechText.h"
#include "SpeechWorker.h"
#include "TextToSpeech.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <vector>

namespace zv {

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
    std::optional<WordTimeline> recordedTimeline;  // of the last recording's file
    QString dictionaryFile;
    std::shared_ptr<RecordingWorkers> recordingWorkers = std::make_shared<RecordingWorkers>();

    SpeechEventQueue queue{[this] { pump(); }};
    QTimer timer;     // the next word event or the end is due
    QTimer watchdog;  // the sound output is looked at
    std::shared_ptr<ActiveCall> call;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // A voice's data is read when it is chosen, so that its first text starts at once; on
    // the engine's thread, and never waiting for it: a load in progress takes up the voice
    // chosen since.
    std::shared_ptr<std::atomic<int>> preloadWanted = std::make_shared<std::atomic<int>>(-1);
    int preloadAsked = -1;        // the voice last handed to preload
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

    // Last: made on the first call, joined first.
    std::unique_ptr<SpeechWorker> worker;

    Impl(TCTextToSpeech* owner, std::unique_ptr<SpeechEngine> e, std::future<void> pending = {});
    ~Impl();

    // TextToSpeech.cpp
    void ensureConnected();
    void preload(int v);
    void startPreload();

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
    // How the request's text is spoken: by its dialogue's roles and with its pauses.
    std::vector<SpokenSegment> partsFor(const SpeechRequest& r) const;
    // The request of a call: the component's values now.
    SpeechRequest requestFor(std::string text, AudioFormat f) const {
        return {.text = std::move(text),
                .voice = voice,
                .rate = rate,
                .volume = volume,
                .pitch = pitch,
                .format = f,
                .quality = quality};
    }
    // What the workers may begin on after this recording: its upcoming requests, as far as
    // they keep to its voice, format and quality, for which the workers are made.
    std::vector<SynthesisRequest> upcomingOf(const SpeechRequest& r) const;
    // A setter during a call: the synthesis takes the new values at its next chance.
    void paramsChanged() {
        if (call) call->shared->offerParams(paramsFor(callVoice));
    }

    // SpeechCallLoop.cpp
    // The whole call: begun, then waited for in a nested event loop.
    bool run(const SpeechRequest& request, bool toFile);
    // Checks the request, makes the call's output or file and starts its synthesis.
    std::shared_ptr<ActiveCall> begin(const SpeechRequest& request, bool toFile);
    // Runs the event loop until the call has ended, and ends it.
    bool await(const std::shared_ptr<ActiveCall>& c);
    // On the engine thread: the whole synthesis of one call.
    void synthesize(SpeechCall& shared, AudioOutput* audio, FileRecording* recording,
                    int voiceIndex, const QString& dictionary, bool loudness);
    // Delivers what is due, in order; runs on the window thread from its event loop.
    void pump();
    void deliver(ActiveCall& c, const SpeechEvent& e);
    void finishIfDone(ActiveCall& c);
    // Ends the call with an error once everything has stopped.
    void fail(ActiveCall& c, const QString& message);
    void stop();
    void pause();
    void resume();
};

}  // namespace zv
