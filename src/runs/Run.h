#pragma once
// The read-aloud and record-to-file runs, the Stop and Pause commands and the control
// lock around speech. The run owns the run state and reaches the window only through
// RunHost, so it runs without a window in tests.
//
// A run is a loop that hands one chunk of the main text after another to the speech
// component. Each speech call dispatches the window's messages until it returns, so Stop,
// Pause and the speech events arrive nested inside it; the loop sees their effect on the
// run state between chunks.
#include "PowerOff.h"
#include "RunHost.h"
#include "RunState.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class TRun {
public:
    explicit TRun(RunHost& host);
    ~TRun();

    TRunState& state() { return state_; }
    const TRunState& state() const { return state_; }
    // A run's loop is in progress (a run command given meanwhile is ignored).
    bool active() const { return active_; }

    // Reads the main text aloud from the caret, one line at a time, and ends with
    // "Чтение завершено".
    void readAloud();
    // Records the main text into one file or into fragments beside the source text, and
    // ends with "Запись завершена" or the power-off countdown.
    void recordToFile();

    // How the last recordToFile ended: with the book recorded (and joined), or cut short by
    // the application quitting, in a fragment or in the join of the fragments (they then
    // stay, for the next recording to join).
    enum class Ending { Finished, CutShort, JoinCutShort };
    Ending ending() const { return ending_; }

    // Stop: a reading is stopped at once; a recording finishes the file being written.
    void stop();
    // Pause and resume in turn.
    void pause();
    // During a reading: goes on from the next or previous paragraph, or chapter when the
    // book has chapters; a paused reading resumes there. False when there is nowhere to go.
    bool jump(bool forward);
    bool canJump(bool forward) const;

    // The speech component's events.
    void speechStarted();
    void speechEnded();
    void speechProgress(int percent);

    // The waits of the power-off countdown and the request at its end; tests replace them.
    Wait wait = sleepWait;
    std::function<QString()> powerOff = requestPowerOff;

private:
    // Runs one pass of the fragment loop; false when the application is quitting.
    bool recordFragment();
    // The speech call was cut short by the application quitting: the run ends here,
    // with nothing moved on and nothing further written.
    void endCutShort();
    void endRecording();
    // A book recorded in M4B fragments ends as one M4B with every chapter: the fragments
    // are joined once the last one is written and go only when the book is complete.
    // False when the application quit meanwhile and the join stopped, the fragments kept.
    bool joinBookFragments();
    // Records the chapters of a read-along book and packs them into it; false when the
    // application quit meanwhile (nothing is then left).
    bool recordReadAlong();
    // The chapters that begin in [from, to) of the text, as marks for the file recorded from
    // `from`.
    std::vector<ChapterMark> chapterMarks(qsizetype from, qsizetype to) const;
    void releaseLockAfterRun();

    RunHost& host_;
    TRunState state_;
    // The fragments of the recording going on, and the count its track numbers end at.
    std::unique_ptr<class FragmentPlan> plan_;
    // What the recording has done so far, kept beside its project.
    std::unique_ptr<class RecordedDigest> digest_;
    int trackCount_ = 0;
    bool active_ = false;
    Ending ending_ = Ending::Finished;
    std::optional<std::int32_t> jumpTo_;  // where the reading goes on once its speech stops
};

}  // namespace zv
