#pragma once
// The file an encoder writes into (a ReplacingFile): the audio goes to a temporary file in
// the target's folder and replaces the target only when complete, keeping an existing
// file's permissions. A symbolic link at the name is replaced, not written through: books
// are recorded in folders that others may share, where a link planted at a fragment's
// name would otherwise turn the recording into a write of whatever file it points at. A
// failure or a crash never leaves a truncated file under the final name, nor touches a
// file already there. Encoders reach the file through plain
// write and seek calls (the libraries' own I/O hooks), so that the first system error is
// kept and reported in words that name the file, instead of being lost inside a library.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>


namespace zv {

class ReplacingFile;

class AudioFileSink {
public:
    // Checks the name and its folder and creates the temporary file. Throws zv::Error.
    explicit AudioFileSink(const QString& finalPath);
    ~AudioFileSink();  // discards the temporary file unless commit() has succeeded

    AudioFileSink(const AudioFileSink&) = delete;
    AudioFileSink& operator=(const AudioFileSink&) = delete;

    // Return what a C library expects (bytes done, new position, -1); a failure is kept.
    // The encoding thread's calls: write, read, seek, tell, length, complete.
    int64_t write(const void* data, int64_t size);
    int64_t read(void* data, int64_t size);
    int64_t seek(int64_t offset, int whence);
    // Reads at a position without moving; -1 on failure.
    int64_t readAt(void* data, int64_t size, int64_t offset);
    int64_t tell() const { return pos_; }
    int64_t length() const { return length_; }

    bool failed() const { return errno_ != 0; }
    // Throws the kept system error, if any, as a zv::Error naming the file.
    void throwIfFailed() const;
    [[noreturn]] void fail(const QString& reason) const;

    // Puts the written data on the disk. Throws zv::Error.
    void complete();
    // Replaces the target with the complete file. beforeRename, when given, may still change
    // the complete file first, through the path it is handed (/proc/self/fd/N: the
    // temporary file may have no name of its own); what it wrote is put on the disk too.
    // Throws zv::Error, beforeRename's included.
    void commit(const std::function<void(const QString& openPath)>& beforeRename = {});
    // What commit's beforeRename does, ahead of it: on the thread that made the file, so
    // that the commit itself (on the window's thread) is only the rename.
    void amend(const std::function<void(const QString& openPath)>& change);

    const QString& finalPath() const { return finalPath_; }

private:
    QString finalPath_;
    std::unique_ptr<ReplacingFile> file_;
    int fd_ = -1;
    int readFd_ = -1;  // the temporary file opened again for reading, when asked to read
    int64_t pos_ = 0;
    int64_t length_ = 0;
    int errno_ = 0;
};

// "Не удалось записать файл «path»: reason" — every recording error reads this way.
QString audioFileError(const QString& path, const QString& reason);

// Plain Russian words for a system error code (strerror's text for the rare ones).
QString systemErrorText(int err);

}  // namespace zv
