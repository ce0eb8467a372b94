#pragma once
// The worker processes of a parallel recording and the pieces they make.
#include "AacJoin.h"
#include "AudioFormats.h"
#include "Lexicon.h"
#include "ParallelRecording.h"
#include "SpeechEngine.h"
#include "StreamJoin.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv {

class SynthesisProcess;

namespace pipeline {

// Below this a text alone is not cut: it is one piece.
inline constexpr std::size_t kMinimumText = 2000;
inline constexpr std::size_t kMinimumPiece = 600;
// Each piece held waiting for its turn costs memory (its encoded audio); every join is a
// place where the joined file may differ slightly from a single pass.
inline constexpr std::size_t kMaximumPiece = 1500;
// Audio held for pieces that wait for their turn to be written; beyond it the workers of
// later pieces are held back until the file has caught up.
inline constexpr std::size_t kBufferBudget = std::size_t(64) << 20;
// A request sent while the worker still speaks waits in the socket: far below its buffer.
inline constexpr std::size_t kAheadRequestLimit = std::size_t(32) << 10;

// The processor time of the calling thread, in seconds.
double threadCpuSeconds();

struct Piece {
    std::size_t start = 0;  // in its recording's text
    std::size_t length = 0;
    EngineParams params;  // as it was synthesised
    std::vector<WordMark> marks;
    std::size_t marksPosted = 0;
    std::deque<std::vector<std::int16_t>> pcm;  // single-encoder formats: audio not yet written
    mp3::EncodedPiece encoded;                  // MP3: the piece's frames, once done
    aac::EncodedPiece aacEncoded;               // M4B: the piece's packets, once done
    std::size_t held = 0;                       // bytes of audio this piece holds
    std::int64_t samples = 0;                   // of the worker's audio, at its rate
    bool done = false;
};

// One text to record: a run of the pipeline's pieces.
struct Job {
    std::string text;
    std::size_t first = 0;  // the number of its first piece
    std::size_t count = 0;
    bool recording = false;  // a call is recording it
    bool failed = false;     // a piece could not be made before its call began
};

// What a pipeline is made for: a recording takes a kept one only when all of this is the
// same, the number of workers aside (a kept pipeline keeps its own).
struct Setup {
    QString program;
    AudioFormat format = AudioFormat::Wav;
    int quality = 0;
    int inputRate = 0;
    int workers = 0;
    int voice = 0;
    QString dictionary;
    // A pipeline with fewer workers than asked for would make the recording slower.
    bool serves(const Setup& o) const {
        return program == o.program && format == o.format && quality == o.quality &&
               inputRate == o.inputRate && voice == o.voice && dictionary == o.dictionary &&
               workers >= o.workers;
    }
};

// The worker processes and their threads, with the pieces they make: those of the
// recording in progress and, while it ends, those of the next one (the next fragment of a
// book), so that the processors do not wait while a fragment is finished and the next one
// begins. It outlives a recording that announced the next, or for a while to serve one.
class Pipeline {
public:
    Pipeline(const Setup& s, const EngineParams& initial);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    const Setup setup;
    const QualityInfo quality;
    const bool mp3;
    const bool aac;  // M4B: like MP3, encoded on the workers' threads and joined

    // Cuts the text into pieces for the workers, after those already there. series: other
    // texts follow it (the fragments of a book).
    Job& add(const std::string& text, bool series);
    // The texts of the recordings after the one in progress, in order: those not yet queued
    // are cut and queued as a series.
    void queue(const std::vector<std::string>& texts);

    // The job kept for the text, when it is the first one held and was begun with these
    // parameters; marked as recorded from now on, with `prepared` its pieces already begun.
    // Else none.
    Job* adopt(const std::string& text, const EngineParams& now, int& prepared);

    // Starts the workers; throws zv::Error when a process cannot be started.
    void start();
    bool started() const { return !threads.empty(); }
    // Every worker still runs (one may have been ended while the pipeline was kept).
    bool allAlive() const;
    // With nothing to do and nothing gone wrong, it takes a new text, whatever the parameters.
    bool idle(const EngineParams& now);
    int workerCount() const { return int(processes.size()); }

    // Ends the workers and their threads; safe to call more than once.
    void stop();

    void hold(bool on);
    void wake() { changed.notify_all(); }

    // The calling thread: writes the job's pieces in order and reports their words.
    void join(Job& job, const RecordingHooks& hooks,
              const std::function<void(const std::vector<std::int16_t>&)>& writePcm,
              const std::function<void(mp3::EncodedPiece&, bool last)>& writeMp3,
              const std::function<void(aac::EncodedPiece&, bool last)>& writeAac);

    // Word marks held for pieces: the most at once, and all made so far.
    std::size_t marksHeldPeak();
    std::size_t marksMade();

    double encodingCpu = 0;  // of the threads that have ended
    long workerPeakKb = 0;
    long workersPeakTotalKb = 0;
    long workersPrivateKb = 0;

private:
    Piece& at(std::size_t k) { return pieces[k - base]; }
    Job& addLocked(const std::string& text, bool series);
    // The job a piece belongs to: the one being written or one queued after it.
    Job& jobOf(std::size_t k);
    void fail(const QString& message);
    bool isStopping();
    // One worker process and the thread that feeds it pieces and encodes what it says.
    void slot(SynthesisProcess& process);
    // Sends the worker piece k's text, unless the request is over `limit` bytes (false).
    bool ask(SynthesisProcess& process, std::size_t k, LexiconFile& dictionary,
             std::size_t limit = SIZE_MAX);
    // Takes in what the worker says for piece k, asked for before, up to its end.
    void receive(SynthesisProcess& process, std::size_t k);

    std::vector<std::unique_ptr<SynthesisProcess>> processes;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> pieces;  // from piece number `base` on
    std::size_t base = 0;
    std::deque<Job> jobs;  // the job being written (or to be) first
    std::size_t next = 0;  // the piece a free worker takes next
    std::size_t head = 0;  // the piece being written into the file
    std::size_t held = 0;
    std::size_t marksHeld = 0, marksPeak = 0, marksTotal = 0;
    bool stopping = false;
    bool paused = false;
    QString error;
    EngineParams params;  // for the pieces begun from now on
};

}  // namespace pipeline
}  // namespace zv
