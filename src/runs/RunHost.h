#pragma once
// What a run needs from the window around it: the main text control and the reading
// buffer, the speech component, the recording fields, the document's file names, the
// control lock, the progress overlay and the messages. The window implements it over
// its controls; tests implement it without a window.
#include "AudioTags.h"
#include "BookInfo.h"
#include "ProgressOverlay.h"
#include "RecordNames.h"
#include "SpeechRequest.h"
#include "WordTimeline.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv {

class RunHost {
public:
    virtual ~RunHost() = default;

    // The main text (MemoMane): Windows-1251 bytes, 0-based selection offsets.
    virtual const std::string& mainText() const = 0;
    virtual int mainSelStart() const = 0;
    // Selects `length` characters from `offset` and scrolls them into view; an offset of
    // -1 removes the selection first and counts from the caret.
    virtual void selectInMain(int offset, int length) = 0;
    // The reading buffer (MemoTemp).
    virtual void setChunkText(const std::string& text) = 0;

    // The speech component. speechRequest: the request a speech call of the run starts
    // from, the component's voice, rate, volume, pitch, format and quality as they are now
    // (no text); throws zv::Error when no format of the list is chosen. speak reads a
    // request aloud, speakToFile records it into its file; both block until the text has
    // been spoken or written (or stopped), and return false when the call was cut short
    // because the application is quitting, and the run must then end at once.
    virtual SpeechRequest speechRequest() const = 0;
    virtual bool speak(const SpeechRequest& request) = 0;
    virtual bool speakToFile(const SpeechRequest& request) = 0;
    virtual void stopSpeech() = 0;
    virtual void pauseSpeech() = 0;
    virtual void resumeSpeech() = 0;
    // True while a speech call is in progress.
    virtual bool speechBusy() const = 0;
    // Gives the component the voice selected in the voice list again.
    virtual void reselectVoice() = 0;
    // The word timeline of the file the last speakToFile wrote, when its request asked for
    // one; none when the call did not complete the file.
    virtual std::optional<WordTimeline> recordedTimeline() const = 0;
    // "[File] ReadAlongWords": a read-along book lights up word by word instead of by
    // sentences.
    virtual bool readAlongByWords() const { return false; }
    // The component's voice, the artist of the recorded files.
    virtual QString voiceName() const = 0;

    // The recording fields.
    virtual QString startText() const = 0;  // Edit_Start
    virtual void setStartText(const QString& text) = 0;
    virtual QString stepText() const = 0;                     // Edit_Step
    virtual bool cutIntoFragments() const = 0;                // CheckBoxFileCut
    virtual QString bookName() const = 0;                     // Edit_File
    virtual void setFragmentLabel(const QString& label) = 0;  // Edit_File_N
    virtual QString fragmentLabel() const = 0;
    virtual bool powerOffAfterRecording() const = 0;  // Auto_off_PC
    // "Фрагменты по главам": the cut falls also at every chapter start.
    virtual bool fragmentsByChapters() const { return false; }
    // "Субтитры с таймингом слов": word-timed subtitles beside every recorded file.
    virtual bool subtitles() const { return false; }

    // What the loaded book says of itself, its chapters placed in mainText(); a host
    // without a book gives one with nothing in it.
    virtual const BookInfo& bookInfo() const {
        static const BookInfo none;
        return none;
    }

    // The document state.
    virtual QString sourceFileName() const = 0;
    virtual QString& projectFileName() = 0;
    // The folder a recording's files go to, with its final "/": the source text's.
    virtual QString outputFolder() const { return folderOf(sourceFileName()); }

    // The locked controls, all at once, in their order.
    virtual void setLockedControlsEnabled(bool enabled) = 0;
    virtual ProgressOverlay& overlay() = 0;

    // An information box (information icon, one OK button).
    virtual void showInformation(const QString& text) = 0;
    // The power-off failure box: no owner, no icon, the text "Exit Error".
    virtual void showPowerOffFailure(const QString& title) = 0;
};

}  // namespace zv
