/*
 * Builds MP4 boxes as nested callbacks run against a BoxEmitter. Every box goes through box(),
 * which needs its body's length before the first byte, so a body runs once to be measured and
 * again to be written. Bodies must therefore be repeatable and give the same bytes each time.
 */
#include "Mp4Emit.h"

#include <limits>

namespace zv::mp4 {

void box(BoxEmitter& e, const char* type, const Body& body) {
    BoxEmitter measure;
    body(measure);
    e.be(std::uint64_t(8 + measure.size()), 4);
    e.raw(type, 4);
    // When the caller is itself measuring, the length just found is added without running the body
    // again; otherwise the runs would double with each level of nesting.
    if (e.counting())
        e.count(measure.size());
    else
        body(e);
}

void fullBox(BoxEmitter& e, const char* type, int version, std::uint32_t flags, const Body& body) {
    box(e, type, [&](BoxEmitter& b) {
        b.be((std::uint32_t(version) << 24) | flags, 4);
        body(b);
    });
}

void matrix(BoxEmitter& e) {
    for (const std::uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) e.be(v, 4);
}

void trackHeader(BoxEmitter& e, std::uint32_t flags, std::uint32_t id, std::int64_t ms, bool audio) {
    fullBox(e, "tkhd", 0, flags, [&](BoxEmitter& b) {
        b.zeros(8);  // creation and change times
        b.be(id, 4);
        b.zeros(4);
        b.be(std::uint64_t(ms), 4);
        b.zeros(8);
        b.be(0, 2);               // layer
        b.be(audio ? 1 : 0, 2);   // alternate group
        b.be(audio ? 0x100 : 0, 2);  // volume
        b.zeros(2);
        matrix(b);
        b.zeros(8);  // width, height
    });
}

void editList(BoxEmitter& e, std::int64_t ms, std::int64_t mediaTime) {
    box(e, "edts", [&](BoxEmitter& b) {
        fullBox(b, "elst", 0, 0, [&](BoxEmitter& l) {
            l.be(1, 4);
            l.be(std::uint64_t(ms), 4);
            l.be(std::uint64_t(mediaTime), 4);
            l.be(0x10000, 4);  // rate 1
        });
    });
}

void mediaHeader(BoxEmitter& e, std::uint32_t timescale, std::int64_t duration) {
    // Version 1 widens both times and the duration to 8 bytes. At a timescale of 44100, 32 bits
    // last about 27 hours.
    const bool wide = duration > std::int64_t(std::numeric_limits<std::uint32_t>::max());
    fullBox(e, "mdhd", wide ? 1 : 0, 0, [&](BoxEmitter& b) {
        b.zeros(wide ? 16 : 8);
        b.be(timescale, 4);
        b.be(std::uint64_t(duration), wide ? 8 : 4);
        b.be(0x55c4, 2);  // language: undetermined
        b.zeros(2);
    });
}

void handler(BoxEmitter& e, const char* type, const char* maker, const QByteArray& name) {
    fullBox(e, "hdlr", 0, 0, [&](BoxEmitter& b) {
        b.zeros(4);
        b.raw(type, 4);
        b.raw(maker, 4);
        b.zeros(8);
        b.raw(name);
        // The zero byte ends the name, which is stored as a C string.
        b.zeros(1);
    });
}

void dataReference(BoxEmitter& e) {
    box(e, "dinf", [&](BoxEmitter& b) {
        fullBox(b, "dref", 0, 0, [&](BoxEmitter& d) {
            d.be(1, 4);
            // Flag 1 marks the data as local, so no address follows: this box takes 12 bytes, dref
            // 28 and dinf 36.
            fullBox(d, "url ", 0, 1, [](BoxEmitter&) {});  // the data is in this file
        });
    });
}

void item(BoxEmitter& e, const char* key, std::uint32_t type, const QByteArray& payload) {
    box(e, key, [&](BoxEmitter& b) {
        box(b, "data", [&](BoxEmitter& d) {
            d.be(type, 4);
            d.zeros(4);  // locale
            d.raw(payload);
        });
    });
}

}  // namespace zv::mp4
