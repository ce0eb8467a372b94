#include "RecordingLock.h"

#include "AudioFileSink.h"
#include "FileNames.h"


#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

struct RecordingLock::Held {
    QByteArray path;
    int fd = -1;
    ~Held() {
        // Removed while still locked, so that whoever opened it meanwhile finds, once it has
        // the lock, that its file is no longer the one at the name, and opens that again.
        ::unlink(path.constData());
        ::close(fd);
    }
};

namespace {

// The locks this process holds, by their file: one taken again, by whatever path, is shared.
using FileId = std::pair<dev_t, ino_t>;
std::mutex heldMutex;
std::map<FileId, std::weak_ptr<RecordingLock::Held>>& heldLocks() {
    static std::map<FileId, std::weak_ptr<RecordingLock::Held>> held;
    return held;
}

pid_t writtenHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    return pid_t(QByteArray(text, int(n)).trimmed().toLong());
}

}  // namespace

QString recordingLockPath(const QString& projectPath) {
    const qsizetype slash = projectPath.lastIndexOf(u'/');
    return projectPath.left(slash + 1) + u'.' + projectPath.mid(slash + 1) + QStringLiteral(".lock");
}

RecordingLock RecordingLock::take(const QString& projectPath) {
    RecordingLock lock;
    lock.path_ = recordingLockPath(projectPath);
    const QByteArray path = fileSystemName(lock.path_);
    std::lock_guard guard(heldMutex);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Opened in place, so never through a link: one planted at the name in a shared
        // folder is refused, not followed.
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Another user's lock file in a shared folder may be ours to lock, not to write.
        if (fd < 0 && errno == EACCES) fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat mine {};
        if (fd < 0 || ::fstat(fd, &mine) != 0) {
            lock.error_ = errno;
            if (fd >= 0) ::close(fd);
            return lock;
        }
        const FileId id{mine.st_dev, mine.st_ino};
        if (std::shared_ptr<Held> held = heldLocks()[id].lock()) {
            ::close(fd);
            lock.held_ = std::move(held);
            lock.outcome_ = Outcome::Taken;
            return lock;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            lock.holder_ = writtenHolder(fd);
            ::close(fd);
            if (err == EWOULDBLOCK) lock.outcome_ = Outcome::Busy;
            lock.error_ = err;
            return lock;
        }
        // The holder before may have removed the file between our open and our lock.
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 ||
            mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        // Who holds it, for the message of a recording refused.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
        }
        auto held = std::make_shared<Held>();
        held->path = path;
        held->fd = fd;
        heldLocks()[id] = held;
        lock.held_ = std::move(held);
        lock.outcome_ = Outcome::Taken;
        return lock;
    }
    lock.error_ = EAGAIN;
    return lock;
}

QString RecordingLock::refusal(bool russian) const {
    if (outcome_ == Outcome::Busy) {
        const QString who = holder_ > 0 ? (russian ? QStringLiteral(" (процесс %1)")
                                                   : QStringLiteral(" (process %1)"))
                                              .arg(holder_)
                                        : QString();
        return (russian ? QStringLiteral("Эта книга уже записывается%1; вторая запись той же "
                                         "книги не начата. Файл блокировки: %2")
                        : QStringLiteral("This book is already being recorded%1; a second "
                                         "recording of it was not started. Lock file: %2"))
            .arg(who, path_);
    }
    return (russian ? QStringLiteral("Не удалось создать файл блокировки записи «%1»: %2")
                    : QStringLiteral("Cannot make the recording's lock file %1: %2"))
        .arg(path_, russian ? systemErrorText(error_) : QString::fromLocal8Bit(std::strerror(error_)));
}

}  // namespace zv
