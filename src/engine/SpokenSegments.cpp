/*
 * Speaks a text as a row of parts joined into one stream of audio and marks. dialogueParts turns
 * roles into parts, partsWithin cuts them to a piece of the text, and synthesizeSegments speaks
 * them in order. It keeps a running sample position, moved on by each pause and each part's
 * output, and hands it to a PartSink, which shifts the engine's marks by it. When rates differ,
 * the PartSink holds audio and marks until flushResampled, which must run before made() is read.
 */
#include "SpokenSegments.h"

#include "DialogueRoles.h"
#include "Error.h"
#include "MessageTranslation.h"
#include "SpeechText.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zv {

namespace {

// One part's marks and audio into the whole text's stream.
class PartSink : public SynthesisSink {
public:
    // latest: the call's values as the sink last gave them, when this part follows them.
    PartSink(SynthesisSink& out, int start, std::int64_t first, bool resample,
             EngineParams* latest)
        : out_(out), start_(start), first_(first), resample_(resample), latest_(latest) {}

    // Audio at the stream's rate passes straight through and is counted; at another rate it is
    // held, because the conversion runs once over the whole part.
    bool audio(const std::int16_t* samples, std::size_t count) override {
        if (!resample_) {
            made_ += std::int64_t(count);
            return out_.audio(samples, count);
        }
        if (samples) held_.insert(held_.end(), samples, samples + count);
        else held_.resize(held_.size() + count, 0);
        // Nothing reaches the sink while audio is held, so cancellation is asked for here to let
        // the engine stop early.
        return !out_.cancelled();
    }
    void mark(const WordMark& m) override {
        WordMark shifted = m;
        shifted.start += start_;
        // A held mark keeps its sample at the engine's rate, counted from the part's start; first_
        // is added only after scaling.
        if (resample_) marks_.push_back(shifted);
        else {
            shifted.sample += first_;
            out_.mark(shifted);
        }
    }
    bool cancelled() const override { return out_.cancelled(); }
    bool changedParams(EngineParams& params) override {
        if (!latest_) return false;  // a role's part keeps its values
        // Written into the caller's latest, so that later plain parts start with the new values
        // too.
        if (!out_.changedParams(*latest_)) return false;
        params = *latest_;
        return true;
    }

    std::int64_t made() const { return made_; }

    // A voice of another rate: its audio converted to the stream's, and its marks placed
    // in the converted audio.
    bool flushResampled(int from, int to) {
        if (!resample_) return true;
        const double ratio = double(to) / from;
        std::vector<float> converted(std::size_t(std::ceil(double(held_.size()) * ratio)) + 16);
        std::size_t made = 0;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_error_t err = soxr_oneshot(from, to, 1, held_.data(), held_.size(), nullptr,
                                              converted.data(), converted.size(), &made, &io, &q,
                                              nullptr);
        if (err)
            throw Error(
                Messages::tr("Ошибка преобразования частоты (%1)").arg(QString::fromUtf8(err)));
        std::vector<std::int16_t> out(made);
        // The floats span -1 to 1. Filtering can overshoot that, and 1.0 itself would give 32768,
        // one above the 16-bit range, hence the clamp.
        for (std::size_t i = 0; i < made; ++i)
            out[i] = std::int16_t(std::clamp(std::nearbyint(converted[i] * 32768.0f), -32768.0f, 32767.0f));
        for (WordMark m : marks_) {
            // From 24000 to 48000 with first_ 1000, a mark at sample 1200 lands at 1000 + 2400 =
            // 3400.
            m.sample = first_ + std::int64_t(std::llround(double(m.sample) * ratio));
            out_.mark(m);
        }
        made_ = std::int64_t(made);
        return made == 0 || out_.audio(out.data(), made);
    }

private:
    SynthesisSink& out_;
    int start_;
    std::int64_t first_;
    bool resample_;
    EngineParams* latest_;
    std::int64_t made_ = 0;
    std::vector<std::int16_t> held_;
    std::vector<WordMark> marks_;
};

bool silence(SpeechEngine& engine, SynthesisSink& sink, std::int64_t count) {
    if (count <= 0) return true;
    // Null samples stand for silence of that length, so no buffer of zeros is needed here.
    if (!engine.producesAudio()) return sink.audio(nullptr, std::size_t(count));
    const std::vector<std::int16_t> zeros(std::size_t(count), 0);
    return sink.audio(zeros.data(), zeros.size());
}

}  // namespace

std::int64_t pauseSamples(int ms, int rate) {
    // Multiplied in 64 bits before the division, which drops the fraction: 250 ms at 22050 Hz
    // gives 5512 samples.
    return ms <= 0 ? 0 : std::int64_t(ms) * rate / 1000;
}

std::vector<SpokenSegment> dialogueParts(std::string_view text, const DialoguePlan& plan,
                                         const RoleVoice& plain) {
    std::vector<SpokenSegment> parts;
    for (const DialogueSegment& d : dialogueSegments(text)) {
        const RoleVoice& r = d.role == DialogueRole::Speech   ? plan.speech
                             : d.role == DialogueRole::Remark ? plan.remark
                                                              : plan.author;
        // Extending the last part keeps a role change that cannot be heard from adding a pause.
        if (!parts.empty() && parts.back().voice == r.voice && parts.back().params == r.params) {
            parts.back().length += d.length;
            continue;
        }
        parts.push_back({d.start, d.length, r.voice, r.params, parts.empty() ? 0 : plan.pauseMs});
    }
    if (parts.size() == 1 && parts[0].voice == plain.voice && parts[0].params == plain.params)
        parts.clear();
    return parts;
}

std::vector<SpokenSegment> partsWithin(const std::vector<SpokenSegment>& parts, int start,
                                       int length) {
    std::vector<SpokenSegment> out;
    const int end = start + length;
    for (const SpokenSegment& p : parts) {
        // Part 10..30 cut to the piece 15..25 becomes start 0, length 10, without its pause. An
        // empty part lying exactly on a border belongs to the piece before it only, so its silence
        // is not spoken twice.
        const int from = std::max(p.start, start), to = std::min(p.start + p.length, end);
        // An empty part (the pause that ends the text) goes with the piece it ends.
        const bool endsHere = p.length == 0 && p.start > start && p.start <= end;
        if (from >= to && !endsHere) continue;
        SpokenSegment cut = p;
        cut.start = from - start;
        cut.length = to - from;
        if (from != p.start) cut.pauseMs = 0;
        out.push_back(cut);
    }
    return out;
}

void synthesizeSegments(SpeechEngine& engine, std::string_view text,
                        const std::vector<SpokenSegment>& segments, int rate, SynthesisSink& sink,
                        const EngineParams* plainParams) {
    if (segments.empty()) {
        engine.synthesize(engineText(text), sink);
        return;
    }
    std::int64_t position = 0;
    int voice = -1;
    EngineParams params;
    std::optional<EngineParams> latest;
    if (plainParams) latest = *plainParams;
    for (SpokenSegment s : segments) {
        // Compared with the call's original values, not with latest: that is how a plain part is
        // still recognised after the values have changed.
        const bool plain = plainParams && s.params == *plainParams;
        if (plain) s.params = *latest;
        if (sink.cancelled()) return;
        const std::int64_t pause = pauseSamples(s.pauseMs, rate);
        if (!silence(engine, sink, pause)) return;
        position += pause;
        // Clamped to the text's size because substr throws when the start lies beyond the end.
        const std::size_t from = std::min(std::size_t(std::max(s.start, 0)), text.size());
        const std::string_view piece = text.substr(from, std::size_t(std::max(s.length, 0)));
        // Skipped only after the pause was sent, so an empty part still gives its silence.
        if (piece.empty()) continue;
        if (s.voice != voice) {
            engine.setVoice(s.voice);
            voice = s.voice;
            engine.setParams(s.params);
            params = s.params;
        } else if (!(s.params == params)) {
            engine.setParams(s.params);
            params = s.params;
        }
        const int partRate = engine.sampleRateOf(s.voice);
        PartSink part(sink, s.start, position, partRate != rate && engine.producesAudio(),
                      plain ? &*latest : nullptr);
        engine.synthesize(engineText(piece), part);
        if (!part.flushResampled(partRate, rate)) return;
        position += part.made();
        // Keeps the comparison above true for the next part: the sink may have changed the values
        // while this one was spoken.
        if (plain) params = *latest;  // what the engine now has
    }
}

}  // namespace zv
