#pragma once
// Chapter marks inside one recorded file: where each chapter's text begins in the audio,
// found from the recording's word marks, and the ID3v2 chapter frames of an MP3 file.
#include "AudioTags.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace zv {

// Turns the text offsets of chapters into the times at which their text is spoken, as the
// recording reports its word marks in text order.
class ChapterClock {
public:
    ChapterClock(std::vector<ChapterMark> chapters, int sampleRate);
    // A word or sentence that begins at textStart is heard from `sample` on.
    void mark(std::int64_t textStart, std::int64_t sample);
    // The chapters in order with their start times; a chapter whose text was never reached
    // (it lies past the last word) begins at `endSeconds`, the audio's end.
    std::vector<ChapterMark> placed(double endSeconds) const;

private:
    std::vector<ChapterMark> chapters_;
    std::vector<bool> found_;
    std::size_t next_ = 0;
    double rate_;
};

// The chapters as a file of totalSeconds holds them: in order, the first at 0 (what comes
// before the first word is its), each within the audio and lasting until the next, every
// one titled (a player lists a chapter by its title; an M4B's QuickTime track keeps only
// titled ones).
std::vector<ChapterMark> chaptersForFile(std::vector<ChapterMark> chapters, double totalSeconds);

// Replaces the ID3v2 chapter frames of an MP3 file: a top-level ordered CTOC over one CHAP
// per chapter, each with its title as TIT2, the last ending at totalSeconds. The file's
// other frames stay. Throws zv::Error naming `shown`.
void writeMp3Chapters(const QString& path, const std::vector<ChapterMark>& chapters,
                      double totalSeconds, const QString& shown);

}  // namespace zv
