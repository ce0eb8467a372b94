#pragma once
// Speech components for tests, and what their events reported.
#include "AudioFiles.h"
#include "EspeakVoice.h"
#include "ParallelRecording.h"
#include "ScriptedEngine.h"
#include "TextToSpeech.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zv::test {

// What a component's events reported, in order, while this recorder lives.
struct SpeechEvents {
    explicit SpeechEvents(TCTextToSpeech& tts) {
        QObject::connect(&tts, &TCTextToSpeech::OnTTSStart, &guard,
                         [this] { log.push_back("start"); });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSEnd, &guard, [this] { log.push_back("end"); });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [this](int s, int n) {
            words.push_back({s, n});
            log.push_back("word");
        });
        QObject::connect(&tts, &TCTextToSpeech::OnTTSProgress, &guard, [this](int p) {
            progress.push_back(p);
            log.push_back("progress");
        });
    }
    QObject guard;  // disconnects the recorder when it goes
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> words;
    std::vector<int> progress;
};

// A component on the scripted engine, with a recorder of its events.
struct Rig {
    explicit Rig(ScriptedEngine::Options options = {})
        : record(std::make_shared<ScriptedEngine::Record>()), tts(make(options, record)),
          events(*tts), log(events.log), words(events.words), progress(events.progress) {}

    std::shared_ptr<ScriptedEngine::Record> record;
    std::unique_ptr<TCTextToSpeech> tts;
    SpeechEvents events;
    std::vector<std::string>& log;
    std::vector<std::pair<int, int>>& words;
    std::vector<int>& progress;

private:
    static std::unique_ptr<TCTextToSpeech> make(ScriptedEngine::Options options,
                                                std::shared_ptr<ScriptedEngine::Record>& record) {
        auto engine = std::make_unique<ScriptedEngine>(options);
        record = engine->record();
        return std::make_unique<TCTextToSpeech>(nullptr, std::move(engine));
    }
};

// The one component on the real engine for the whole test process: espeak-ng holds
// global state. Voice 0, WAV at its first quality, rate 0; its recordings keep no workers,
// so that each test sees only its own.
inline TCTextToSpeech& sharedComponent() {
    static TCTextToSpeech* tts = [] {
        auto* t = new TCTextToSpeech(nullptr);
        t->setRecordingWorkers(std::make_shared<RecordingWorkers>(std::chrono::milliseconds(0)));
        t->setVoice(zv::test::espeakRussian(*t));
        t->setFileFormat(0);
        t->setQuality(0);
        return t;
    }();
    return *tts;
}

// A component's recordings on workers of their own while this lives, kept `idle` from one
// recording for the next; those it kept end with it, and the component's earlier ones
// come back.
struct OwnWorkers {
    OwnWorkers(TCTextToSpeech& tts, std::chrono::milliseconds idle)
        : tts(tts), before(tts.recordingWorkers()),
          workers(std::make_shared<RecordingWorkers>(idle)) {
        tts.setRecordingWorkers(workers);
    }
    ~OwnWorkers() { tts.setRecordingWorkers(before); }
    OwnWorkers(const OwnWorkers&) = delete;
    OwnWorkers& operator=(const OwnWorkers&) = delete;

    TCTextToSpeech& tts;
    std::shared_ptr<RecordingWorkers> before, workers;
};

// What one recording said: the words its events reported, the length of its file, and the
// number of worker processes it used.
struct Said {
    double seconds = 0;
    std::vector<std::pair<int, int>> words;
    int workers = 0;
};

// Records the text into the file with `workers` processes (1: one worker, as a short
// text), and says what it said.
inline Said record(TCTextToSpeech& tts, const std::string& text, const QString& path, int workers) {
    Said said;
    QObject guard;
    QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [&](int s, int n) {
        said.words.push_back({s, n});
    });
    tts.recordingWorkers()->setCount(workers);
    tts.SpeakToFile(text, path, 0);
    tts.recordingWorkers()->setCount(0);
    said.workers = workers > 1 ? tts.recordingWorkers()->lastCosts().workers : 1;
    said.seconds = duration(path);
    return said;
}

// The words of a Windows-1251 text: runs of non-blank bytes.
inline std::vector<std::pair<int, int>> wordsOf(const std::string& text) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
        const size_t start = i;
        while (i < text.size() && static_cast<unsigned char>(text[i]) > 32) ++i;
        if (i > start) out.push_back({int(start), int(i - start)});
    }
    return out;
}

}  // namespace zv::test
