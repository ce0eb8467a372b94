/*
 * Reads the box tree of an MP4 file to get its tracks' sample tables, its playing time and its
 * chapters, and checks chapters after they were written. BoxReader finds boxes and fetches their
 * bodies, and BodyCursor takes big-endian fields from a body, remembering in overrun whether it
 * ran out. readMovie() builds a Movie from these, and the playing time and both chapter tables are
 * worked out from that. Broken input is reported by return values; only checkChapterTables()
 * throws an error of its own.
 */
#include "Mp4Boxes.h"

#include "Error.h"
#include "MessageTranslation.h"

#include <algorithm>
#include <cmath>

namespace zv::mp4 {

// A failed open is not reported here: readMovie() asks isOpen().
BoxReader::BoxReader(const QString& path) : file_(path) { file_.open(QIODevice::ReadOnly); }

// All or nothing: a short read gives an empty array, so callers never see part of what they asked
// for.
QByteArray BoxReader::read(std::int64_t offset, std::int64_t size) {
    if (size < 0 || !file_.seek(offset)) return {};
    QByteArray out = file_.read(size);
    if (out.size() != size) out.clear();
    return out;
}

// Lists the boxes lying end to end between two offsets. A box with an impossible size sets bad_
// and ends the walk, but those before it are still returned. Fewer than 8 bytes at the end are
// ignored, since no box header fits in them.
std::vector<Box> BoxReader::children(std::int64_t from, std::int64_t to) {
    std::vector<Box> out;
    while (from + 8 <= to) {
        const QByteArray head = read(from, 8);
        if (head.size() < 8) break;
        BodyCursor c{head};
        Box box;
        box.offset = from;
        box.size = std::int64_t(c.be(4));
        box.type = head.mid(4, 4);
        // Size 1 means that the real size follows the type as 64 bits, which makes the header 16
        // bytes long. If that read fails, the size becomes 0 and the check below rejects it.
        if (box.size == 1) {
            const QByteArray large = read(from + 8, 8);
            BodyCursor l{large};
            box.size = std::int64_t(l.be(8));
            box.header = 16;
        } else if (box.size == 0) {
            box.size = to - from;  // to the end of its parent
        }
        // The lower bound also guarantees that each turn of the loop moves forward; the upper one
        // keeps a child inside its parent.
        if (box.size < box.header || box.end() > to) {
            bad_ = true;
            break;
        }
        out.push_back(box);
        from = box.end();
    }
    return out;
}

// Goes down one level for each name in the path and takes the first box of that name at each, so
// later boxes of the same name are not searched.
std::optional<Box> BoxReader::find(const Box& parent, const QByteArray& path) {
    Box at = parent;
    for (const QByteArray& name : path.split('/')) {
        // A meta box has four bytes of version and flags before its children.
        const std::int64_t skip = at.type == "meta" ? 4 : 0;
        const std::vector<Box> kids = children(at, skip);
        const auto it =
            std::find_if(kids.begin(), kids.end(), [&](const Box& b) { return b.type == name; });
        if (it == kids.end()) return std::nullopt;
        at = *it;
    }
    return at;
}

// For "moov/udta" this looks for "moov" at the top level and leaves "udta" to find(). Only the
// first top-level box with the name is tried.
std::optional<Box> BoxReader::findTop(const QByteArray& path) {
    const qsizetype slash = path.indexOf('/');
    const QByteArray first = slash < 0 ? path : path.left(slash);
    for (const Box& b : top())
        if (b.type == first)
            return slash < 0 ? std::optional<Box>(b) : find(b, path.mid(slash + 1));
    return std::nullopt;
}

// A body over the limit comes back empty, just like an unreadable one, so a huge size in the file
// does not turn into a huge allocation.
QByteArray BoxReader::body(const Box& box, std::int64_t limit) {
    const std::int64_t n = box.size - box.header;
    if (n > limit) return {};
    return read(box.body(), n);
}

// Past the end it returns 0, sets overrun and moves to the end, so later reads fail too. Callers
// can therefore read a row of fields and test overrun once. Bytes 00 00 03 E8 give 1000. With more
// than eight bytes only the last eight stay in the value, which does for skipping.
std::uint64_t BodyCursor::be(int bytes) {
    if (at + bytes > d.size()) {
        overrun = true;
        at = d.size();
        return 0;
    }
    std::uint64_t v = 0;
    // Without the cast, a byte of 0x80 or more could be sign-extended and spoil the higher bits.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | std::uint8_t(d[at + i]);
    at += bytes;
    return v;
}

// Lengths come from the file, so a negative one is treated like one that is too long.
QByteArray BodyCursor::take(qsizetype n) {
    if (n < 0 || at + n > d.size()) {
        overrun = true;
        at = d.size();
        return {};
    }
    QByteArray out = d.mid(at, n);
    at += n;
    return out;
}

namespace {

// The version and flags of a tkhd, mdhd or mvhd, and its creation and change times.
void skipVersionAndTimes(BodyCursor& c) {
    const auto version = c.be(1);
    c.be(3);
    // Two times of 8 bytes each in version 1, of 4 bytes otherwise; the value is dropped.
    c.be(version == 1 ? 16 : 8);
}

// The track's own boxes outside its sample table: its id, chapter references, handler,
// timescale and edit list. False when one it needs is missing.
bool readTrackHeaders(BoxReader& file, const Box& trak, SampleTable& t) {
    // An absent box gives an empty body, on which the first read overruns. Absent and truncated
    // boxes thus take the same path below.
    const auto bodyOf = [&](const QByteArray& path) -> QByteArray {
        const std::optional<Box> b = file.find(trak, path);
        return b ? file.body(*b) : QByteArray();
    };
    {
        const QByteArray d = bodyOf("tkhd");
        BodyCursor c{d};
        skipVersionAndTimes(c);
        t.trackId = std::uint32_t(c.be(4));
        if (c.overrun) return false;
    }
    {
        // The box is a bare list of 32-bit track ids without a count: 12 bytes are three ids. An
        // absent one leaves the list as it was.
        const QByteArray d = bodyOf("tref/chap");
        BodyCursor c{d};
        while (c.at + 4 <= d.size()) t.chapterRefs.push_back(std::uint32_t(c.be(4)));
    }
    {
        const QByteArray d = bodyOf("mdia/hdlr");
        // The handler type comes after 4 bytes of version and flags and 4 more bytes, so it needs
        // 12.
        if (d.size() < 12) return false;
        t.handler = d.mid(8, 4);
    }
    {
        const QByteArray d = bodyOf("mdia/mdhd");
        BodyCursor c{d};
        skipVersionAndTimes(c);
        t.timescale = std::uint32_t(c.be(4));
        // The timescale is a divisor later on, so zero is refused here.
        if (c.overrun || t.timescale == 0) return false;
    }
    const QByteArray d = bodyOf("edts/elst");
    BodyCursor c{d};
    const auto version = c.be(1);
    c.be(3);
    // Without an edit list the count reads as 0 and the edit fields keep their defaults. Only the
    // first edit is used.
    if (c.be(4) > 0) {
        t.editDuration = std::int64_t(c.be(version == 1 ? 8 : 4));
        // The media time is signed, and -1 marks an empty edit. The 32-bit form has to pass
        // through int32_t, or 0xFFFFFFFF would become 4294967295 instead of -1. It counts in the
        // track's timescale, while the duration above counts in the movie's.
        t.editMediaTime = version == 1 ? std::int64_t(c.be(8)) : std::int32_t(c.be(4));
    }
    return true;
}

// The body of a table in the sample table; empty when it is not there.
QByteArray tableBody(BoxReader& file, const Box& stbl, const QByteArray& name) {
    const std::optional<Box> b = file.find(stbl, name);
    return b ? file.body(*b) : QByteArray();
}

// Keeps the first sample description as raw bytes; any others are ignored. An absent or empty stsd
// leaves sampleEntry untouched.
void readSampleEntry(BoxReader& file, const Box& stbl, SampleTable& t) {
    const QByteArray d = tableBody(file, stbl, "stsd");
    BodyCursor c{d};
    c.be(4);
    if (c.be(4) == 0) return;
    const qsizetype start = c.at;
    const auto size = qsizetype(c.be(4));
    // The entry's size includes its own four bytes, so the cursor goes back to copy the entry
    // whole.
    c.at = start;
    t.sampleEntry = c.take(size);
}

// stts: runs of equal durations.
bool readDurations(BoxReader& file, const Box& stbl, bool samples, SampleTable& t) {
    const QByteArray stts = tableBody(file, stbl, "stts");
    BodyCursor c{stts};
    c.be(4);
    const auto runs = c.be(4);
    // The run count comes from the file and may be far too large; overrun ends the loop when the
    // data does.
    for (std::uint64_t i = 0; i < runs && !c.overrun; ++i) {
        const auto count = std::int64_t(c.be(4));
        const auto delta = std::uint32_t(c.be(4));
        // Runs of 3 samples of 1024 and 1 of 512 add up to 3584. The total is needed even when no
        // list is wanted.
        t.mediaDuration += count * delta;
        // One run may not expand to more than 2^28 entries. A larger one is left out, and the list
        // falls short of the total that readSizes() compares with the stsz count.
        if (samples && count > 0 && count <= (1 << 28))
            t.durations.insert(t.durations.end(), size_t(count), delta);
    }
    return !c.overrun;
}

// stsz: one size for all, or one each. Without `samples` only its head is read: the list
// grows with the track's length.
bool readSizes(BoxReader& file, const Box& stbl, bool samples, SampleTable& t) {
    const std::optional<Box> b = file.find(stbl, "stsz");
    if (!b) return false;
    // The head is 12 bytes: version and flags, the common size and the sample count.
    const QByteArray d = samples ? file.body(*b)
                                 : file.read(b->body(), std::min<std::int64_t>(12, b->size - b->header));
    BodyCursor c{d};
    c.be(4);
    const auto common = std::uint32_t(c.be(4));
    t.samples = std::int64_t(c.be(4));
    if (c.overrun) return false;
    if (!samples) return true;
    // Sizes and durations are used with the same index later, so their numbers must agree. This
    // also bounds the reserve below by a list already in memory.
    if (std::int64_t(t.durations.size()) != t.samples) return false;
    t.sizes.reserve(size_t(t.samples));
    for (std::int64_t i = 0; i < t.samples; ++i)
        t.sizes.push_back(common != 0 ? common : std::uint32_t(c.be(4)));
    return !c.overrun;
}

// Chunk offsets, and stsc's runs of samples per chunk: each sample's place in the file.
bool readPlacements(BoxReader& file, const Box& stbl, SampleTable& t) {
    // Needs t.sizes filled, because a sample's place is found by adding up the sizes before it in
    // its chunk.
    std::vector<std::int64_t> chunks;
    const bool wide = file.find(stbl, "co64").has_value();
    const QByteArray co = tableBody(file, stbl, wide ? "co64" : "stco");
    BodyCursor oc{co};
    oc.be(4);
    const auto chunkCount = oc.be(4);
    for (std::uint64_t i = 0; i < chunkCount && !oc.overrun; ++i)
        chunks.push_back(std::int64_t(oc.be(wide ? 8 : 4)));
    const QByteArray stsc = tableBody(file, stbl, "stsc");
    BodyCursor pc{stsc};
    pc.be(4);
    const auto entries = pc.be(4);
    // A run holds from chunk number first, counted from 1, until the next run begins.
    struct Run {
        std::uint32_t first, perChunk;
    };
    std::vector<Run> per;
    for (std::uint64_t i = 0; i < entries && !pc.overrun; ++i) {
        // Braces evaluate their items from left to right, so first is read before perChunk;
        // function arguments would not promise that order.
        per.push_back({std::uint32_t(pc.be(4)), std::uint32_t(pc.be(4))});
        pc.be(4);
    }
    // Without usable tables only a track with no samples is acceptable.
    if (oc.overrun || pc.overrun || per.empty()) return t.samples == 0;
    t.offsets.reserve(size_t(t.samples));
    std::size_t run = 0;
    std::int64_t sample = 0;
    // Chunks count from 0 here but from 1 in stsc, hence the + 1. With runs {1, 3} and {3, 2},
    // chunks 1 and 2 hold three samples each and chunk 3 holds two.
    for (std::size_t chunk = 0; chunk < chunks.size() && sample < t.samples; ++chunk) {
        while (run + 1 < per.size() && per[run + 1].first <= chunk + 1) ++run;
        std::int64_t at = chunks[chunk];
        for (std::uint32_t k = 0; k < per[run].perChunk && sample < t.samples; ++k) {
            t.offsets.push_back(at);
            // Samples in a chunk touch: a chunk at 1000 with sizes 10, 20 and 30 puts them at
            // 1000, 1010 and 1030.
            at += t.sizes[size_t(sample++)];
        }
    }
    // False when the chunks ran out before the samples did.
    return sample == t.samples;
}

// One track from its trak box; false when its tables do not add up.
bool readTrack(BoxReader& file, const Box& trak, bool samples, SampleTable& t) {
    if (!readTrackHeaders(file, trak, t)) return false;
    t.stbl = file.find(trak, "mdia/minf/stbl");
    if (!t.stbl) return false;
    readSampleEntry(file, *t.stbl, t);
    // The order matters: readSizes() checks against the durations, and readPlacements() adds up
    // the sizes.
    if (!readDurations(file, *t.stbl, samples, t) || !readSizes(file, *t.stbl, samples, t))
        return false;
    return !samples || readPlacements(file, *t.stbl, t);
}

}  // namespace

// With audioSamples false, the audio track gets only its headers and totals, while other tracks
// still get full lists, which the chapter texts need. One unreadable track makes the whole result
// empty.
std::optional<Movie> readMovie(BoxReader& file, bool audioSamples) {
    if (!file.isOpen()) return std::nullopt;
    Movie movie;
    movie.moov = file.findTop("moov");
    if (!movie.moov) return std::nullopt;
    for (const Box& b : file.children(*movie.moov)) {
        if (b.type == "mvhd") {
            const QByteArray d = file.body(b);
            BodyCursor c{d};
            skipVersionAndTimes(c);
            movie.timescale = std::uint32_t(c.be(4));
        } else if (b.type == "trak") {
            SampleTable t;
            // Whether it is the audio is known only from its handler: read it cheaply first.
            const std::optional<Box> hdlr = file.find(b, "mdia/hdlr");
            const QByteArray h = hdlr ? file.body(*hdlr) : QByteArray();
            // A handler too short to hold a type counts as not audio here, and readTrackHeaders()
            // then rejects the track.
            const bool audio = h.mid(8, 4) == "soun";
            if (!readTrack(file, b, audioSamples || !audio, t)) return std::nullopt;
            movie.tracks.push_back(std::move(t));
        }
    }
    // bad() covers the nested boxes visited on the way as well, so it is asked last.
    if (file.bad() || movie.timescale == 0) return std::nullopt;
    return movie;
}

namespace {
// The pointer leads into movie.tracks and is valid only as long as the movie is.
const SampleTable* audioTrack(const Movie& movie) {
    for (const SampleTable& t : movie.tracks)
        if (t.handler == "soun") return &t;
    return nullptr;
}
}  // namespace

// Gives -1 without an audio track. An edit of 60000 at a movie timescale of 1000 is 60 s; without
// a usable edit, 2646000 units at a track timescale of 44100 are also 60 s.
double playingSeconds(const Movie& movie) {
    const SampleTable* a = audioTrack(movie);
    if (!a) return -1;
    if (a->editDuration > 0 && a->editMediaTime >= 0)
        return double(a->editDuration) / movie.timescale;
    // The maximum keeps a media time of -1 from lengthening the result; a positive one is a start
    // that is not played.
    return double(a->mediaDuration - std::max<std::int64_t>(a->editMediaTime, 0)) / a->timescale;
}

double playingSeconds(const QString& path) {
    BoxReader file(path);
    const std::optional<Movie> movie = readMovie(file, false);
    return movie ? playingSeconds(*movie) : -1;
}

ChapterTables readChapterTables(const QString& path) {
    ChapterTables out;
    BoxReader file(path);
    const std::optional<Movie> movie = readMovie(file, false);
    if (!movie) return out;
    // Set before any chapters are looked for: a file without chapters is readable and has empty
    // tables.
    out.readable = true;
    if (const std::optional<Box> chpl = file.find(*movie->moov, "udta/chpl")) {
        const QByteArray d = file.body(*chpl);
        BodyCursor c{d};
        const auto version = c.be(1);
        c.be(3);
        if (version == 1) c.be(4);
        const auto count = c.be(1);
        for (std::uint64_t i = 0; i < count && !c.overrun; ++i) {
            // Starts count units of 100 ns, so 15000000 is 1.5 s.
            const double start = double(c.be(8)) / 1e7;
            const QByteArray title = c.take(qsizetype(c.be(1)));
            // An entry cut off by the end of the box is dropped, and the loop stops after it.
            if (!c.overrun) out.nero.push_back({QString::fromUtf8(title), start, 0});
        }
    }
    const SampleTable* audio = audioTrack(*movie);
    if (!audio) return out;
    for (const SampleTable& t : movie->tracks) {
        // A text track holds chapters only if the audio track refers to its id. The first such
        // track is used and the rest are ignored.
        if (t.handler != "text" || std::find(audio->chapterRefs.begin(), audio->chapterRefs.end(),
                                             t.trackId) == audio->chapterRefs.end())
            continue;
        // An empty edit first delays the track.
        std::int64_t time = t.editMediaTime == -1 && t.editDuration > 0
                                ? t.editDuration * t.timescale / movie->timescale
                                : 0;
        // Each chapter starts where the durations before it end: 5000 and 7000 at a timescale of
        // 1000 put the first three at 0, 5 and 12 s, plus the delay. readTrack() has made the
        // three lists equally long.
        for (std::size_t i = 0; i < t.offsets.size(); ++i) {
            const QByteArray sample = file.read(t.offsets[i], t.sizes[i]);
            BodyCursor c{sample};
            // A sample is a 16-bit length and the title's text; bytes after that are ignored.
            const QByteArray title = c.take(qsizetype(c.be(2)));
            out.quicktime.push_back({QString::fromUtf8(title), double(time) / t.timescale, 0});
            time += t.durations[i];
        }
        break;
    }
    return out;
}

namespace {
// What Nero's table keeps of a title: its first 255 bytes, as the muxer cuts them (inside
// a character, maybe: both sides are read alike).
QByteArray neroTitle(const QString& title) { return title.toUtf8().left(255); }
}  // namespace

// Reads the file at path back and throws at the first difference, naming the file as shown in the
// message. With no chapters expected, both tables must be empty.
void checkChapterTables(const QString& path, const std::vector<ChapterMark>& expected,
                        const QString& shown) {
    const auto fail = [&](const QString& why) {
        throw Error(Messages::tr("Не удалось записать главы в файл «%1»: %2").arg(shown, why));
    };
    const ChapterTables got = readChapterTables(path);
    if (!got.readable) fail(Messages::tr("файл не читается как M4B"));
    const auto compare = [&](const std::vector<ChapterMark>& table, std::size_t want,
                             const QString& name, bool cut) {
        // Equal counts keep the index below in range for both lists, as want is never above
        // expected.size().
        if (table.size() != want)
            fail(Messages::tr("в таблице глав %1 их %2 из %3")
                     .arg(name)
                     .arg(table.size())
                     .arg(want));
        for (std::size_t i = 0; i < want; ++i) {
            const QString title =
                cut ? QString::fromUtf8(neroTitle(expected[i].title)) : expected[i].title;
            // Times are stored in milliseconds (QuickTime) or 100 ns (Nero).
            if (table[i].title != title ||
                std::abs(table[i].startSeconds - expected[i].startSeconds) > 0.002)
                fail(Messages::tr("глава %1 в таблице %2 не та, что записана")
                         .arg(i + 1)
                         .arg(name));
        }
    };
    compare(got.quicktime, expected.size(), QStringLiteral("QuickTime"), false);
    // Nero's table holds only the first kNeroChapterLimit chapters, so a longer list is compared
    // up to there, with the titles cut.
    compare(got.nero, std::min(expected.size(), kNeroChapterLimit), QStringLiteral("Nero"), true);
}

}  // namespace zv::mp4
