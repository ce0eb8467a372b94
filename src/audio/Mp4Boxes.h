#pragma once
// The box tree of an MP4 file read from the disk a box at a time, never the media data
// whole: the chapters as each of its two tables holds them (the QuickTime chapter track
// and Nero's chpl), and the sample tables of its audio track for joining files without
// decoding them.
#include "AudioTags.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zv::mp4 {

// Nero's chpl holds at most this many chapters (its count is one byte): readers take the
// rest of the list as lost.
constexpr std::size_t kNeroChapterLimit = 255;

struct Box {
    std::int64_t offset = 0;  // of its header
    std::int64_t header = 8;  // 8, or 16 with a 64-bit size
    std::int64_t size = 0;    // header included
    QByteArray type;
    std::int64_t body() const { return offset + header; }
    std::int64_t end() const { return offset + size; }
};

class BoxReader {
public:
    explicit BoxReader(const QString& path);
    bool isOpen() const { return file_.isOpen(); }
    // The boxes in [from, to); a malformed one ends the list and marks the file bad.
    std::vector<Box> children(std::int64_t from, std::int64_t to);
    std::vector<Box> children(const Box& parent, std::int64_t skip = 0) {
        return children(parent.body() + skip, parent.end());
    }
    std::vector<Box> top() { return children(0, file_.size()); }
    // The first child of that type, following a path ("moov/udta/chpl"); meta boxes are
    // entered past their version and flags.
    std::optional<Box> find(const Box& parent, const QByteArray& path);
    std::optional<Box> findTop(const QByteArray& path);
    // The body of a box (at most `limit` bytes); empty when unreadable.
    QByteArray body(const Box& box, std::int64_t limit = 64 * 1024 * 1024);
    QByteArray read(std::int64_t offset, std::int64_t size);
    bool bad() const { return bad_; }

private:
    QFile file_;
    bool bad_ = false;
};

// Big-endian numbers in a box body; reads past the end give 0 and set `overrun`.
struct BodyCursor {
    const QByteArray& d;
    qsizetype at = 0;
    bool overrun = false;
    std::uint64_t be(int bytes);
    QByteArray take(qsizetype n);
};

// One track's sample table, as its boxes say.
struct SampleTable {
    std::uint32_t trackId = 0;
    QByteArray handler;           // "soun", "text", ...
    std::uint32_t timescale = 0;  // mdhd
    std::int64_t samples = 0;
    std::int64_t mediaDuration = 0;  // the samples' durations together (timescale)
    // Per sample, when asked for: sizes, durations (stts) and places in the file.
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> durations;
    std::vector<std::int64_t> offsets;
    std::vector<std::uint32_t> chapterRefs;  // tref/chap
    std::int64_t editMediaTime = 0;          // elst's first segment: the media time it starts at
    std::int64_t editDuration = -1;          // in the movie's timescale; -1 without an edit list
    QByteArray sampleEntry;                  // stsd's first entry, header included
    std::optional<Box> stbl;                 // where its sample tables are
};

struct Movie {
    std::uint32_t timescale = 0;  // mvhd
    std::vector<SampleTable> tracks;
    std::optional<Box> moov;
};

// The movie's tracks with their tables; nullopt when the file is no readable MP4. The
// per-sample lists are filled for every track but the audio, and for the audio too with
// `audioSamples` (they grow with its length).
std::optional<Movie> readMovie(BoxReader& file, bool audioSamples);

// The chapters of each table, in seconds (the end of each left 0).
struct ChapterTables {
    std::vector<ChapterMark> quicktime;
    std::vector<ChapterMark> nero;
    bool readable = false;
};
ChapterTables readChapterTables(const QString& path);

// The playing time as players take it: the audio track's edit list, else its samples.
double playingSeconds(const Movie& movie);
// The same of a file; negative when it is no readable MP4.
double playingSeconds(const QString& path);

// Throws zv::Error naming `shown` unless both tables hold every chapter of `expected` (as
// chaptersForFile makes them for the file's length)
// (titles and starts; Nero's table the first kNeroChapterLimit of them, its titles cut to
// 255 bytes as it stores them).
void checkChapterTables(const QString& path, const std::vector<ChapterMark>& expected,
                        const QString& shown);

}  // namespace zv::mp4
