#pragma once
// Recording a text into an audio file: the one path from a call's text, a file name, a
// format and a quality to a finished file, reporting word, sentence and progress events
// on the way.
//
// The file is checked and opened first, on the caller's thread, so that a bad name fails
// before anything starts. record() then synthesises on the engine thread; synthesis and
// encoding overlap on threads of their own, so a file is written at the speed of the
// slower of the two; with several workers, pieces of the text are synthesised side by side
// in processes of their own. commit() puts the finished file in place; without it no file
// is left.
#include "AudioFormats.h"
#include "AudioTags.h"
#include "SpeechEvents.h"
#include "SpeechRequest.h"
#include "SynthesisRequest.h"
#include "WordTimeline.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv {

class AudioFileWriter;
class ChapterClock;
class ParallelRecording;
class RecordingWorkers;
class SpeechCall;
class SpeechEngine;
class SubtitleFiles;
class TimelineCapture;

class FileRecording {
public:
    // Records the request into its file, in its format and quality, with its tags and
    // chapters. Throws zv::Error naming the file and the reason.
    // engineRate: the voice's sample rate. workers > 0: record with that many synthesis
    // processes of `shared`, speaking with the request's voice and the stress dictionary
    // `dictionary`; upcoming: what the recordings after this one will speak (the request's
    // own upcoming, with this voice, format and quality), which idle workers may begin on.
    FileRecording(const SpeechRequest& request, int engineRate, int workers = 0,
                  std::shared_ptr<RecordingWorkers> shared = {}, const QString& dictionary = {},
                  std::vector<SynthesisRequest> upcoming = {});
    ~FileRecording();

    // On the engine thread, with the voice and parameters already set: synthesises the
    // call's text into the file with the parameters the call began with and completes it under its temporary name. Holds while the
    // call is held; returns early, leaving the file incomplete, when the call is cancelled.
    // Word and sentence events and progress (0 to 99; 100 is the caller's to report once
    // the file is in place) go to report. Throws zv::Error.
    void record(SpeechEngine& engine, SpeechCall& call,
                const std::function<void(SpeechEvent)>& report);

    // From the caller's thread, with the call cancelled: the encoding stops and a
    // synthesis waiting for the encoder goes on to its end.
    void cancel();

    // From the caller's thread, with the call held: on return nothing more is written to
    // the file until hold(false).
    void hold(bool on);

    // Replaces the target with the completed file, and puts its subtitles (when the request
    // asks for them) beside it. Throws zv::Error.
    void commit();

    // Before record(): takes down when each word of the text is heard in the file (the
    // subtitles do it anyway).
    void captureTimeline();
    // Once record() has completed the file: its word timeline; null when none was taken down.
    const WordTimeline* timeline() const { return timeline_ ? &*timeline_ : nullptr; }

private:
    // Writes the tags into the completed file, on the recording's thread: rewriting a long
    // file to put its tags first takes a while, which the window's thread must not wait.
    void tag();
    // The chapters in time, kept in the tags too (the MP3 chapter frames take them there).
    std::vector<ChapterMark> placeChapters(double endSeconds);
    // The timeline taken down, once the file's audio is `samples` long, and its subtitles.
    void finishTimeline(std::int64_t samples);

    // Makes the subtitle files' temporary files, beside the audio's. Throws zv::Error.
    void addSubtitles();

    std::unique_ptr<AudioFileWriter> writer_;
    // Its tags take the chapters once they are placed.
    SpeechRequest request_;
    std::unique_ptr<ParallelRecording> parallel_;
    QString dictionary_;
    std::vector<SynthesisRequest> upcoming_;
    int engineRate_ = 0;
    // The tags' chapters being placed in time as the words are spoken; null without any.
    std::unique_ptr<ChapterClock> chapters_;
    bool wantTimeline_ = false;
    std::unique_ptr<TimelineCapture> capture_;  // while the words' times are taken down
    std::optional<WordTimeline> timeline_;
    std::unique_ptr<SubtitleFiles> subtitles_;
};

}  // namespace zv
