#pragma once
// The file an encoder writes into: a hidden, uniquely named temporary file beside the final
// name, renamed over it only when complete. Encoders reach it through plain write and seek
// calls (the libraries' own I/O hooks), so that the first system error is kept and reported
// in words that name the file, instead of being lost inside a library.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace zv {

class AudioFileSink {
public:
    // Checks the name and its folder and creates the temporary file. Throws zv::Error.
    explicit AudioFileSink(const QString& finalPath);
    ~AudioFileSink();  // removes the temporary file unless commit() has succeeded

    AudioFileSink(const AudioFileSink&) = delete;
    AudioFileSink& operator=(const AudioFileSink&) = delete;

    // Return what a C library expects (bytes done, new position, -1); a failure is kept.
    int64_t write(const void* data, int64_t size);
    int64_t read(void* data, int64_t size);
    int64_t seek(int64_t offset, int whence);
    int64_t tell() const { return pos_; }
    int64_t length() const { return length_; }

    bool failed() const { return errno_ != 0; }
    // Throws the kept system error, if any, as a zv::Error naming the file.
    void throwIfFailed() const;
    [[noreturn]] void fail(const QString& reason) const;

    // Flushes to the disk, closes and renames into place. Throws zv::Error.
    void commit();

    const QString& finalPath() const { return finalPath_; }
    const QString& tempPath() const { return tempPath_; }

private:
    QString finalPath_;
    QString tempPath_;
    int fd_ = -1;
    int64_t pos_ = 0;
    int64_t length_ = 0;
    int errno_ = 0;
    bool committed_ = false;
};

// "Не удалось записать файл «path»: reason" — every recording error reads this way.
QString audioFileError(const QString& path, const QString& reason);

// Plain Russian words for a system error code (strerror's text for the rare ones).
QString systemErrorText(int err);

} // namespace zv
