#pragma once
// Tags of recorded files, so that players sort an audiobook: album, title, track number
// and artist, each in the tag format that players expect for the file's format (ID3v2 for
// MP3 and AIFF, Vorbis comments for OGG, ASF attributes for WMA, RIFF INFO for WAV).
// VOX has no header and AU no tag format that players read: they carry none.
#include "AudioFormats.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace zv {

// A chapter mark inside one file: where its text begins in the file's audio.
struct ChapterMark {
    QString title{};
    double startSeconds = 0;
    double endSeconds = 0;   // the next mark's start, or the file's end
    // Where the chapter's text begins in the recorded text, before the recording turns it
    // into a time; -1 when the time is given.
    qsizetype textOffset = -1;
};

struct AudioTags {
    QString album{};   // the book name
    QString title{};   // the fragment's label and the book name, "012-307 book"
    QString artist{};  // the voice
    int track = 1;   // the fragment's place in the book's playlist
    // What the book says of itself; empty fields are not written.
    int trackCount = 0;       // the number of files the run makes, 0 when unknown
    QString albumArtist{};
    QString performer{};        // the voice, when artist is the book's author
    QString genre{};
    int year = 0;
    QByteArray cover{};         // image bytes
    QString coverMime{};
    std::vector<ChapterMark> chapters{};  // for a file that holds several chapters
};

// Whether files of the format carry tags.
bool formatHasTags(AudioFormat format);

// Writes the tags into the complete audio file at path, written in the given format
// (the file's name need not end in it: a temporary file is tagged before it is renamed
// into place, also one without a name of its own, through /proc/self/fd/N). Does nothing
// for a format without tags. Throws zv::Error naming the file (shownName, when given)
// when it cannot be read as that format or the tags cannot be saved.
void writeTags(const QString& path, AudioFormat format, const AudioTags& tags,
               const QString& shownName = {});

// The playing time of a complete audio file of the given format, in seconds; VOX has no
// header and is measured at the rate of its quality (an index into the format's list).
// Negative when the file cannot be measured.
double audioFileSeconds(const QString& path, AudioFormat format, int quality);

// audioFileSeconds for this format and quality, held in the function.
std::function<double(const QString& path)> audioFileSecondsIn(AudioFormat format, int quality);

}  // namespace zv
