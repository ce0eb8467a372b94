#pragma once
// An audio track's sample tables read as streams, a block at a time: walking the samples of
// a long book takes the memory of a short one's.
#include "Mp4Boxes.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zv::mp4 {

// The entries of one table box (stts, stsz, stsc, stco, co64), `width` bytes each, after
// its `head` bytes (version, flags, count and what else comes first).
class TableReader {
public:
    TableReader(BoxReader& file, const Box& box, std::int64_t head, int width);
    // Moves to the next entry; false past the last one or when the file cannot be read.
    bool next();
    // A big-endian field of the current entry.
    std::uint64_t field(int at, int bytes) const;
    bool failed() const { return failed_; }

private:
    BoxReader& file_;
    std::int64_t at_;  // where the next block is read
    std::int64_t end_;
    int width_;
    QByteArray block_;
    qsizetype pos_ = 0;  // of the current entry in block_
    bool failed_ = false;
};

// Where one audio track's tables are, and what their heads say.
struct AudioTables {
    Box stts, stsz, stsc, chunks;
    bool wide = false;            // chunks is a co64
    std::uint32_t commonSize = 0;  // stsz's one size for every sample, or 0
    std::int64_t samples = 0;
    std::int64_t chunkCount = 0;
    std::int64_t sttsRuns = 0;
    std::int64_t stscRuns = 0;
};

// The tables of the sample table `stbl`; nullopt when one is missing or its head is short.
std::optional<AudioTables> locateTables(BoxReader& file, const Box& stbl);

// Every sample's size and duration, in order. False when the tables do not add up or
// cannot be read; `each` may throw to stop.
bool forEachSample(BoxReader& file, const AudioTables& t,
                   const std::function<void(std::uint32_t size, std::uint32_t duration)>& each);

// Every sample's place in the file and size, in order. False as forEachSample.
bool forEachPlacement(BoxReader& file, const AudioTables& t,
                      const std::function<void(std::int64_t offset, std::uint32_t size)>& each);

}  // namespace zv::mp4
