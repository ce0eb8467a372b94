/*
 * Computes an M4B's header from the sizes and durations of its audio samples and writes the bytes
 * up to the first of them. The constructor takes the totals, prepares the chapter samples and
 * measures the header by running movie() into an emitter without output; write() runs movie()
 * again with one. Both runs must emit the same number of bytes, because the chunk offsets written
 * in the second rest on the size measured in the first.
 */
#include "Mp4Writer.h"

#include "AudioTagsMp4.h"
#include "Mp4Boxes.h"
#include "Mp4Emit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv::mp4 {
namespace {

// The iTunes items, as tagging libraries write them: UTF-8 text (type 1), the track pair
// (implicit type), the media type as a one-byte integer (21), the cover as JPEG (13) or PNG (14).
void tagItems(BoxEmitter& e, const AudioTags& tags) {
    for (const auto& [key, value] : mp4TextItems(tags))
        if (!value.isEmpty()) item(e, key, 1, value.toUtf8());
    // Track 5 of 12 gives 00 00 00 05 00 0c 00 00. Unlike the text items, the pair is written even
    // when both numbers are 0.
    QByteArray track(8, '\0');
    const auto put16 = [&](int at, int v) {
        v = std::clamp(v, 0, 0xffff);
        track[at] = char(v >> 8);
        track[at + 1] = char(v);
    };
    put16(2, tags.track);
    put16(4, tags.trackCount);
    item(e, "trkn", 0, track);
    item(e, "stik", 21, QByteArray(1, '\2'));
    if (!tags.cover.isEmpty())
        item(e, "covr", tags.coverMime == QLatin1String("image/png") ? 14 : 13, tags.cover);
}

// The text sample entry of a QuickTime chapter track as the muxers write it: display flags
// 1, left justified, a black background, an empty text box, and a font table of one
// unnamed font.
const QByteArray kTextEntry = QByteArray::fromHex(
    "0000003b746578740000000000000001000000010000000000000000000000000000000000000001000000"
    "0000000000000d667461620001000100");

// A chapter sample: its title, then the encoding box that says it is UTF-8.
QByteArray chapterSample(const QString& title) {
    // The length goes before the title in 16 bits, hence the cut at 65535 bytes. "Intro" makes a
    // sample of 2 + 5 + 12 = 19 bytes.
    const QByteArray t = title.toUtf8().left(0xffff);
    QByteArray s;
    s.append(char(t.size() >> 8)).append(char(t.size()));
    s.append(t);
    s.append(QByteArray::fromHex("0000000c656e636400000100"));
    return s;
}

}  // namespace

// Gathers what the tables must state ahead of their entries. Durations 1024, 1024, 1024, 960 make
// samples_ 4 and runs_ 2; `first` lets the opening sample start a run even if its duration is 0.
// layout() comes last, since it needs these totals and the chapter samples.
MovieHeader::MovieHeader(MovieDescription description, SampleSource& audio)
    : d_(std::move(description)), audio_(audio) {
    bool first = true;
    std::uint32_t last = 0;
    audio_.forEach([&](std::uint32_t size, std::uint32_t duration) {
        ++samples_;
        audioBytes_ += size;
        duration_ += duration;
        if (first || duration != last) ++runs_;
        first = false;
        last = duration;
    });
    for (const ChapterMark& c : d_.chapters) {
        chapterStartsMs_.push_back(std::llround(c.startSeconds * 1000));
        const QByteArray s = chapterSample(c.title);
        chapterSizes_.push_back(std::uint32_t(s.size()));
        chapterSamples_ += s;
    }
    layout();
}

// The header's size depends on the width of its chunk offsets but not on their values, so it can
// be measured before they are known. headerSize_ takes in the mdat header and the chapter samples,
// which makes it the file offset of the first audio sample.
void MovieHeader::layout() {
    const std::int64_t payload = chapterSamples_.size() + audioBytes_;
    // The mdat size and the chunk offsets widen separately: with no chapters, 4294967000 audio
    // bytes still fit an 8-byte mdat header, but a headerSize_ of 1000 puts the file's end past
    // 4294967295 and calls for co64.
    mdatHeader_ = 8 + payload > std::int64_t(std::numeric_limits<std::uint32_t>::max()) ? 16 : 8;
    for (const bool wide : {false, true}) {
        wide_ = wide;
        BoxEmitter measure;
        movie(measure);
        headerSize_ = measure.size();
        if (headerSize_ + audioBytes_ <= std::int64_t(std::numeric_limits<std::uint32_t>::max()))
            break;
    }
}

std::int64_t MovieHeader::playingMs() const {
    // As the muxers round: the media up, the hidden start down.
    const auto up = [&](std::int64_t n) { return (n * 1000 + d_.rate - 1) / d_.rate; };
    return std::max<std::int64_t>(0, up(duration_) - up(d_.priming));
}

double MovieHeader::playingSeconds() const { return double(playingMs()) / 1000; }

// Not less than the last chapter's start, so that chapter's length cannot come out negative.
std::int64_t MovieHeader::chapterMs() const {
    if (d_.chapters.empty()) return 0;
    return std::max<std::int64_t>(chapterStartsMs_.back(), std::llround(d_.chapters.back().endSeconds * 1000));
}

// A changed source shows up as an exception from the emitter or as another total length. Either
// way `out` may already have received bytes, which are then no usable header.
bool MovieHeader::write(const ByteOut& out) {
    BoxEmitter e(&out);
    try {
        movie(e);
    } catch (const BoxEmitter::Changed&) {
        return false;
    }
    e.flush();
    return e.size() == headerSize_;
}

void MovieHeader::movie(BoxEmitter& e) {
    box(e, "ftyp", [](BoxEmitter& b) {
        b.raw("M4A ", 4);
        b.be(0x200, 4);
        b.raw("M4A isomiso2", 12);
    });
    box(e, "moov", [&](BoxEmitter& b) {
        fullBox(b, "mvhd", 0, 0, [&](BoxEmitter& m) {
            m.zeros(8);
            m.be(1000, 4);
            m.be(std::uint64_t(playingMs()), 4);
            m.be(0x10000, 4);  // rate 1
            m.be(0x100, 2);    // volume 1
            m.zeros(10);
            matrix(m);
            m.zeros(24);
            m.be(d_.chapters.empty() ? 2 : 3, 4);  // the next track's id
        });
        audioTrack(b);
        if (!d_.chapters.empty()) chapterTrack(b);
        userData(b);
    });
    // Kept for chapterTrack, which runs before this line and so reads the value the measuring run
    // left.
    moovEnd_ = e.size();
    // The mdat header is written by hand because its size covers audio bytes that the caller sends
    // later. A size field of 1 tells readers that a 64-bit size follows the type.
    const std::int64_t payload = chapterSamples_.size() + audioBytes_;
    if (mdatHeader_ == 16) {
        e.be(1, 4);
        e.raw("mdat", 4);
        e.be(std::uint64_t(16 + payload), 8);
    } else {
        e.be(std::uint64_t(8 + payload), 4);
        e.raw("mdat", 4);
    }
    e.raw(chapterSamples_);
}

void MovieHeader::audioTrack(BoxEmitter& e) {
    box(e, "trak", [&](BoxEmitter& t) {
        trackHeader(t, 3, 1, playingMs(), true);  // enabled, in the movie
        // The edit list starts playback after the priming samples; the media duration below still
        // counts them.
        editList(t, playingMs(), d_.priming);
        // The 2 is the track id that chapterTrack gives itself; the two must agree.
        if (!d_.chapters.empty())
            box(t, "tref", [](BoxEmitter& r) { box(r, "chap", [](BoxEmitter& c) { c.be(2, 4); }); });
        box(t, "mdia", [&](BoxEmitter& m) {
            mediaHeader(m, d_.rate, duration_);
            handler(m, "soun", "\0\0\0\0", "SoundHandler");
            box(m, "minf", [&](BoxEmitter& i) {
                fullBox(i, "smhd", 0, 0, [](BoxEmitter& s) { s.zeros(4); });
                dataReference(i);
                box(i, "stbl", [&](BoxEmitter& s) { audioTable(s); });
            });
        });
    });
}

void MovieHeader::audioTable(BoxEmitter& e) {
    fullBox(e, "stsd", 0, 0, [&](BoxEmitter& b) {
        b.be(1, 4);
        b.raw(d_.sampleEntry);
    });
    // Rebuilds the runs counted in the constructor, writing one when the duration changes and the
    // last after the walk: 1024 three times, then 960, gives (3, 1024) and (1, 960).
    fullBox(e, "stts", 0, 0, [&](BoxEmitter& b) {
        b.be(std::uint64_t(runs_), 4);
        b.table(runs_, 8, [&] {
            std::int64_t count = 0;
            std::uint32_t delta = 0;
            audio_.forEach([&](std::uint32_t, std::uint32_t duration) {
                if (count > 0 && duration != delta) {
                    b.be(std::uint64_t(count), 4);
                    b.be(delta, 4);
                    count = 0;
                }
                delta = duration;
                ++count;
            });
            if (count > 0) b.be(std::uint64_t(count), 4), b.be(delta, 4);
        });
    });
    // 130 samples make 3 chunks with 2 samples in the last, so stsc gets (1, 64) and (3, 2); 128
    // make 2 full chunks and one run. With no samples lastChunk comes out as 64, but stsc returns
    // before using it.
    const std::int64_t chunks = (samples_ + kChunkSamples - 1) / kChunkSamples;
    const std::int64_t lastChunk = samples_ - (chunks - 1) * kChunkSamples;
    fullBox(e, "stsc", 0, 0, [&](BoxEmitter& b) {
        // One run of full chunks, and the last chunk's own when it is shorter.
        const bool two = chunks > 1 && lastChunk != kChunkSamples;
        b.be(chunks == 0 ? 0 : two ? 2 : 1, 4);
        if (chunks == 0) return;
        b.be(1, 4), b.be(std::uint64_t(chunks == 1 ? lastChunk : kChunkSamples), 4), b.be(1, 4);
        if (two) b.be(std::uint64_t(chunks), 4), b.be(std::uint64_t(lastChunk), 4), b.be(1, 4);
    });
    fullBox(e, "stsz", 0, 0, [&](BoxEmitter& b) {
        b.zeros(4);  // sizes differ
        b.be(std::uint64_t(samples_), 4);
        b.table(samples_, 4, [&] { audio_.forEach([&](std::uint32_t size, std::uint32_t) { b.be(size, 4); }); });
    });
    fullBox(e, wide_ ? "co64" : "stco", 0, 0, [&](BoxEmitter& b) {
        b.be(std::uint64_t(chunks), 4);
        b.table(chunks, wide_ ? 8 : 4, [&] {
            // Audio samples lie back to back from headerSize_, so a running sum of sizes gives
            // each one's place; samples 0, 64, 128 and so on start the chunks.
            std::int64_t at = headerSize_, n = 0;
            audio_.forEach([&](std::uint32_t size, std::uint32_t) {
                if (n++ % kChunkSamples == 0) b.be(std::uint64_t(at), wide_ ? 8 : 4);
                at += size;
            });
        });
    });
    // Every AAC sample needs the one before it decoded first (a roll of -1), as the
    // muxers mark it for players that seek.
    fullBox(e, "sgpd", 1, 0, [](BoxEmitter& b) {
        b.raw("roll", 4);
        b.be(2, 4);  // each entry's length
        b.be(1, 4);
        b.be(0xffff, 2);
    });
    fullBox(e, "sbgp", 0, 0, [&](BoxEmitter& b) {
        b.raw("roll", 4);
        b.be(1, 4);
        b.be(std::uint64_t(samples_), 4);
        b.be(1, 4);
    });
}

// The track counts in milliseconds, as the movie does, so ms serves the track header, the edit
// list and the media header alike.
void MovieHeader::chapterTrack(BoxEmitter& e) {
    const std::int64_t ms = chapterMs();
    box(e, "trak", [&](BoxEmitter& t) {
        trackHeader(t, 2, 2, ms, false);  // in the movie, not played
        editList(t, ms, 0);
        box(t, "mdia", [&](BoxEmitter& m) {
            mediaHeader(m, 1000, ms);
            handler(m, "text", "\0\0\0\0", "SubtitleHandler");
            box(m, "minf", [&](BoxEmitter& i) {
                box(i, "gmhd", [](BoxEmitter& g) {
                    fullBox(g, "gmin", 0, 0, [](BoxEmitter& b) {
                        b.be(0x40, 2);  // graphics mode: copy
                        for (int k = 0; k < 3; ++k) b.be(0x8000, 2);
                        b.zeros(4);
                    });
                    box(g, "text", [](BoxEmitter& b) {
                        matrix(b);
                    });
                });
                dataReference(i);
                box(i, "stbl", [&](BoxEmitter& s) {
                    const auto n = std::int64_t(d_.chapters.size());
                    fullBox(s, "stsd", 0, 0, [](BoxEmitter& b) { b.be(1, 4), b.raw(kTextEntry); });
                    fullBox(s, "stts", 0, 0, [&](BoxEmitter& b) {
                        b.be(std::uint64_t(n), 4);
                        // A chapter lasts until the next one starts; endSeconds counts for the
                        // last one alone. Starts at 0 and 5000 with an end at 9000 give 5000 and
                        // 4000.
                        for (std::int64_t k = 0; k < n; ++k) {
                            const std::int64_t end = k + 1 < n ? chapterStartsMs_[size_t(k + 1)] : ms;
                            b.be(1, 4);
                            b.be(std::uint64_t(std::max<std::int64_t>(0, end - chapterStartsMs_[size_t(k)])), 4);
                        }
                    });
                    fullBox(s, "stsc", 0, 0, [&](BoxEmitter& b) {
                        b.be(1, 4), b.be(1, 4), b.be(std::uint64_t(n), 4), b.be(1, 4);
                    });
                    fullBox(s, "stsz", 0, 0, [&](BoxEmitter& b) {
                        b.zeros(4);
                        b.be(std::uint64_t(n), 4);
                        for (const std::uint32_t size : chapterSizes_) b.be(size, 4);
                    });
                    // The titles are one chunk ahead of the audio, so the audio's bytes do not add
                    // to its offset and stco serves even when the audio uses co64.
                    fullBox(s, "stco", 0, 0, [&](BoxEmitter& b) {
                        b.be(1, 4);
                        b.be(std::uint64_t(moovEnd_ + mdatHeader_), 4);
                    });
                });
            });
        });
    });
}

void MovieHeader::userData(BoxEmitter& e) {
    box(e, "udta", [&](BoxEmitter& u) {
        fullBox(u, "meta", 0, 0, [&](BoxEmitter& m) {
            handler(m, "mdir", "appl", {});
            box(m, "ilst", [&](BoxEmitter& l) { tagItems(l, d_.tags); });
        });
        if (d_.chapters.empty()) return;
        // Nero's table: at most 255 chapters, titles of at most 255 bytes, times in 100 ns.
        fullBox(u, "chpl", 1, 0, [&](BoxEmitter& c) {
            // The count is a single byte, so chapters past the limit appear in the text track
            // alone. A start of 1500 ms is written as 15000000.
            const std::size_t n = std::min(d_.chapters.size(), kNeroChapterLimit);
            c.zeros(4);
            c.be(n, 1);
            for (std::size_t k = 0; k < n; ++k) {
                const QByteArray title = d_.chapters[k].title.toUtf8().left(255);
                c.be(std::uint64_t(chapterStartsMs_[k]) * 10000, 8);
                c.be(std::uint64_t(title.size()), 1);
                c.raw(title);
            }
        });
    });
}

}  // namespace zv::mp4
