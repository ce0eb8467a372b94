#pragma once
// An M4B written front to back without holding its index: the header (ftyp, then a moov
// with the audio track, the QuickTime chapter track, Nero's chpl and the iTunes tags) is
// computed from the audio's sample sizes and durations, read as often as needed from
// wherever they are kept, and comes first so that the file plays while it is still read;
// the mdat follows, the chapter titles and then the audio samples in order.
#include "AudioTags.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

namespace zv::mp4 {

// Every sample of the audio with its size and duration, in order, each time it is asked.
class SampleSource {
public:
    virtual ~SampleSource() = default;
    virtual void forEach(const std::function<void(std::uint32_t size, std::uint32_t duration)>& each) = 0;
};

struct MovieDescription {
    QByteArray sampleEntry;       // the audio's stsd entry, header included
    std::uint32_t rate = 0;       // the audio's timescale: its sample rate
    std::int64_t priming = 0;     // samples before time 0, which the edit list hides
    std::vector<ChapterMark> chapters;  // as chaptersForFile makes them; none: no chapter track
    AudioTags tags;               // written as they are (chapters aside)
};

class BoxEmitter;

// Bytes out, in order.
using ByteOut = std::function<void(const char* data, std::int64_t size)>;

class MovieHeader {
public:
    // Reads the source once, for its totals.
    MovieHeader(MovieDescription description, SampleSource& audio);
    // Writes everything before the first audio sample (reading the source again): after it
    // come the samples, audioBytes() of them, as the source lists them. False when the
    // source listed other samples this time.
    bool write(const ByteOut& out);

    std::int64_t size() const { return headerSize_; }
    std::int64_t audioBytes() const { return audioBytes_; }
    std::int64_t samples() const { return samples_; }
    std::int64_t mediaDuration() const { return duration_; }
    // Chunk offsets need 64 bits: the audio ends past 4 GiB.
    bool wideOffsets() const { return wide_; }
    double playingSeconds() const;

    // Samples per chunk of the audio (the last chunk holds the rest).
    static constexpr std::int64_t kChunkSamples = 64;

private:
    void movie(BoxEmitter& e);
    void audioTrack(BoxEmitter& e);
    void audioTable(BoxEmitter& e);
    void chapterTrack(BoxEmitter& e);
    void userData(BoxEmitter& e);
    std::int64_t playingMs() const;
    std::int64_t chapterMs() const;
    void layout();

    MovieDescription d_;
    SampleSource& audio_;
    std::int64_t samples_ = 0, audioBytes_ = 0, duration_ = 0, runs_ = 0;
    std::vector<std::int64_t> chapterStartsMs_;
    QByteArray chapterSamples_;  // the chapter titles as the text track's samples
    std::vector<std::uint32_t> chapterSizes_;
    bool wide_ = false;
    std::int64_t headerSize_ = 0;
    std::int64_t moovEnd_ = 0;
    std::int64_t mdatHeader_ = 8;
};

}  // namespace zv::mp4
