#pragma once
// What a recording from the command line sees of the book and of its window: the book's
// text held in memory, the recording fields the options and the settings give, and the
// speech component; the run's messages go to standard error.
#include "DialogueSettings.h"
#include "BookInfo.h"
#include "ConsoleOutput.h"
#include "Error.h"
#include "MessageTranslation.h"
#include "ProgressOverlay.h"
#include "RunHost.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace zv {

// Where a book's text stands and what a run of it records.
struct Book {
    std::string text;        // formatted, as the window's text control would hold it
    QString sourceFileName;  // the text the files are named after
    QString projectFileName;
    QString bookName;
    int start = 0;
    bool resumed = false;
    BookInfo info;  // title, authors, cover and chapters, positions in `text`
};

class HeadlessHost final : public RunHost, public ProgressOverlay {
public:
    HeadlessHost(TCTextToSpeech& speech, Book& book) : speech_(speech), book_(book) {}

    // The recording fields.
    QString start;
    QString step;
    bool cut = true;
    QString folder;  // with its final "/"
    bool powerOff = false;
    bool byChapters = false;
    bool loudness = true;
    bool readAlong = false;  // the format is EPUB: one read-along book, no fragments
    bool byWords = false;    // a read-along book's overlay goes by words
    bool subtitlesOn = false;
    DialogueSettings dialogue;  // how its recordings speak a dialogue
    PauseSettings pauses;
    std::function<void()> onFragment;  // a fragment's recording begins
    // Before a message: a terminal's progress line is ended, so the message has its own.
    std::function<void()> beforeMessage;

    const std::string& mainText() const override { return book_.text; }
    int mainSelStart() const override { return 0; }
    void selectInMain(int, int) override {}
    void setChunkText(const std::string&) override {}

    SpeechRequest speechRequest() const override {
        SpeechRequest r = speech_.request();
        r.loudness = loudness;
        r.dialogue = dialogue;
        r.pauses = pauses;
        return r;
    }
    bool speak(const SpeechRequest&) override {
        throw Error(Messages::tr("Чтение вслух без окна не предусмотрено"));
    }
    bool speakToFile(const SpeechRequest& request) override { return speech_.record(request); }
    void stopSpeech() override { speech_.Stop(); }
    void pauseSpeech() override { speech_.Pause(); }
    void resumeSpeech() override { speech_.Resume(); }
    bool speechBusy() const override { return speech_.isBusy(); }
    void reselectVoice() override { speech_.setVoice(speech_.Voice()); }
    std::optional<WordTimeline> recordedTimeline() const override {
        return speech_.recordedTimeline();
    }
    bool readAlongByWords() const override { return byWords; }
    QString voiceName() const override { return speech_.VoiceName(); }

    QString startText() const override { return start; }
    void setStartText(const QString& text) override { start = text; }
    QString stepText() const override { return step; }
    bool cutIntoFragments() const override { return cut; }
    QString bookName() const override { return book_.bookName; }
    void setFragmentLabel(const QString& label) override {
        label_ = label;
        if (onFragment) onFragment();
    }
    QString fragmentLabel() const override { return label_; }
    bool fragmentsByChapters() const override { return byChapters; }
    bool subtitles() const override { return subtitlesOn; }
    const BookInfo& bookInfo() const override { return book_.info; }
    bool powerOffAfterRecording() const override { return powerOff; }
    QString outputFolder() const override { return folder; }

    QString sourceFileName() const override { return book_.sourceFileName; }
    QString& projectFileName() override { return book_.projectFileName; }

    void setLockedControlsEnabled(bool) override {}
    ProgressOverlay& overlay() override { return *this; }
    // The power-off countdown's captions go to standard error.
    void setCaption(const QString& caption) override {
        if (caption != lastCaption_) say(caption);
        lastCaption_ = caption;
    }
    void setVisible(bool) override {}
    void setProgress(int) override {}
    void processPendingMessages() override { QCoreApplication::processEvents(); }

    // The run's closing words come after its last progress line.
    void showInformation(const QString& text) override { information << text; }
    QStringList information;
    void showPowerOffFailure(const QString& title) override {
        say(QStringLiteral("Exit Error: ") + title);
        powerOffFailed = true;
    }
    bool powerOffFailed = false;

private:
    void say(const QString& text) {
        if (beforeMessage) beforeMessage();
        printErr(plain(text));
    }

    TCTextToSpeech& speech_;
    Book& book_;
    QString label_;
    QString lastCaption_;
};

}  // namespace zv
