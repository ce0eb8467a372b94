#pragma once
// Zip archives made with libzip for tests of the book readers: members from bytes, and
// members of zeros generated as they are compressed, so that a huge member needs no
// memory of its size.
#include <QFile>
#include <QString>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zip.h>

namespace zv::test {

struct ZipMember {
    std::string name;
    std::string bytes;
    zip_uint64_t zeros = 0;  // when not 0: the member is this many zero bytes instead
    bool stored = false;     // stored without compression (an EPUB's mimetype)
};

namespace detail {
struct Zeros {
    zip_uint64_t size, done = 0;
};

inline zip_int64_t zerosSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* z = static_cast<Zeros*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: z->done = 0; return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(len, z->size - z->done);
        std::memset(data, 0, n);
        z->done += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_FREE: delete z; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                                              -1);
    default: return -1;
    }
}
}  // namespace detail

inline void writeZip(const QString& path, const std::vector<ZipMember>& members) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr) << "zip_open " << err;
    for (const ZipMember& m : members) {
        zip_source_t* src =
            m.zeros ? zip_source_function(z, detail::zerosSource, new detail::Zeros{m.zeros})
                    : zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
        ASSERT_NE(src, nullptr);
        const zip_int64_t index = zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(z);
        if (m.stored)
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (m.zeros)
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     1);  // fast
    }
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

}  // namespace zv::test
