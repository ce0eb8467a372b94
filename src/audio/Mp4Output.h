#pragma once
// An MP4 (ipod flavour: M4B) muxer that writes into an AudioFileSink: the chapters as both
// a QuickTime chapter track and a Nero chpl atom (the muxer writes both from its chapter
// list), the index at the front. Moving the index to the front reads the file back, so the
// muxer is given a reading context over the same sink. Used by the AAC encoders (the
// single pass and the pieces').
#include "AudioTags.h"

#include <QString>
#include <vector>

#include "Ffmpeg.h"

namespace zv {

class AudioFileSink;

namespace mp4 {

QString avText(int rc);

class Output {
public:
    // The chapters are given at the end: the muxer writes its chapter track in the trailer
    // when the list was empty at the header (given then, the track's samples would be
    // written with the header's times and untitled placeholders would give it none).
    explicit Output(AudioFileSink& sink);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    AVFormatContext* context() { return format_; }
    AVStream* addStream();
    void writeHeader();
    // Sets the chapter list (seconds, as chaptersForFile makes it), then writes the index
    // and moves it to the front. An empty list writes no chapters.
    void finish(const std::vector<ChapterMark>& chapters, double totalSeconds);
    // Throws zv::Error for a failed libav call: the sink's own error first, else `what`.
    void check(int rc, const QString& what);

private:
    void setChapters(const std::vector<ChapterMark>& chapters);

    AudioFileSink& sink_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
};

}  // namespace mp4
}  // namespace zv
