#pragma once
// A run without a window: the run's host over plain values and a speech component on
// the scripted engine (rendering silence, so that recordings are real files), with
// everything the run showed recorded.
#include "BookInfo.h"
#include "Run.h"
#include "ScriptedEngine.h"
#include "TextToSpeech.h"

#include "Cp1251.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Failures show texts, not their bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

struct RunRig final : RunHost, ProgressOverlay {
    // The run's view of the window.
    std::string text;
    int selStart = 0;
    std::pair<int, int> selection{-2, -2};
    std::string chunk;
    QString start = QStringLiteral("0"), step = QStringLiteral("10000"),
            book = QStringLiteral("book"), label;
    bool cut = true;
    bool autoOff = false;
    QString source, project;
    int voiceIndex = 0;

    // What the run did, in order: "speak:<text>", "file:<name>", "stop", "voice", "lock",
    // "unlock", "info:<text>", "failure:<title>", "caption:<text>", "bar:<n>", "show",
    // "hide", "process", "wait:<ms>", "start:<text>", "pause", "resume".
    QStringList log;
    std::vector<std::string> spokenChunks;  // as handed to speak or speakToFile
    // the upcoming texts of each speakToFile's request
    std::vector<std::vector<std::string>> upcomingChunks;

    std::shared_ptr<ScriptedEngine::Record> engine;
    std::unique_ptr<TCTextToSpeech> speech;
    std::unique_ptr<TRun> run;

    // renderSilence: recordings get real audio; without it nothing is played either, so
    // reading aloud needs no sound server.
    explicit RunRig(ScriptedEngine::Options options = {}, bool renderSilence = true) {
        options.silence = renderSilence;
        auto e = std::make_unique<ScriptedEngine>(options);
        engine = e->record();
        speech = std::make_unique<TCTextToSpeech>(nullptr, std::move(e));
        speech->setVoice(0);  // the component's format and quality start at WAV, entry 0
        run = std::make_unique<TRun>(*this);
        run->wait = [this](int ms) { log << QStringLiteral("wait:%1").arg(ms); };
        run->powerOff = [this] {
            log << QStringLiteral("poweroff");
            return QString();
        };
        QObject::connect(speech.get(), &TCTextToSpeech::OnTTSStart,
                         [this] { run->speechStarted(); });
        QObject::connect(speech.get(), &TCTextToSpeech::OnTTSEnd, [this] { run->speechEnded(); });
        QObject::connect(speech.get(), &TCTextToSpeech::OnTTSProgress,
                         [this](int p) { run->speechProgress(p); });
    }
    ~RunRig() override {
        run.reset();
        speech.reset();
    }

    TRunState& st() { return run->state(); }
    void setText(std::string t) {
        text = std::move(t);
        st().TextLength = static_cast<int>(text.size());
    }
    // Only the entries of the log that start with one of the prefixes.
    QStringList logOf(const QStringList& prefixes) const {
        QStringList out;
        for (const QString& e : log)
            for (const QString& p : prefixes)
                if (e.startsWith(p)) {
                    out << e;
                    break;
                }
        return out;
    }

    // RunHost
    const std::string& mainText() const override { return text; }
    int mainSelStart() const override { return selStart; }
    void selectInMain(int offset, int length) override { selection = {offset, length}; }
    void setChunkText(const std::string& t) override { chunk = t; }
    SpeechRequest speechRequest() const override { return speech->request(); }
    bool speak(const SpeechRequest& r) override {
        spokenChunks.push_back(r.text);
        log << QStringLiteral("speak:") + QString::fromStdString(r.text);
        return speech->readAloud(r);
    }
    bool speakToFile(const SpeechRequest& r) override {
        spokenChunks.push_back(r.text);
        if (r.tags) log << QStringLiteral("tags:%1/%2").arg(r.tags->title).arg(r.tags->track);
        log << QStringLiteral("file:") + r.fileName;
        std::vector<std::string> upcoming;
        for (const SpeechRequest& next : r.upcoming) upcoming.push_back(next.text);
        upcomingChunks.push_back(std::move(upcoming));
        const bool whole = speech->record(r);
        if (afterFile) afterFile(r.fileName);
        return whole;
    }
    void stopSpeech() override {
        log << QStringLiteral("stop");
        speech->Stop();
    }
    void pauseSpeech() override {
        log << QStringLiteral("pause");
        speech->Pause();
    }
    void resumeSpeech() override {
        log << QStringLiteral("resume");
        speech->Resume();
    }
    bool speechBusy() const override { return speech->isBusy(); }
    void reselectVoice() override {
        log << QStringLiteral("voice");
        speech->setVoice(voiceIndex);
    }
    std::optional<WordTimeline> recordedTimeline() const override {
        return speech->recordedTimeline();
    }
    bool readAlongByWords() const override { return byWords; }
    QString voiceName() const override { return speech->VoiceName(); }
    QString startText() const override { return start; }
    void setStartText(const QString& t) override {
        start = t;
        log << QStringLiteral("start:") + t;
    }
    QString stepText() const override { return step; }
    bool cutIntoFragments() const override { return cut; }
    QString bookName() const override { return book; }
    void setFragmentLabel(const QString& l) override { label = l; }
    QString fragmentLabel() const override { return label; }
    bool powerOffAfterRecording() const override { return autoOff; }
    QString sourceFileName() const override { return source; }
    QString& projectFileName() override { return project; }
    const BookInfo& bookInfo() const override { return info; }
    bool fragmentsByChapters() const override { return byChapters; }
    bool subtitles() const override { return subtitlesOn; }
    void setLockedControlsEnabled(bool enabled) override { log << (enabled ? "unlock" : "lock"); }
    ProgressOverlay& overlay() override { return *this; }
    void showInformation(const QString& t) override { log << QStringLiteral("info:") + t; }
    void showPowerOffFailure(const QString& title) override {
        log << QStringLiteral("failure:") + title;
    }

    // ProgressOverlay
    void setCaption(const QString& c) override { log << QStringLiteral("caption:") + c; }
    void setVisible(bool v) override { log << (v ? "show" : "hide"); }
    void setProgress(int p) override { log << QStringLiteral("bar:%1").arg(p); }
    void processPendingMessages() override {
        log << QStringLiteral("process");
        if (onProcess) onProcess();
    }
    // Runs where the window would handle its pending messages.
    std::function<void()> onProcess;
    // Runs when speakToFile has returned.
    std::function<void(const QString& file)> afterFile;
    BookInfo info;  // what the book says of itself: none by default, as a plain text
    bool byChapters = false;
    bool byWords = false;  // [File] ReadAlongWords
    bool subtitlesOn = false;
};

// Records 300 short lines into `folder`, a fragment a line, while the application is told to
// quit 50 ms in: every later event loop of the process returns at once.
inline void recordUntilQuit(RunRig& rig, const QString& folder) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += cp1251("раз два три\r\n");
    rig.setText(text);
    rig.source = folder + QStringLiteral("/t.txt");
    rig.step = QStringLiteral("1");
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    rig.run->recordToFile();
}

}  // namespace zv::test
