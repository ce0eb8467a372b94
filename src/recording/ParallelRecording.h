#pragma once
// Recording one text into one file with several synthesis processes at once. The text is cut
// at sentence ends into pieces; worker processes synthesise them side by side; the pieces are
// encoded on threads (MP3, M4B) or fed in order to the one encoder of the file (the other
// formats, whose encoding costs little or whose streams cannot be joined), and joined into
// the file a single pass would make. The file is written under a temporary name and renamed into place
// only by commit().
#include "AudioFormats.h"
#include "AudioTags.h"
#include "SentenceCut.h"
#include "SpeechEngine.h"

#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// What the recording reports and asks for while it runs; called from its threads.
struct RecordingHooks {
    std::function<void(const WordMark&)> mark;  // offsets in the whole text, in text order
    std::function<bool()> cancelled;
    std::function<void()> holdWhilePaused;  // returns once not paused (or cancelled)
    // Asked once all the audio is written, before the file is completed: the chapter marks
    // of a format that holds them in its container (M4B). May be empty.
    std::function<std::vector<ChapterMark>()> chapters{};
};

// Where the time of the last recording went, in seconds of processor time.
struct RecordingCosts {
    double encoding = 0;  // the threads that convert and encode pieces
    double joining = 0;   // the thread that joins them and writes the file (bridges included)
    int workers = 0;
    int pieces = 0;
    int prepared = 0;           // pieces the recording before had begun
    long workerPeakKb = 0;      // the largest worker's peak resident memory
    long workersPrivateKb = 0;  // the workers' own memory at the end, all together
    long workersPeakTotalKb = 0;  // the workers' peak resident memory, all together
    std::size_t marksHeldPeak = 0;  // the most word marks held at once for pieces
    std::size_t marks = 0;          // the word marks of the whole text
};

class ParallelRecording {
public:
    // The number of worker processes a recording of this text in this format and quality
    // uses; 0: record in this process (no worker program to run).
    static int workersFor(std::size_t textBytes, AudioFormat format, int quality);

    // Checks the name, folder, format and quality and creates the temporary file. Throws
    // zv::Error naming the file, as the single-pass writer does.
    ParallelRecording(const QString& finalPath, AudioFormat format, int quality, int inputRate,
                      int workers);
    // Without commit(): ends the workers and removes the temporary file.
    ~ParallelRecording();

    ParallelRecording(const ParallelRecording&) = delete;
    ParallelRecording& operator=(const ParallelRecording&) = delete;

    // Records the Windows-1251 text and completes the file under its temporary name, or
    // returns early when cancelled. Throws zv::Error when a worker, the encoder or the disk
    // fails.
    // params: the whole file is spoken with them.
    // dictionary: the stress dictionary the engine applies (empty: none).
    // upcoming: the texts of the recordings after this one, in order (the next fragments
    // of a book). Workers left without a piece of this text begin on them, and go on with
    // them after this call; a later recording takes what they made when its text, voice,
    // dictionary, format, quality and parameters are the same.
    void record(const std::string& text, int voice, const QString& dictionary, EngineParams params,
                const RecordingHooks& hooks, const std::vector<std::string>& upcoming = {});

    // From another thread, the call cancelled: record() stops at once, also when it waits
    // for the encoder.
    void cancel();

    // From another thread, the call held: on return nothing more is written to the file
    // until hold(false).
    void hold(bool on);

    // Replaces the target with the completed file, after beforeRename (if any) has had its
    // say on the temporary one. Throws zv::Error.
    void commit(const std::function<void(const QString& openPath)>& beforeRename = {});
    // Changes the completed file before commit (see AudioFileSink::amend).
    void amend(const std::function<void(const QString& openPath)>& change);

    static RecordingCosts lastCosts();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// How many worker processes recordings use: 0 restores the default, all processors this
// program may run on but one.
void setRecordingWorkers(int count);

// How long the worker processes of a recording that ended well are kept for the next one,
// so that a book recorded in fragments does not wait at every fragment for its engines to
// load; 0 ends them at once, also those kept now (and no recording goes on with the next
// fragment's text after its own). The default is 20 seconds.
void setRecordingWorkersIdleTime(std::chrono::milliseconds time);

}  // namespace zv
