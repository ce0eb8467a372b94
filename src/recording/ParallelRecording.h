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
#include "SynthesisRequest.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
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

namespace pipeline {
class WorkerPool;
}  // namespace pipeline

// What the recordings of one speech component share: how many worker processes they use,
// the workers kept from one recording for the next (a book recorded in fragments would
// otherwise wait at every fragment for its engines to load), and where the time of the
// last recording went. Ends the workers it keeps when it goes.
class RecordingWorkers {
public:
    // idleTime: how long the workers of a recording that ended well are kept for the next
    // one; 0 ends them at once (and no recording goes on with the next fragment's text
    // after its own).
    explicit RecordingWorkers(std::chrono::milliseconds idleTime = std::chrono::seconds(20));
    ~RecordingWorkers();
    RecordingWorkers(const RecordingWorkers&) = delete;
    RecordingWorkers& operator=(const RecordingWorkers&) = delete;

    // How many worker processes recordings use: 0 restores the default, all processors this
    // program may run on but one.
    void setCount(int count);
    // The number of worker processes a recording of this text in this format and quality
    // uses; 0: record in this process (no worker program to run).
    int countFor(std::size_t textBytes, AudioFormat format, int quality) const;
    // As the constructor's idleTime; 0 also ends those kept now.
    void setIdleTime(std::chrono::milliseconds time);

    RecordingCosts lastCosts() const;

private:
    friend class ParallelRecording;
    std::atomic<int> count_{0};
    mutable std::mutex costsMutex_;
    RecordingCosts costs_;
    std::unique_ptr<pipeline::WorkerPool> pool_;
};

// The processors this program may run on.
int availableProcessors();

class ParallelRecording {
public:
    // Checks the name, folder, format and quality and creates the temporary file. Throws
    // zv::Error naming the file, as the single-pass writer does. The recording uses
    // `workers` processes and keeps them, and its costs, in `shared`.
    ParallelRecording(const QString& finalPath, AudioFormat format, int quality, int inputRate,
                      int workers, std::shared_ptr<RecordingWorkers> shared);
    // Without commit(): ends the workers and removes the temporary file.
    ~ParallelRecording();

    ParallelRecording(const ParallelRecording&) = delete;
    ParallelRecording& operator=(const ParallelRecording&) = delete;

    // Records the request's text and completes the file under its temporary name, or
    // returns early when cancelled; the whole file is spoken with the request's parameters.
    // Throws zv::Error when a worker, the encoder or the disk fails.
    // voice: the engine's voice number; dictionary: the stress dictionary the engine
    // applies (empty: none).
    // upcoming: the requests of the recordings after this one, in order (the next fragments
    // of a book), with this voice and dictionary. Workers left without a piece of this text
    // begin on them, and go on with them after this call; a later recording takes what they
    // made when its text, voice, dictionary, format, quality and parameters are the same.
    void record(const SynthesisRequest& request, int voice, const QString& dictionary,
                const RecordingHooks& hooks, const std::vector<SynthesisRequest>& upcoming = {});

    // The length of the audio record() wrote, in samples at the input rate.
    std::int64_t samples() const;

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

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zv
