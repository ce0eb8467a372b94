/*
 * Walks an audio track's sample tables in order, holding about one block of each table at a time.
 * locateTables reads the table heads into an AudioTables, which both walks then take; each walk
 * opens its own readers, so walks can be repeated. One pairs stts runs with sizes, the other stsc
 * runs with chunk offsets and sizes. Counts are checked along the way, so a false return can come
 * after some samples were already handed out.
 */
#include "Mp4Samples.h"

#include <algorithm>

namespace zv::mp4 {
namespace {

constexpr std::int64_t kBlock = 64 * 1024;

// The size of a sample whose stsz entry is next, or of every sample with a common size.
struct SizeReader {
    TableReader table;
    std::uint32_t common;
    bool next(std::uint32_t& size) {
        if (common != 0) {
            size = common;
            return true;
        }
        if (!table.next()) return false;
        size = std::uint32_t(table.field(0, 4));
        return true;
    }
};

SizeReader sizesOf(BoxReader& file, const AudioTables& t) {
    return {TableReader(file, t.stsz, 12, 4), t.commonSize};
}

}  // namespace

// The position starts one entry before the first, so next() must succeed once before field() may
// be called.
TableReader::TableReader(BoxReader& file, const Box& box, std::int64_t head, int width)
    : file_(file), at_(box.body() + head), end_(box.end()), width_(width) {
    pos_ = -width_;
}

// With 12-byte entries a 65536-byte block holds 5461 entries and 4 bytes over; those 4 move to the
// front of the next block, and the entry continues from there.
bool TableReader::next() {
    pos_ += width_;
    if (pos_ + width_ <= block_.size()) return true;
    // The rest of the block is kept: an entry may straddle two.
    block_ = block_.mid(std::min<qsizetype>(pos_, block_.size()));
    pos_ = 0;
    const std::int64_t n = std::min(kBlock, end_ - at_);
    if (n > 0) {
        const QByteArray more = file_.read(at_, n);
        if (more.size() != n) {
            failed_ = true;
            return false;
        }
        block_ += more;
        at_ += n;
    }
    return width_ <= block_.size();
}

std::uint64_t TableReader::field(int at, int bytes) const {
    std::uint64_t v = 0;
    // The unsigned cast keeps a byte of 0x80 or more from being sign-extended over the higher
    // bytes already gathered.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | std::uint8_t(block_[pos_ + at + i]);
    return v;
}

std::optional<AudioTables> locateTables(BoxReader& file, const Box& stbl) {
    AudioTables t;
    const auto head = [&](const QByteArray& name, Box& box, int bytes) -> std::optional<QByteArray> {
        const std::optional<Box> b = file.find(stbl, name);
        if (!b) return std::nullopt;
        box = *b;
        // Reading no further than the box's own end makes a short box fail the length check below
        // instead of taking in bytes that follow it.
        const QByteArray d = file.read(b->body(), std::min<std::int64_t>(bytes, b->size - b->header));
        if (d.size() < bytes) return std::nullopt;
        return d;
    };
    t.wide = file.find(stbl, "co64").has_value();
    const auto stts = head("stts", t.stts, 8);
    const auto stsz = head("stsz", t.stsz, 12);
    const auto stsc = head("stsc", t.stsc, 8);
    const auto chunks = head(t.wide ? "co64" : "stco", t.chunks, 8);
    if (!stts || !stsz || !stsc || !chunks) return std::nullopt;
    BodyCursor a{*stts}, b{*stsz}, c{*stsc}, d{*chunks};
    a.be(4);
    t.sttsRuns = std::int64_t(a.be(4));
    b.be(4);
    t.commonSize = std::uint32_t(b.be(4));
    t.samples = std::int64_t(b.be(4));
    c.be(4);
    t.stscRuns = std::int64_t(c.be(4));
    d.be(4);
    t.chunkCount = std::int64_t(d.be(4));
    return t;
}

bool forEachSample(BoxReader& file, const AudioTables& t,
                   const std::function<void(std::uint32_t size, std::uint32_t duration)>& each) {
    TableReader runs(file, t.stts, 8, 8);
    SizeReader sizes = sizesOf(file, t);
    std::int64_t seen = 0;
    for (std::int64_t r = 0; r < t.sttsRuns; ++r) {
        if (!runs.next()) return false;
        const auto count = std::int64_t(runs.field(0, 4));
        const auto delta = std::uint32_t(runs.field(4, 4));
        // Checked before the run is walked: with a common size, no table read would end the loop
        // for too large a count.
        if (count > t.samples - seen) return false;
        for (std::int64_t k = 0; k < count; ++k) {
            std::uint32_t size = 0;
            if (!sizes.next(size)) return false;
            each(size, delta);
        }
        seen += count;
    }
    return seen == t.samples;
}

// The stsc reader stays one run ahead. With runs (first chunk 1, 64 samples) and (3, 10), chunk 1
// sets perChunk to 64 and nextFirst to 3, chunk 2 keeps 64, and chunk 3 sets perChunk to 10.
bool forEachPlacement(BoxReader& file, const AudioTables& t,
                      const std::function<void(std::int64_t offset, std::uint32_t size)>& each) {
    TableReader chunks(file, t.chunks, 8, t.wide ? 8 : 4);
    TableReader runs(file, t.stsc, 8, 12);
    SizeReader sizes = sizesOf(file, t);
    // The run that holds the current chunk, and the first chunk of the run after it.
    std::int64_t perChunk = 0, nextFirst = 0, runsRead = 0;
    const auto readRun = [&]() -> bool {
        if (runsRead == t.stscRuns) {
            nextFirst = INT64_MAX;
            return true;
        }
        if (!runs.next()) return false;
        ++runsRead;
        nextFirst = std::int64_t(runs.field(0, 4));
        return true;
    };
    if (t.stscRuns == 0) return t.samples == 0;
    if (!readRun()) return false;
    std::int64_t sample = 0;
    for (std::int64_t chunk = 1; chunk <= t.chunkCount && sample < t.samples; ++chunk) {
        if (!chunks.next()) return false;
        while (nextFirst <= chunk) {
            // Taken from the current entry before readRun moves the reader past it.
            perChunk = std::int64_t(runs.field(4, 4));
            if (!readRun()) return false;
        }
        std::int64_t at = std::int64_t(chunks.field(0, t.wide ? 8 : 4));
        for (std::int64_t k = 0; k < perChunk && sample < t.samples; ++k, ++sample) {
            std::uint32_t size = 0;
            if (!sizes.next(size)) return false;
            each(at, size);
            at += size;
        }
    }
    return sample == t.samples;
}

}  // namespace zv::mp4
