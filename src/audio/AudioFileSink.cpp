/*
 * Backs an encoder's write, read and seek calls with positioned I/O on one temporary file, keeping
 * the position and length itself rather than in the descriptor. The constructor checks the target
 * and creates the temporary file. During encoding the first failed write is kept in errno_, later
 * writes then do nothing, and throwIfFailed() turns the code into an error naming the file. After
 * encoding come complete(), amend() if the file needs changes, and commit(), which puts it in the
 * target's place.
 */
#include "AudioFileSink.h"

#include "Error.h"
#include "MessageTranslation.h"
#include "ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zv {

QString systemErrorText(int err) {
    switch (err) {
    case ENOSPC: return Messages::tr("нет места на диске");
    case EDQUOT: return Messages::tr("превышена дисковая квота");
    case EACCES:
    case EPERM: return Messages::tr("нет прав на запись в папку");
    case EROFS: return Messages::tr("папка доступна только для чтения");
    case ENOENT:
    case ENOTDIR: return Messages::tr("папка не существует");
    case ENAMETOOLONG: return Messages::tr("слишком длинное имя файла");
    case EISDIR: return Messages::tr("под этим именем уже есть папка");
    case EIO: return Messages::tr("ошибка ввода-вывода");
    case EFBIG: return Messages::tr("файл слишком велик");
    // strerror answers in the locale's 8-bit encoding, so its text is decoded as such.
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

QString audioFileError(const QString& path, const QString& reason) {
    // Both values go in with one arg() call: with chained calls a "%2" inside the path would be
    // taken for the reason's place.
    return Messages::tr("Не удалось записать файл «%1»: %2").arg(path, reason);
}

AudioFileSink::AudioFileSink(const QString& finalPath) : finalPath_(finalPath) {
    const QFileInfo info(finalPath);
    if (finalPath.isEmpty() || finalPath.endsWith(QLatin1Char('/')) || info.fileName().isEmpty())
        fail(Messages::tr("не указано имя файла"));
    // A symbolic link at the name is replaced like any file: only a real folder is in the way.
    if (info.isDir() && !info.isSymLink()) fail(systemErrorText(EISDIR));
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) fail(Messages::tr("папка «%1» не существует").arg(folder));
    // The reasons the temporary file cannot be made, in words.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) fail(systemErrorText(errno));
    // Replacing a file needs rights on its folder only, so a write-protected target has to be
    // refused explicitly. A link is exempt because it is itself what gets replaced.
    if (info.exists() && !info.isSymLink() && !info.isWritable())
        fail(Messages::tr("нет прав на запись в файл"));

    file_ = std::make_unique<ReplacingFile>(QFile::encodeName(finalPath));
    if (file_->fd() < 0)
        fail(file_->error() != 0 ? systemErrorText(file_->error())
                                 : Messages::tr("не удалось создать временный файл"));
    // Borrowed from file_: this class closes only readFd_ itself.
    fd_ = file_->fd();
}

AudioFileSink::~AudioFileSink() {
    if (readFd_ >= 0) ::close(readFd_);
}

int64_t AudioFileSink::write(const void* data, int64_t size) {
    if (errno_ != 0) return 0;
    const char* p = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < size) {
        // pwrite may take only part of the data, so the loop goes on from `done`. pos_ moves with
        // each part and after an error stands just behind the last byte written.
        const ssize_t n = ::pwrite(fd_, p + done, size_t(size - done), pos_);
        if (n < 0) {
            if (errno == EINTR) continue;
            errno_ = errno;
            break;
        }
        if (n == 0) {  // no progress and no error: treat as a full disk
            errno_ = ENOSPC;
            break;
        }
        done += n;
        pos_ += n;
    }
    // Rewriting an earlier part must not shorten the length: after 1000 bytes, a seek to 0 and 44
    // more bytes, pos_ is 44 and length_ still 1000.
    length_ = std::max(length_, pos_);
    return done;
}

// A failure gives 0 and leaves pos_ in place; unlike a failed write, it is not kept in errno_.
int64_t AudioFileSink::read(void* data, int64_t size) {
    const int64_t n = readAt(data, size, pos_);
    if (n < 0) return 0;
    pos_ += n;
    return n;
}

int64_t AudioFileSink::readAt(void* data, int64_t size, int64_t offset) {
    // The file is open for writing only (it may have no name yet): its descriptor's entry
    // in /proc opens it again for reading.
    if (readFd_ < 0)
        readFd_ = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fd_)).constData(),
                         O_RDONLY | O_CLOEXEC);
    if (readFd_ < 0) return -1;
    int64_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(readFd_, static_cast<char*>(data) + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // The end of the file is no error: the caller gets the shorter count.
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Only moves pos_, without a system call. A target past the end is accepted, and length_ grows
// only once something is written there. With length_ at 1000, SEEK_END and -44 give 956; a
// negative target returns -1 and changes nothing.
int64_t AudioFileSink::seek(int64_t offset, int whence) {
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += pos_;
    else if (whence == SEEK_END)
        target += length_;
    if (target < 0) return -1;
    pos_ = target;
    return pos_;
}

void AudioFileSink::throwIfFailed() const {
    if (errno_ != 0) fail(systemErrorText(errno_));
}

void AudioFileSink::fail(const QString& reason) const {
    throw Error(audioFileError(finalPath_, reason));
}

void AudioFileSink::complete() {
    throwIfFailed();
    // The data must be on the disk before the name points at it, or a crash could leave a
    // complete-looking name over a truncated file.
    if (::fsync(fd_) != 0) fail(systemErrorText(errno));
}

void AudioFileSink::amend(const std::function<void(const QString& openPath)>& change) {
    throwIfFailed();
    change(QStringLiteral("/proc/self/fd/%1").arg(fd_));
    // What `change` wrote came after the sync in complete(), so it needs one of its own before the
    // rename.
    if (::fsync(fd_) != 0) fail(systemErrorText(errno));
}

void AudioFileSink::commit(const std::function<void(const QString& openPath)>& beforeRename) {
    if (beforeRename) amend(beforeRename);
    throwIfFailed();
    if (readFd_ >= 0) ::close(readFd_);
    // Keeps the destructor from closing the same number again, which may belong to another file by
    // then.
    readFd_ = -1;
    if (const int err = file_->commit(); err != 0) fail(systemErrorText(err));
    fd_ = -1;
}

}  // namespace zv
