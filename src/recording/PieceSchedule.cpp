#include "PieceSchedule.h"

#include "Error.h"
#include "SentenceCut.h"

#include <algorithm>
#include <chrono>

namespace zv::pipeline {

PieceSchedule::PieceSchedule(int workers) : workers_(workers) {}

Job& PieceSchedule::add(const SynthesisRequest& request, bool series) {
    std::lock_guard lock(mutex_);
    return addLocked(request, series);
}

void PieceSchedule::queue(const std::vector<SynthesisRequest>& texts) {
    std::lock_guard lock(mutex_);
    // Those queued by the recording before come first in the list, unless the book went
    // otherwise; then nothing more is begun that could be of no use.
    const std::size_t queued = jobs_.empty() ? 0 : jobs_.size() - 1;
    if (queued > texts.size()) return;
    for (std::size_t i = 0; i < queued; ++i)
        if (jobs_[i + 1].request.text != texts[i].text) return;
    for (std::size_t i = queued; i < texts.size(); ++i) addLocked(texts[i], true);
}

Job& PieceSchedule::addLocked(const SynthesisRequest& request, bool series) {
    Job job;
    job.request = request;
    const std::string& text = job.request.text;
    job.first = base_ + pieces_.size();
    // A text alone is cut so that every worker has pieces of it till near its end. The
    // texts of a series need no more pieces than they are long, since workers go on with
    // the texts after (each piece costs an engine start and a join). The cut depends on the
    // text alone, not on how many workers there are: a piece's samples depend on its text
    // alone, so the same text then gives the same audio, and each word the same time in it,
    // with any number of workers.
    // A short text alone is one piece, spoken as a single pass would speak it.
    const std::size_t target =
        series ? kMaximumPiece
        : text.size() < kMinimumText
            ? text.size()
            : std::clamp(text.size() / (kCutWorkers * 3), kMinimumPiece, kMaximumPiece);
    std::vector<std::pair<std::size_t, std::size_t>> cut = cutAtSentences(text, target);
    if (!series && target > kMinimumPiece) {
        // The last pieces of a text alone are the smallest: the workers then end close
        // together, instead of all but one waiting for a full piece at the end.
        const std::size_t tail = std::min(text.size() / 3, kCutWorkers * kMinimumPiece);
        // From the piece where the tail begins, cut again.
        std::size_t i = cut.size() - 1;
        while (i > 0 && cut[i].first > text.size() - tail) --i;
        const std::size_t at = cut[i].first;
        cut.resize(i);
        for (const auto& [start, length] : cutAtSentences(text.substr(at), kMinimumPiece))
            cut.emplace_back(at + start, length);
    }
    for (const auto& [start, length] : cut) {
        Piece p;
        p.start = start;
        p.length = length;
        pieces_.push_back(std::move(p));
    }
    job.count = base_ + pieces_.size() - job.first;
    jobs_.push_back(std::move(job));
    changed_.notify_all();
    return jobs_.back();
}

Job* PieceSchedule::adopt(const SynthesisRequest& request, int& prepared) {
    std::lock_guard lock(mutex_);
    if (jobs_.empty() || overLocked()) return nullptr;
    Job& job = jobs_.front();
    // Every piece of a job is spoken with its parameters (take).
    if (job.failed || job.request.text != request.text || !(job.request.params == request.params) ||
        job.request.loudness != request.loudness || job.request.parts != request.parts)
        return nullptr;
    const std::size_t begun = std::min(next_, job.first + job.count);
    prepared = int(begun - job.first);
    job.recording = true;
    return &job;
}

bool PieceSchedule::idle() {
    std::lock_guard lock(mutex_);
    return jobs_.empty() && !overLocked();
}

std::size_t PieceSchedule::pieceCount() {
    std::lock_guard lock(mutex_);
    return pieces_.size();
}

void PieceSchedule::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

void PieceSchedule::hold(bool on) {
    {
        std::lock_guard lock(mutex_);
        paused_ = on;
    }
    changed_.notify_all();
}

void PieceSchedule::fail(const QString& message) {
    {
        std::lock_guard lock(mutex_);
        if (error_.isEmpty() && !stopping_) error_ = message;
    }
    changed_.notify_all();
}

bool PieceSchedule::over() {
    std::lock_guard lock(mutex_);
    return overLocked();
}

std::optional<std::size_t> PieceSchedule::take(bool wait) {
    std::unique_lock lock(mutex_);
    // The next recording's pieces wait while a piece of theirs could not be made.
    const auto canTake = [&] {
        return !paused_ && next_ < base_ + pieces_.size() && next_ < head_ + lookAhead() &&
               !jobOfLocked(next_).failed;
    };
    if (wait) changed_.wait(lock, [&] { return overLocked() || canTake(); });
    if (overLocked() || !canTake()) return std::nullopt;
    if (!wait && base_ + pieces_.size() - next_ <= std::size_t(workers_)) return std::nullopt;
    const std::size_t k = next_++;
    at(k).params = jobOfLocked(k).request.params;
    return k;
}

Piece& PieceSchedule::piece(std::size_t k) {
    std::lock_guard lock(mutex_);
    return at(k);
}

const Job& PieceSchedule::jobOf(std::size_t k) {
    std::lock_guard lock(mutex_);
    return jobOfLocked(k);
}

Job& PieceSchedule::jobOfLocked(std::size_t k) {
    for (Job& j : jobs_)
        if (k < j.first + j.count) return j;
    return jobs_.back();
}

void PieceSchedule::handOverMarks(Piece& p, std::vector<WordMark>& marks) {
    p.marks.insert(p.marks.end(), marks.begin(), marks.end());
    marksTotal_ += marks.size();
    marksHeld_ += marks.size();
    marksPeak_ = std::max(marksPeak_, marksHeld_);
    marks.clear();
}

void PieceSchedule::handOver(std::size_t k, std::vector<WordMark>& marks, const std::int16_t* pcm,
                             std::size_t count, std::size_t grown) {
    std::unique_lock lock(mutex_);
    // A pause holds the workers too.
    changed_.wait(lock, [&] { return !paused_ || overLocked(); });
    Piece& p = at(k);
    if (pcm) {
        p.pcm.emplace_back(pcm, pcm + count);
        grown = count * sizeof(std::int16_t);
    }
    handOverMarks(p, marks);
    p.held += grown;
    p.samples += std::int64_t(count);
    held_ += grown;
    // Only the joining thread waits for a piece's audio, and only for the piece it is at.
    if (k == head_) changed_.notify_all();
    changed_.wait(lock, [&] { return held_ < kBufferBudget || k == head_ || overLocked(); });
}

void PieceSchedule::finish(std::size_t k, std::vector<WordMark>& marks) {
    {
        std::lock_guard lock(mutex_);
        Piece& p = at(k);
        handOverMarks(p, marks);
        p.done = true;
    }
    changed_.notify_all();
}

bool PieceSchedule::abandon(const std::deque<std::size_t>& pieces) {
    std::lock_guard lock(mutex_);
    for (const std::size_t k : pieces)
        if (jobOfLocked(k).recording) return true;
    for (const std::size_t k : pieces) jobOfLocked(k).failed = true;
    return false;
}

void PieceSchedule::collect(std::size_t k, std::vector<WordMark>& marks,
                            std::deque<std::vector<std::int16_t>>& pcm, bool& done) {
    {
        std::unique_lock lock(mutex_);
        Piece& p = at(k);
        // Polled: stopping and pausing are flags of the caller's, not of this lock.
        changed_.wait_for(lock, std::chrono::milliseconds(50), [&] {
            return !error_.isEmpty() || p.done || p.marks.size() > p.marksPosted || !p.pcm.empty();
        });
        if (!error_.isEmpty()) throw Error(error_);
        marks.assign(p.marks.begin() + std::ptrdiff_t(p.marksPosted), p.marks.end());
        p.marksPosted = p.marks.size();
        pcm.swap(p.pcm);
        done = p.done;
        for (const auto& block : pcm) {
            held_ -= block.size() * sizeof(std::int16_t);
            p.held -= block.size() * sizeof(std::int16_t);
        }
    }
    changed_.notify_all();
}

std::int64_t PieceSchedule::written(std::size_t k) {
    std::int64_t samples = 0;
    {
        std::lock_guard lock(mutex_);
        Piece& p = at(k);
        samples = p.samples;
        held_ -= p.held;
        p.held = 0;
        head_ = k + 1;
        // Its words are reported: they go now, not with the whole text.
        marksHeld_ -= p.marks.size();
        std::vector<WordMark>().swap(p.marks);
        p.marksPosted = 0;
    }
    changed_.notify_all();
    return samples;
}

void PieceSchedule::jobWritten(const Job& job) {
    std::lock_guard lock(mutex_);
    const std::size_t end = job.first + job.count;
    while (!pieces_.empty() && base_ < end) {
        marksHeld_ -= pieces_.front().marks.size();
        pieces_.pop_front();
        ++base_;
    }
    jobs_.pop_front();
}

std::size_t PieceSchedule::marksHeldPeak() {
    std::lock_guard lock(mutex_);
    return marksPeak_;
}

std::size_t PieceSchedule::marksMade() {
    std::lock_guard lock(mutex_);
    return marksTotal_;
}

}  // namespace zv::pipeline
