#pragma once
// Writing MP4 boxes: the emitter that writes them in order or only measures them, and the
// boxes every track has (its header, edit list, media header, handler, data reference).
#include "Mp4Writer.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace zv::mp4 {

// Boxes written in order, or only measured (no output): a box's size is its body measured
// before the body is written, and a table's size is known from its count alone, so that
// measuring never reads the samples.
class BoxEmitter {
public:
    explicit BoxEmitter(const ByteOut* out = nullptr) : out_(out) {}
    bool counting() const { return out_ == nullptr; }
    std::int64_t size() const { return size_; }

    void raw(const char* data, std::int64_t n) {
        size_ += n;
        if (!out_) return;
        buffer_.append(data, qsizetype(n));
        if (buffer_.size() >= 64 * 1024) flush();
    }
    void raw(const QByteArray& b) { raw(b.constData(), b.size()); }
    void be(std::uint64_t v, int bytes) {
        char b[8];
        for (int i = 0; i < bytes; ++i) b[i] = char(v >> (8 * (bytes - 1 - i)));
        raw(b, bytes);
    }
    void zeros(int n) {
        for (int i = 0; i < n; ++i) be(0, 1);
    }
    void flush() {
        if (out_ && !buffer_.isEmpty()) (*out_)(buffer_.constData(), buffer_.size());
        buffer_.clear();
    }
    // A table of `count` entries of `width` bytes: measured from its count, filled only
    // when written.
    void table(std::int64_t count, int width, const std::function<void()>& fill) {
        if (counting()) {
            size_ += count * width;
            return;
        }
        const std::int64_t before = size_;
        fill();
        if (size_ - before != count * width) throw Changed{};
    }
    void count(std::int64_t n) { size_ += n; }
    struct Changed {};

private:
    const ByteOut* out_;
    std::int64_t size_ = 0;
    QByteArray buffer_;
};

using Body = std::function<void(BoxEmitter&)>;

// A box of `type` around what body writes; its size is the body measured first.
void box(BoxEmitter& e, const char* type, const Body& body);
// The same with a version and flags ahead of the body.
void fullBox(BoxEmitter& e, const char* type, int version, std::uint32_t flags, const Body& body);
// The identity matrix of movie and track headers.
void matrix(BoxEmitter& e);
// A track header; ms in the movie's timescale (1000, as the muxers write it).
void trackHeader(BoxEmitter& e, std::uint32_t flags, std::uint32_t id, std::int64_t ms, bool audio);
// An edit list of one segment: ms of the movie from mediaTime of the track's media on.
void editList(BoxEmitter& e, std::int64_t ms, std::int64_t mediaTime);
void mediaHeader(BoxEmitter& e, std::uint32_t timescale, std::int64_t duration);
void handler(BoxEmitter& e, const char* type, const char* maker, const QByteArray& name);
// The data is in this file.
void dataReference(BoxEmitter& e);
// An iTunes item: its key around one data box of that type.
void item(BoxEmitter& e, const char* key, std::uint32_t type, const QByteArray& payload);

}  // namespace zv::mp4
