#include "FileRecording.h"

#include "AudioFileWriter.h"
#include "ParallelRecording.h"
#include "SpeechCall.h"
#include "SpeechText.h"

#include <exception>
#include <vector>

namespace zv {

namespace {

// A word or sentence of the text, and the progress it makes.
void reportMark(const SpeechCall& call, const WordMark& m,
                const std::function<void(SpeechEvent)>& report, int& percent) {
    SpeechEvent e;
    if (!markEvent(call.text(), m, e)) return;
    report(std::move(e));
    const int now = int(std::int64_t(m.start) * 100 / call.chars());
    if (now > percent) {
        percent = now;
        report({SpeechEvent::Progress, now, 0, 0, {}});
    }
}

// What the engine sees of a recording.
class RecordingSink : public SynthesisSink {
public:
    RecordingSink(SpeechCall& call, AudioFileWriter& writer,
                  const std::function<void(SpeechEvent)>& report)
        : call_(call), writer_(writer), report_(report) {}

    bool audio(const std::int16_t* samples, std::size_t count) override {
        if (!call_.waitWhileHeld()) return false;
        // The writer's queue takes larger blocks than espeak's 20 ms ones.
        if (samples)
            pending_.insert(pending_.end(), samples, samples + count);
        else
            pending_.resize(pending_.size() + count, 0);
        if (pending_.size() >= kWriteBlock) {
            // A writer error must not cross the engine's C code: it is kept, the synthesis
            // ends, and record() raises it.
            try {
                flush();
            } catch (...) {
                error = std::current_exception();
                return false;
            }
        }
        call_.advance(std::int64_t(count));
        return !cancelled();
    }

    void mark(const WordMark& m) override { reportMark(call_, m, report_, percent_); }

    bool cancelled() const override { return error || call_.cancelled(); }
    // A file is spoken with the values its call began with: a change made meanwhile takes
    // effect from the next call, so that where it applies does not depend on timing.
    bool changedParams(EngineParams&) override { return false; }

    // Hands what is held back to the writer. Throws the writer's error.
    void flush() {
        if (pending_.empty()) return;
        writer_.write(pending_.data(), pending_.size());
        pending_.clear();
    }

    std::exception_ptr error;

private:
    static constexpr size_t kWriteBlock = 16384;
    SpeechCall& call_;
    AudioFileWriter& writer_;
    const std::function<void(SpeechEvent)>& report_;
    int percent_ = 0;
    std::vector<std::int16_t> pending_;
};

}  // namespace

FileRecording::FileRecording(const QString& fileName, AudioFormat format, int quality,
                             int engineRate, std::optional<AudioTags> tags, int workers, int voice,
                             const QString& dictionary, std::vector<std::string> upcoming)
    : fileName_(fileName), format_(format), tags_(std::move(tags)), voice_(voice),
      dictionary_(dictionary), upcoming_(std::move(upcoming)) {
    if (workers > 0)
        parallel_ =
            std::make_unique<ParallelRecording>(fileName, format, quality, engineRate, workers);
    else
        writer_ = std::make_unique<AudioFileWriter>(fileName, format, quality, engineRate);
}

FileRecording::~FileRecording() = default;

void FileRecording::record(SpeechEngine& engine, SpeechCall& call,
                           const std::function<void(SpeechEvent)>& report) {
    report({SpeechEvent::Progress, 0, 0, 0, {}});
    if (parallel_) {
        int percent = 0;
        parallel_->record(call.text(), voice_, dictionary_, call.params(),
                          {[&](const WordMark& m) { reportMark(call, m, report, percent); },
                           [&] { return call.cancelled(); }, [&] { call.waitWhileHeld(); }},
                          upcoming_);
        return;
    }
    RecordingSink sink(call, *writer_, report);
    engine.synthesize(engineText(call.text()), sink);
    if (sink.error) std::rethrow_exception(sink.error);
    if (call.cancelled()) return;
    sink.flush();
    writer_->complete();
}

void FileRecording::cancel() {
    if (parallel_)
        parallel_->cancel();
    else
        writer_->cancel();
}

void FileRecording::hold(bool on) {
    if (parallel_)
        parallel_->hold(on);
    else
        writer_->hold(on);
}

void FileRecording::commit() {
    std::function<void(const QString&)> tag;
    if (tags_ && formatHasTags(format_))
        tag = [this](const QString& openPath) { writeTags(openPath, format_, *tags_, fileName_); };
    if (parallel_)
        parallel_->commit(tag);
    else
        writer_->commit(tag);
}

}  // namespace zv
