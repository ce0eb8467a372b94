#include "ReplacingFile.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {
namespace {

constexpr const char kMarker[] = ".zvtmp-";

// The temporary name with six fresh letters or digits in place of the pattern's "XXXXXX".
QByteArray freshName(const QByteArray& folder, const QByteArray& fileName) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folder + '.' + fileName + kMarker;
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

}  // namespace

QString temporaryNamePattern(const QString& fileName) {
    return u'.' + fileName + QLatin1String(kMarker) + QStringLiteral("XXXXXX");
}

QString temporaryNameTarget(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.zvtmp-[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch m = pattern.match(name);
    return m.hasMatch() ? m.captured(1) : QString();
}

ReplacingFile::ReplacingFile(QByteArray target) : target_(std::move(target)) {
    const qsizetype slash = target_.lastIndexOf('/');
    folder_ = slash < 0 ? QByteArray() : target_.left(slash + 1);
    const QByteArray fileName = target_.mid(slash + 1);
    // Only a regular file's permissions carry over: a link at the name is no file of ours.
    struct stat old {};
    const bool keepMode = ::lstat(target_.constData(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = keepMode ? old.st_mode & 07777 : 0666;

    fd_ = ::open(folder_.isEmpty() ? "." : folder_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                 mode);
    // File systems without unnamed files refuse in one of these ways.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            temporary_ = freshName(folder_, fileName);
            fd_ = ::open(temporary_.constData(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) temporary_.clear();
    }
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // The mode asked for at the open is cut by the umask; an old file's is kept whole.
    if (keepMode && ::fchmod(fd_, mode) != 0) error_ = errno;
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
}

int ReplacingFile::commit() {
    if (fd_ < 0) return error_ != 0 ? error_ : EBADF;
    if (error_ != 0) return error_;
    // The data on the disk before a name points at it, or a crash could leave a
    // complete-looking name over a truncated file.
    if (::fsync(fd_) != 0) return error_ = errno;
    if (temporary_.isEmpty()) {
        // An unnamed file gets a temporary name first: linking it straight to the target
        // would fail where a file is already there.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        const QByteArray fileName = target_.mid(target_.lastIndexOf('/') + 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = freshName(folder_, fileName);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = name;
                break;
            }
            if (errno != EEXIST) return error_ = errno;
        }
        if (temporary_.isEmpty()) return error_ = EEXIST;
    }
    if (::rename(temporary_.constData(), target_.constData()) != 0) return error_ = errno;
    temporary_.clear();
    ::close(fd_);  // the data is on the disk already
    fd_ = -1;
    // The rename itself made durable; a failure here loses nothing.
    const int dir = ::open(folder_.isEmpty() ? "." : folder_.constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

}  // namespace zv
