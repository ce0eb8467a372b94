#include "WorkerSlot.h"

#include "Error.h"
#include "Lexicon.h"
#include "MessageTranslation.h"
#include "PieceSchedule.h"
#include "RecordingTimeline.h"
#include "SampleConverter.h"
#include "SpeechText.h"
#include "WorkerProcess.h"

#include <QList>
#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <time.h>

namespace zv::pipeline {

using timeline::State;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

namespace {

// A piece's audio encoded on the worker's thread (MP3, M4B), into the piece's own encoded
// stream with the samples at its two ends that the join needs.
class PieceEncoding {
public:
    PieceEncoding(const Setup& setup, const QualityInfo& quality, Piece& piece, bool first)
        : converter_(setup.inputRate, quality), mp3_(quality.codec == AudioCodec::Mp3),
          ch_(std::size_t(quality.channels)),
          samples_(mp3_ ? piece.encoded.samples : piece.aacEncoded.samples),
          head_(mp3_ ? piece.encoded.head : piece.aacEncoded.head),
          tail_(mp3_ ? piece.encoded.tail : piece.aacEncoded.tail), piece_(piece) {
        if (mp3_)
            mp3Encoder_.emplace(quality, first);
        else
            aacEncoder_.emplace(quality);
        frameSize_ =
            mp3_ ? std::size_t(mp3Encoder_->frameSize()) : std::size_t(aacEncoder_->frameSize());
        edge_ = (mp3_ ? mp3::Mp3Joiner::edgeFor(int(frameSize_))
                      : aac::AacJoiner::edgeFor(int(frameSize_))) *
                ch_;
        tailKeep_ = edge_ + frameSize_ * ch_;
    }

    void write(const std::int16_t* samples, std::size_t count) {
        converter_.convert(samples, count, converted_);
        if (converted_.empty()) return;
        if (mp3_)
            mp3Encoder_->write(converted_.data(), converted_.size() / ch_);
        else
            aacEncoder_->write(converted_.data(), converted_.size() / ch_);
        samples_ += std::int64_t(converted_.size() / ch_);
        if (head_.size() < edge_)
            head_.insert(head_.end(), converted_.begin(),
                         converted_.begin() +
                             std::ptrdiff_t(std::min(converted_.size(), edge_ - head_.size())));
        tail_.insert(tail_.end(), converted_.begin(), converted_.end());
        if (tail_.size() > 2 * tailKeep_)
            tail_.erase(tail_.begin(), tail_.end() - std::ptrdiff_t(tailKeep_));
    }

    // The encoded bytes added since the last call.
    std::size_t grown() {
        const std::size_t now =
            mp3_ ? mp3Encoder_->bytes().size() : aacEncoder_->packets().bytes.size();
        return now - std::exchange(before_, now);
    }

    // The rest through the encoder, and its stream into the piece, which holds only that
    // while it waits for its turn.
    void finish() {
        write(nullptr, 0);
        if (mp3_) {
            mp3Encoder_->finish();
            piece_.encoded.bytes = std::move(mp3Encoder_->bytes());
            piece_.encoded.bytes.shrink_to_fit();
        } else {
            aacEncoder_->finish();
            aac::Packets& packets = piece_.aacEncoded.packets;
            packets = std::move(aacEncoder_->packets());
            packets.bytes.shrink_to_fit();
        }
    }

private:
    SampleConverter converter_;
    const bool mp3_;
    const std::size_t ch_;
    // The piece's encoded stream: its length, and its samples at the two ends.
    std::int64_t& samples_;
    std::vector<std::int16_t>& head_;
    std::vector<std::int16_t>& tail_;
    Piece& piece_;
    std::optional<mp3::PieceEncoder> mp3Encoder_;
    std::optional<aac::PieceEncoder> aacEncoder_;
    std::size_t frameSize_ = 0, edge_ = 0, tailKeep_ = 0, before_ = 0;
    std::vector<std::int16_t> converted_;
};

class WorkerSlot {
public:
    WorkerSlot(PieceSchedule& schedule, SynthesisProcess& process, const Setup& setup,
               const QualityInfo& quality)
        : schedule_(schedule), process_(process), setup_(setup), quality_(quality),
          apart_(quality.codec == AudioCodec::Mp3 || quality.codec == AudioCodec::Aac) {}

    void serve();

private:
    // Sends the worker piece k's text, unless the request is over `limit` bytes (false).
    bool ask(std::size_t k, std::size_t limit = SIZE_MAX);
    // Takes in what the worker says for piece k, asked for before, up to its end.
    void receive(std::size_t k);

    PieceSchedule& schedule_;
    SynthesisProcess& process_;
    const Setup& setup_;
    const QualityInfo& quality_;
    const bool apart_;        // encoded here, not by the file's one encoder
    LexiconFile dictionary_;  // one for the process, shared by every slot
};

void WorkerSlot::serve() {
    const int rate = process_.waitReady(setup_.voice);
    timeline::enter(State::Idle);
    if (rate != setup_.inputRate)
        throw Error(Messages::tr("Процесс синтеза речи работает с частотой %1 Гц вместо %2 Гц")
                        .arg(rate)
                        .arg(setup_.inputRate));
    // Pieces asked of the worker and not yet received, in order. The next one is asked for
    // while the worker still speaks the one before, so that it begins at once when that one
    // is done, not after the thread has taken in the last of its audio.
    std::deque<std::size_t> asked;
    std::optional<std::size_t> deferred;  // taken, to be asked for after the one before
    for (;;) {
        try {
            if (asked.empty()) {
                timeline::enter(State::Idle);
                const std::optional<std::size_t> k = schedule_.take(true);
                if (!k) break;
                timeline::enter(State::Busy);
                asked.push_back(*k);
                ask(*k);
            }
            // One more, unless its request could fill the socket while the worker speaks
            // (the worker reads it only then): both ends would wait for each other.
            if (asked.size() == 1) {
                if (const std::optional<std::size_t> k = schedule_.take(false)) {
                    if (ask(*k, kAheadRequestLimit))
                        asked.push_back(*k);
                    else
                        deferred = k;
                }
            }
            receive(asked.front());
            asked.pop_front();
            if (deferred) {
                asked.push_back(*std::exchange(deferred, std::nullopt));
                ask(asked.back());
            }
        } catch (...) {
            if (deferred) asked.push_back(*deferred);
            if (schedule_.abandon(asked)) throw;
            break;
        }
    }
}

bool WorkerSlot::ask(std::size_t k, std::size_t limit) {
    // Kept across the schedule's unlocks (see PieceSchedule.h): what is read here never
    // changes once the piece is taken, as this thread did.
    const Piece& piece = schedule_.piece(k);
    const Job& job = schedule_.jobOf(k);
    const bool last = k + 1 == job.first + job.count;
    const std::string utf8 =
        engineText(std::string_view(job.request.text).substr(piece.start, piece.length));
    // The worker gets only the dictionary's entries this piece can use: the whole of a
    // large dictionary held by every worker would be many times the file.
    std::string entries;
    if (!setup_.dictionary.isEmpty()) {
        const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
        entries = dictionary_.current(setup_.dictionary)
                      .entriesFor(std::u32string(ucs4.begin(), ucs4.end()));
    }
    if (entries.size() + utf8.size() > limit) return false;
    // The parameters were set when the piece was taken, by this thread.
    process_.request(setup_.voice, piece.params, !last, entries, utf8,
                     partsWithin(job.request.parts, int(piece.start), int(piece.length)),
                     job.request.loudness);
    return true;
}

void WorkerSlot::receive(std::size_t k) {
    // Kept across the schedule's unlocks (see PieceSchedule.h): the piece stays until it is
    // written, which is after this; its encoded audio is this thread's until it is done.
    Piece& piece = schedule_.piece(k);
    std::optional<PieceEncoding> encoding;
    timeline::enter(State::SetUp);
    if (apart_) encoding.emplace(setup_, quality_, piece, k == schedule_.jobOf(k).first);
    timeline::enter(State::First);
    // Word marks and audio not yet handed to the joining thread: handed over once what
    // the worker has sent is taken in, not message by message (each hand-over takes the
    // schedule's lock, which every thread of the recording shares).
    std::vector<WordMark> marks;
    std::vector<std::int16_t> pcm;  // single-encoder formats
    std::size_t count = 0;          // samples not yet handed over
    const auto handOver = [&] {
        timeline::enter(State::Held);
        if (encoding)
            schedule_.handOver(k, marks, nullptr, count, encoding->grown());
        else
            schedule_.handOver(k, marks, pcm.data(), count, 0);
        pcm.clear();
        count = 0;
    };
    synthesis::Header h;
    std::string body;
    for (;;) {
        if (count > 0 && process_.buffered() == 0) handOver();
        timeline::enter(State::Worker);
        const bool got = process_.next(h, body);
        timeline::enter(State::Busy);
        if (!got) {
            if (schedule_.over()) return;
            throw Error(Messages::tr("Процесс синтеза речи прервал работу (%1)")
                            .arg(process_.exitReason()));
        }
        if (h.type == synthesis::Done) break;
        if (h.type == synthesis::Failure)
            throw Error(QString::fromUtf8(body.data(), int(body.size())));
        if (h.type == synthesis::Mark && body.size() == sizeof(synthesis::MarkBody)) {
            synthesis::MarkBody m;
            std::memcpy(&m, body.data(), sizeof m);
            WordMark mark;
            mark.kind = m.kind == int(WordMark::Sentence) ? WordMark::Sentence : WordMark::Word;
            mark.start = int(piece.start) + m.start;
            mark.length = m.length;
            mark.sample = m.sample;
            // Handed over with the audio that follows.
            marks.push_back(mark);
        } else if (h.type == synthesis::Audio) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(body.data());
            const std::size_t n = body.size() / sizeof(std::int16_t);
            if (encoding)
                encoding->write(samples, n);
            else
                pcm.insert(pcm.end(), samples, samples + n);
            count += n;
        }
    }
    if (count > 0) handOver();
    timeline::enter(State::Busy);
    if (encoding) encoding->finish();
    schedule_.finish(k, marks);
}

}  // namespace

double serveWorker(PieceSchedule& schedule, SynthesisProcess& process, const Setup& setup,
                   const QualityInfo& quality, int index) {
    lowerThreadPriority();
    timeline::enter("slot", index, State::SetUp);
    try {
        WorkerSlot(schedule, process, setup, quality).serve();
    } catch (...) {
        // Nothing leaves the worker's thread: the recording ends with the error.
        schedule.fail(errorMessage(std::current_exception()));
    }
    timeline::enter(State::Gone);
    return threadCpuSeconds();
}

}  // namespace zv::pipeline
