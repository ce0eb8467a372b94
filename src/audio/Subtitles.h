#pragma once
// Subtitles with word timings beside a recorded audio file, from its word timeline
// (WordTimeline.h): WebVTT (NAME.vtt) and enhanced LRC (NAME.lrc), UTF-8, named by the
// audio file's stem, in its folder.
//
// One cue (a line in LRC) per sentence, each word after the first with its start as an
// inline timestamp; a cue runs from its first word's start to the next cue's start, the last
// to the end of the audio. A sentence of more than kCueWords words is cut into cues of at
// most that many at word boundaries, so that a player shows it a part at a time; a sentence
// without words gives no cue. Text that a player would read as markup ("<", "&", "-->")
// is written as character references.
#include "AudioTags.h"
#include "WordTimeline.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace zv {

class AudioFileSink;

inline constexpr std::size_t kCueWords = 40;

QByteArray webVtt(const WordTimeline& timeline);
// With [ti:], [ar:] and [al:] from the tags' title, artist and album (those not empty).
QByteArray enhancedLrc(const WordTimeline& timeline, const AudioTags& tags);

// "book.mp3" -> "book.vtt", "book.lrc": the subtitle files of an audio file.
QString webVttPathFor(const QString& audioPath);
QString lrcPathFor(const QString& audioPath);

// The subtitles of audio files that are joined into one, played one after another, as those
// of the joined file: each part's cues moved on by `startSeconds`, its start in the whole.
// The LRC's tags are the first part's that has any, titled by its album (the book). Parts are files
// of ours, as webVtt and enhancedLrc write them.
QByteArray joinedWebVtt(const std::vector<QByteArray>& parts, const std::vector<double>& startSeconds);
QByteArray joinedLrc(const std::vector<QByteArray>& parts, const std::vector<double>& startSeconds);

// Writes the subtitles of `targetAudio`, joined from those of `audioParts` (each part's
// start in seconds in `startSeconds`), atomically; a part without them (recorded before the
// option was on) adds no cues. False, with nothing written, when no part has any. Throws
// zv::Error naming a file that cannot be read or written.
bool joinSubtitleFiles(const QStringList& audioParts, const std::vector<double>& startSeconds,
                       const QString& targetAudio);

// The two subtitle files of one audio file, made like the audio file itself: under
// temporary names in its folder, renamed into place only by commit(), so that a recording
// that fails or is stopped leaves none and a full disk fails in the audio's words.
class SubtitleFiles {
public:
    // Checks the names and makes the temporary files. Throws zv::Error naming the file.
    explicit SubtitleFiles(const QString& audioPath);
    ~SubtitleFiles();  // without commit(): nothing is left
    SubtitleFiles(const SubtitleFiles&) = delete;
    SubtitleFiles& operator=(const SubtitleFiles&) = delete;

    // Writes both files whole and puts them on the disk. Throws zv::Error.
    void write(const WordTimeline& timeline, const AudioTags& tags);
    void write(const QByteArray& vtt, const QByteArray& lrc);
    // Puts them in place. Throws zv::Error.
    void commit();

private:
    std::unique_ptr<AudioFileSink> vtt_, lrc_;
};

}  // namespace zv
