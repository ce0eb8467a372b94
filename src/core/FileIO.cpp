/*
 * Turns text into CR LF lines, and reads and replaces whole files, raising Error when the system
 * refuses. Both file functions go through fileSystemName for the name on disk but keep the
 * caller's path for messages. Writing goes to a ReplacingFile, whose commit puts the finished data
 * at the target name.
 */
#include "FileIO.h"

#include "Error.h"
#include "FileNames.h"
#include "MessageTranslation.h"
#include "ReplacingFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zv {

std::string joinTextLines(std::string_view bytes) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::string out;
    // Room for one added byte per 32 bytes of text and a final CR LF; shorter lines only make the
    // string grow.
    out.reserve(bytes.size() + bytes.size() / 32 + 2);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* e = p;
        while (e < end && *e != '\r' && *e != '\n') ++e;
        out.append(p, e);
        out += "\r\n";
        if (e == end) break;
        // CR LF is stepped over as one line end, so "a\r\nb\r\rc" gives the lines a, b, an empty
        // one and c. A line end at the very end of the text adds no empty line.
        p = (*e == '\r' && e + 1 < end && e[1] == '\n') ? e + 2 : e + 1;
    }
    return out;
}

namespace {
QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
}  // namespace

std::string readFileBytes(const QString& path) {
    // Opened by the bytes of its name, so that a name Qt cannot spell opens too.
    const int fd = ::open(fileSystemName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(
            Messages::tr("Не удалось открыть файл «%1». %2").arg(path, systemReason(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(
            Messages::tr("Не удалось открыть файл «%1». %2").arg(path, file.errorString()));
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(std::max<qint64>(file.size(), 0)));
    qint64 got = 0;
    // The size is a hint: read on until the end, however long the file has become.
    for (;;) {
        // A full buffer must grow before the read: asking for 0 bytes would return 0 and pass for
        // the end of the file.
        if (got == static_cast<qint64>(bytes.size())) bytes.resize(bytes.size() + 65536);
        const qint64 n = file.read(bytes.data() + got, static_cast<qint64>(bytes.size()) - got);
        if (n < 0)
            throw Error(
                Messages::tr("Не удалось прочитать файл «%1». %2").arg(path, file.errorString()));
        if (n == 0) break;
        got += n;
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

void writeFileAtomically(const QString& path, std::string_view bytes, LinkAtName link) {
    // Opened by the bytes of its name, so that a name Qt cannot spell is written too.
    QByteArray target = fileSystemName(path);
    // realpath gives null for a name that does not exist yet, and the name then stays as it was.
    if (link == LinkAtName::Follow)
        if (char* real = ::realpath(target.constData(), nullptr)) {
            target = real;
            std::free(real);
        }
    ReplacingFile file(target);
    if (file.fd() < 0)
        throw Error(Messages::tr("Не удалось создать файл «%1». %2")
                        .arg(path, systemReason(file.error())));
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
        // An interrupted write leaves both error and done as they were, so the same bytes are
        // tried again; a partial write goes on from done.
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    // Reached without an error only when every byte is written. Otherwise the destructor drops the
    // temporary file and the target keeps its old content.
    if (!error) error = file.commit();
    if (error)
        throw Error(
            Messages::tr("Не удалось записать файл «%1». %2").arg(path, systemReason(error)));
}

}  // namespace zv
