#pragma once
// Read-only access to the members of a zip archive (zipped FB2, EPUB) through libzip.
// Members are inflated into memory, never to a file, and the archive as a whole may
// inflate to at most kMaxInflatedBytes: a member that would pass it is refused, so a
// small archive cannot fill the memory.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

namespace zv {

class ZipArchive {
public:
    static constexpr qint64 kMaxInflatedBytes = 200LL * 1024 * 1024;

    // Opens the archive. Throws zv::Error naming the file when it is empty, is no zip
    // archive or cannot be read.
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const QString& path() const { return path_; }
    // Member names in the archive's order ("/" between folders, as stored).
    QStringList names() const;
    bool contains(const QString& name) const;
    // The member's bytes. Throws zv::Error naming the archive and the member when it is
    // missing, encrypted, damaged, or would pass the inflation limit.
    QByteArray read(const QString& name);

private:
    QString path_;
    struct zip* zip_ = nullptr;
    qint64 inflated_ = 0;  // bytes inflated so far, counted against the limit
};

}  // namespace zv
