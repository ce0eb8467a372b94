/*
 * Collects an encoder's output in a temporary file and gives it the final name only on commit.
 * Reads, writes and seeks share one position kept here, not in the descriptor. The first write
 * error is remembered: later writes do nothing, and throwIfFailed or commit raises it as an Error
 * naming the final file. An object destroyed without a successful commit removes its temporary
 * file.
 */
#include "AudioFileSink.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zv {

QString systemErrorText(int err)
{
    switch (err) {
    case ENOSPC: return QStringLiteral("нет места на диске");
    case EDQUOT: return QStringLiteral("превышена дисковая квота");
    case EACCES:
    case EPERM: return QStringLiteral("нет прав на запись в папку");
    case EROFS: return QStringLiteral("папка доступна только для чтения");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("папка не существует");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    case EISDIR: return QStringLiteral("под этим именем уже есть папка");
    case EIO: return QStringLiteral("ошибка ввода-вывода");
    case EFBIG: return QStringLiteral("файл слишком велик");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

QString audioFileError(const QString& path, const QString& reason)
{
    // The two-argument arg fills both places in one pass, so a path holding "%2" stays as it is.
    return QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason);
}

AudioFileSink::AudioFileSink(const QString& finalPath) : finalPath_(finalPath)
{
    const QFileInfo info(finalPath);
    if (finalPath.isEmpty() || finalPath.endsWith(QLatin1Char('/')) || info.fileName().isEmpty())
        fail(QStringLiteral("не указано имя файла"));
    if (info.isDir())
        fail(systemErrorText(EISDIR));
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        fail(QStringLiteral("папка «%1» не существует").arg(folder));

    // Hidden and unique; a long name is shortened so that the prefix and suffix still fit.
    const QString stem = QStringLiteral(".") + info.fileName().left(60) + QStringLiteral(".");
    // O_EXCL refuses a name already in use, and only that error draws a new number. The 40-bit
    // number takes at most 8 base-36 digits, so a name has at most 1 + 60 + 1 + 8 + 5 = 75
    // characters.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = folder + QLatin1Char('/') + stem
            + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36)
            + QStringLiteral(".part");
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            tempPath_ = candidate;
            return;
        }
        if (errno != EEXIST)
            fail(systemErrorText(errno));
    }
    fail(systemErrorText(EEXIST));
}

AudioFileSink::~AudioFileSink()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !tempPath_.isEmpty())
        ::unlink(QFile::encodeName(tempPath_).constData());
}

int64_t AudioFileSink::write(const void* data, int64_t size)
{
    if (errno_ != 0)
        return 0;
    const char* p = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < size) {
        // pwrite may take fewer bytes than asked, so the loop goes on from p + done; the result
        // falls short of size only after an error.
        const ssize_t n = ::pwrite(fd_, p + done, size_t(size - done), pos_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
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
    // Rewriting a header must not shrink the length: after 1000 bytes, seeking to 4 and writing 4
    // leaves pos_ at 8 and length_ at 1000.
    length_ = std::max(length_, pos_);
    return done;
}

int64_t AudioFileSink::read(void* data, int64_t size)
{
    const ssize_t n = ::pread(fd_, data, size_t(size), pos_);
    if (n < 0)
        return 0;
    pos_ += n;
    return n;
}

// Moves pos_ without a system call. With length_ at 1000, -4 from SEEK_END gives 996; a target
// below zero returns -1 and leaves the position alone. Going past the end is allowed and does not
// change length_.
int64_t AudioFileSink::seek(int64_t offset, int whence)
{
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += pos_;
    else if (whence == SEEK_END)
        target += length_;
    if (target < 0)
        return -1;
    pos_ = target;
    return pos_;
}

void AudioFileSink::throwIfFailed() const
{
    if (errno_ != 0)
        fail(systemErrorText(errno_));
}

void AudioFileSink::fail(const QString& reason) const
{
    throw Error(audioFileError(finalPath_, reason));
}

void AudioFileSink::commit()
{
    throwIfFailed();
    // The data must be on the disk before the name points at it, or a crash could leave a
    // complete-looking name over a truncated file.
    if (::fsync(fd_) != 0)
        fail(systemErrorText(errno));
    const int fd = fd_;
    // Cleared before the result of close is known, so that the destructor cannot close the same
    // number again if fail throws.
    fd_ = -1;
    if (::close(fd) != 0)
        fail(systemErrorText(errno));
    // Both names lie in one folder, so the rename replaces an older file in one step; until then
    // that file is untouched.
    if (std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(finalPath_).constData()) != 0)
        fail(systemErrorText(errno));
    committed_ = true;
    const int dir = ::open(QFile::encodeName(QFileInfo(finalPath_).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {  // make the rename itself durable; a failure here loses nothing
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace zv
