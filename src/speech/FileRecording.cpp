#include "FileRecording.h"

#include "AudioChapters.h"
#include "Mp4Boxes.h"
#include "AudioFileWriter.h"
#include "ParallelRecording.h"
#include "SpeechCall.h"
#include "SpeechText.h"
#include "Subtitles.h"
#include "TimelineCapture.h"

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
                  const std::function<void(SpeechEvent)>& report, ChapterClock* chapters,
                  TimelineCapture* capture)
        : call_(call), writer_(writer), report_(report), chapters_(chapters), capture_(capture) {}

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
        this->samples += std::int64_t(count);  // the member: the argument has its name
        return !cancelled();
    }

    void mark(const WordMark& m) override {
        if (chapters_) chapters_->mark(m.start, m.sample);
        if (capture_) capture_->mark(m);
        reportMark(call_, m, report_, percent_);
    }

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
    std::int64_t samples = 0;  // the engine's audio so far

private:
    static constexpr size_t kWriteBlock = 16384;
    SpeechCall& call_;
    AudioFileWriter& writer_;
    const std::function<void(SpeechEvent)>& report_;
    ChapterClock* chapters_;
    TimelineCapture* capture_;
    int percent_ = 0;
    std::vector<std::int16_t> pending_;
};

}  // namespace

// A chapter whose text is never reached begins at the end of the audio, which the M4B
// encoder and the MP3 chapter writer know better: they clamp to it.
constexpr double kUnknownEnd = 1e12;

FileRecording::FileRecording(const SpeechRequest& request, int engineRate, int workers,
                             std::shared_ptr<RecordingWorkers> shared, const QString& dictionary,
                             std::vector<SynthesisRequest> upcoming)
    : request_(request), dictionary_(dictionary), upcoming_(std::move(upcoming)),
      engineRate_(engineRate) {
    // The call holds the text; the upcoming ones are the workers'.
    request_.text.clear();
    request_.upcoming.clear();
    std::vector<ChapterMark> marks = request_.chapters;
    // An audiobook without chapters still has one, named as the file (a fragment's label,
    // the book).
    const std::optional<AudioTags>& tags = request_.tags;
    if (marks.empty() && tags && request_.format == AudioFormat::M4b)
        marks.push_back({tags->title.isEmpty() ? tags->album : tags->title, 0, 0, 0});
    if (!marks.empty()) chapters_ = std::make_unique<ChapterClock>(std::move(marks), engineRate);
    if (workers > 0)
        parallel_ = std::make_unique<ParallelRecording>(request_.fileName, request_.format,
                                                        request_.quality, engineRate, workers,
                                                        std::move(shared));
    else
        writer_ = std::make_unique<AudioFileWriter>(request_.fileName, request_.format,
                                                    request_.quality, engineRate);
    // The subtitles' names are checked with the audio's, before anything is spoken.
    if (request_.subtitles) addSubtitles();
}

FileRecording::~FileRecording() = default;

void FileRecording::record(SpeechEngine& engine, SpeechCall& call,
                           const std::function<void(SpeechEvent)>& report) {
    report({SpeechEvent::Progress, 0, 0, 0, {}});
    timeline_.reset();
    if (wantTimeline_) capture_ = std::make_unique<TimelineCapture>(call.text(), engineRate_);
    if (parallel_) {
        int percent = 0;
        RecordingHooks hooks{[&](const WordMark& m) {
                                 if (chapters_) chapters_->mark(m.start, m.sample);
                                 if (capture_) capture_->mark(m);
                                 reportMark(call, m, report, percent);
                             },
                             [&] { return call.cancelled(); }, [&] { call.waitWhileHeld(); }};
        // The encoder of a container with chapters measures the end itself.
        if (chapters_) hooks.chapters = [&] { return placeChapters(kUnknownEnd); };
        parallel_->record({call.text(), call.params(), request_.loudness, call.parts()},
                          request_.voice, dictionary_, hooks,
                          upcoming_);
        if (call.cancelled()) return;
        if (chapters_) placeChapters(kUnknownEnd);  // for the MP3 frames
        finishTimeline(parallel_->samples());
        tag();
        return;
    }
    RecordingSink sink(call, *writer_, report, chapters_.get(), capture_.get());
    synthesizeSegments(engine, call.text(), call.parts(), engineRate_, sink);
    if (sink.error) std::rethrow_exception(sink.error);
    if (call.cancelled()) return;
    sink.flush();
    if (chapters_) writer_->setChapters(placeChapters(double(sink.samples) / engineRate_));
    finishTimeline(sink.samples);
    writer_->complete();
    tag();
}

void FileRecording::captureTimeline() { wantTimeline_ = true; }

void FileRecording::addSubtitles() {
    captureTimeline();
    subtitles_ = std::make_unique<SubtitleFiles>(request_.fileName);
}

void FileRecording::finishTimeline(std::int64_t samples) {
    if (!capture_) return;
    timeline_ = capture_->finish(samples);
    capture_.reset();
    // Written here, on the recording's thread, and only renamed into place by commit().
    if (subtitles_) subtitles_->write(*timeline_, request_.tags.value_or(AudioTags{}));
}

std::vector<ChapterMark> FileRecording::placeChapters(double endSeconds) {
    std::vector<ChapterMark> placed = chapters_->placed(endSeconds);
    if (request_.tags) request_.tags->chapters = placed;
    return placed;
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

void FileRecording::tag() {
    const std::optional<AudioTags>& tags = request_.tags;
    const AudioFormat format = request_.format;
    if (!tags || !formatHasTags(format)) return;
    const QString& fileName = request_.fileName;
    const auto write = [&](const QString& openPath) {
        writeTags(openPath, format, *tags, fileName);
        if (format == AudioFormat::Mp3 && !tags->chapters.empty())
            writeMp3Chapters(openPath, tags->chapters,
                             audioFileSeconds(openPath, format, request_.quality), fileName);
        // The muxer wrote both chapter tables; each must hold every chapter.
        if (format == AudioFormat::M4b)
            mp4::checkChapterTables(
                openPath, chaptersForFile(tags->chapters, mp4::playingSeconds(openPath)),
                fileName);
    };
    if (parallel_)
        parallel_->amend(write);
    else
        writer_->amend(write);
}

void FileRecording::commit() {
    if (parallel_)
        parallel_->commit();
    else
        writer_->commit();
    // After the audio: subtitles are never in place without the file they time.
    if (subtitles_) subtitles_->commit();
}

}  // namespace zv
