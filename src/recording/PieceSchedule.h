#pragma once
// The schedule of a parallel recording: its texts cut into pieces, which piece a free worker
// takes next and how far ahead of the file, and what each piece holds until the joining
// thread has written it. Every field below is under the one lock of the schedule.
//
// Pieces and jobs are kept in deques that change only at their ends: a piece or job is
// added at the back, and taken from the front once its whole job is written. A reference
// to an element of a deque stays valid while others are added or taken at its ends, so a
// worker's thread and the joining thread look a piece and its job up under the lock and
// then keep using them across unlocks: the fields they then touch without the lock are
// written by one thread alone (the piece's text by none, its encoded audio by the worker
// until it is done, then by the joining thread), and a piece goes only after the joining
// thread has written it, which is after its worker is done with it.
#include "AacJoin.h"
#include "SpeechEngine.h"
#include "StreamJoin.h"
#include "SynthesisRequest.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace zv::pipeline {

// Below this a text alone is not cut: it is one piece.
inline constexpr std::size_t kMinimumText = 2000;
inline constexpr std::size_t kMinimumPiece = 600;
// Each piece held waiting for its turn costs memory (its encoded audio); every join is a
// place where the joined file may differ slightly from a single pass.
inline constexpr std::size_t kMaximumPiece = 1500;
// The workers a text alone is cut for, however many record it: enough for most machines.
inline constexpr std::size_t kCutWorkers = 16;
// Audio held for pieces that wait for their turn to be written; beyond it the workers of
// later pieces are held back until the file has caught up.
inline constexpr std::size_t kBufferBudget = std::size_t(64) << 20;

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

// One text to record: a run of the schedule's pieces.
struct Job {
    SynthesisRequest request;  // its pieces are spoken from it
    std::size_t first = 0;  // the number of its first piece
    std::size_t count = 0;
    bool recording = false;  // a call is recording it
    bool failed = false;     // a piece could not be made before its call began
};

class PieceSchedule {
public:
    explicit PieceSchedule(int workers);

    // Pieces may be begun this far ahead of the one being written: every worker holds the
    // piece it speaks and the one asked for ahead (2 x workers), and as many again, so that
    // one slow piece at the head does not leave the other processors idle (the timeline
    // showed them waiting with twice as many and two to spare). The budget of held audio
    // still bounds the memory.
    std::size_t lookAhead() const { return 4 * std::size_t(workers_) + 2; }

    // Cuts the request's text into pieces, after those already there. series: other texts
    // follow it (the fragments of a book).
    Job& add(const SynthesisRequest& request, bool series);
    // The requests of the recordings after the one in progress, in order: those not yet
    // queued are cut and queued as a series.
    void queue(const std::vector<SynthesisRequest>& requests);
    // The job kept for the request, when it is the first one held and was begun with the
    // same text and parameters; marked as recorded from now on, with `prepared` its pieces
    // already begun. Else none.
    Job* adopt(const SynthesisRequest& request, int& prepared);
    // Nothing to do and nothing gone wrong: it takes a new request, whatever its parameters.
    bool idle();
    std::size_t pieceCount();

    void stop();
    void hold(bool on);
    void wake() { changed_.notify_all(); }
    // Ends the recording with this error (the first one told), unless it is stopping.
    void fail(const QString& message);
    // Stopping, or an error ended it.
    bool over();

    // The worker's side. take: the next piece, with its job's parameters, when one may be
    // begun; waits for one when `wait`. Without `wait` it is a piece asked for ahead, behind
    // the one the worker speaks: none once no more pieces are left than there are workers,
    // so that the last ones go to workers that are free instead of waiting behind others.
    std::optional<std::size_t> take(bool wait);
    // Piece k and its job, to be used across unlocks (see above).
    Piece& piece(std::size_t k);
    const Job& jobOf(std::size_t k);
    // Hands over what the worker said for piece k: the marks, and the audio, as samples to
    // write (single-encoder formats) or as `grown` more bytes of its encoded audio. Waits
    // while the recording is held, and then while the audio held is over the budget and
    // the piece is not the one being written.
    void handOver(std::size_t k, std::vector<WordMark>& marks, const std::int16_t* pcm,
                  std::size_t count, std::size_t grown);
    // Piece k is whole: its last marks, and its encoded audio is in place.
    void finish(std::size_t k, std::vector<WordMark>& marks);
    // The worker could not make these pieces. True when one belongs to the recording in
    // progress (its error ends the recording); otherwise only an early start is lost, and
    // the jobs are marked failed so that their recordings begin with workers anew.
    bool abandon(const std::deque<std::size_t>& pieces);

    // The joining thread's side. collect: waits (50 ms at most) for piece k to have new
    // marks or audio or to be done, and takes them; `done` tells it is. Throws zv::Error
    // when the recording failed.
    void collect(std::size_t k, std::vector<WordMark>& marks,
                 std::deque<std::vector<std::int16_t>>& pcm, bool& done);
    // Piece k is written into the file: it lets go of its audio and marks. Gives its
    // length in samples.
    std::int64_t written(std::size_t k);
    // The job is written: its pieces go, and it does.
    void jobWritten(const Job& job);

    // Word marks held for pieces: the most at once, and all made so far.
    std::size_t marksHeldPeak();
    std::size_t marksMade();

private:
    Piece& at(std::size_t k) { return pieces_[k - base_]; }
    Job& addLocked(const SynthesisRequest& request, bool series);
    // The job a piece belongs to: the one being written or one queued after it.
    Job& jobOfLocked(std::size_t k);
    bool overLocked() const { return stopping_ || !error_.isEmpty(); }
    void handOverMarks(Piece& p, std::vector<WordMark>& marks);

    const int workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_;  // from piece number `base_` on
    std::size_t base_ = 0;
    std::deque<Job> jobs_;  // the job being written (or to be) first
    std::size_t next_ = 0;  // the piece a free worker takes next
    std::size_t head_ = 0;  // the piece being written into the file
    std::size_t held_ = 0;  // bytes of audio the pieces hold
    std::size_t marksHeld_ = 0, marksPeak_ = 0, marksTotal_ = 0;
    bool stopping_ = false;
    bool paused_ = false;
    QString error_;
};

}  // namespace zv::pipeline
