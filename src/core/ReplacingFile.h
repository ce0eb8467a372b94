#pragma once
// A file made whole under a temporary name in its target's folder, then renamed over the
// target. The rename replaces whatever the target's name holds, a symbolic link included,
// and never writes through one: in a folder others may write into, a link planted at the
// name would otherwise have us overwrite any file of ours it points at.
//
// While it is written the file has no name where the file system allows (O_TMPFILE), so a
// crash leaves nothing; elsewhere it is ".NAME.zvtmp-XXXXXX" beside the target, a name of
// ours that temporaryNameTarget recognises, so that a later run may remove what a crash left.
#include <QByteArray>
#include <QString>

namespace zv {

class ReplacingFile {
public:
    // Opens the temporary file for `target`, a path in the file system's bytes. An existing
    // regular file's permissions carry over. On failure fd() is -1 and error() says why.
    explicit ReplacingFile(QByteArray target);
    ~ReplacingFile();  // closes it, and removes the temporary file unless committed

    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    int fd() const { return fd_; }
    int error() const { return error_; }  // an errno value, 0 when none
    const QByteArray& target() const { return target_; }

    // Puts the data on the disk, the file in place and the rename on the disk too; the file
    // is closed. 0, or the errno value of the step that failed (the target is then as it was).
    int commit();

private:
    QByteArray target_;
    QByteArray folder_;
    QByteArray temporary_;  // the temporary file's name, empty while it has none
    int fd_ = -1;
    int error_ = 0;
};

// The temporary name a file named `fileName` (no folder) is written under, with the six
// characters that make it unique left as "XXXXXX".
QString temporaryNamePattern(const QString& fileName);
// The name of the file that `name` (no folder) is our temporary file for; empty when it is
// not one of our temporary names.
QString temporaryNameTarget(const QString& name);

}  // namespace zv
