/*
 * Finds a book's fragment files by their names, orders them by label and writes the playlist from
 * them. The folder is the source of truth for which files are listed; the old playlist serves just
 * as a store of playing times. writePlaylist reads those times first, then goes through the
 * fragments, measuring where no time can be reused, and writes the new list in one go at the end.
 * The same name pattern decides what belongs to the book throughout, so the place a fragment is
 * given and its place in the list agree.
 */
#include "Playlist.h"

#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {
namespace {
QDir dirOf(const QString& folder) { return QDir(folder.isEmpty() ? QStringLiteral(".") : folder); }

// Book and format are escaped, so a name such as "C++ (1)" is matched literally. The anchors keep
// similar books apart: for "Book" and "mp3", "1-500 Book.mp3" matches and "1-500 Book 2.mp3" does
// not.
QRegularExpression fragmentName(const QString& book, const QString& formatName) {
    return QRegularExpression(QStringLiteral("^(\\d+)-(\\d+) ") + QRegularExpression::escape(book) +
                              QStringLiteral("\\.") + QRegularExpression::escape(formatName) +
                              QStringLiteral("$"));
}

// Compared as numbers, 501 comes before 1001, which a comparison of the names as text would
// reverse.
struct Label {
    qulonglong start = 0, end = 0;
    bool operator<(const Label& o) const {
        return start != o.start ? start < o.start : end < o.end;
    }
};

Label labelOf(const QRegularExpressionMatch& m) {
    return {m.captured(1).toULongLong(), m.captured(2).toULongLong()};
}

using Fragments = std::vector<std::pair<Label, QString>>;

Fragments fragmentsIn(const QString& folder, const QString& book, const QString& formatName) {
    const QRegularExpression pattern = fragmentName(book, formatName);
    Fragments found;
    for (const QString& name : dirOf(folder).entryList(QDir::Files))
        if (const QRegularExpressionMatch m = pattern.match(name); m.hasMatch())
            found.push_back({labelOf(m), name});
    return found;
}

QStringList inLabelOrder(Fragments fragments) {
    std::sort(fragments.begin(), fragments.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    for (const auto& f : fragments) names << f.second;
    return names;
}

// The listed files of an existing playlist and their times. Only a playlist of our own
// is read: a link planted at its name in a shared folder could lead to any file (one
// that never ends, a pipe that never answers), and what it lists is measured anew.
QHash<QString, double> listedSeconds(const QString& path) {
    QHash<QString, double> seconds;
    // O_NOFOLLOW makes opening a link fail, and O_NONBLOCK keeps the open from waiting on a pipe
    // until fstat below can turn it away.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) return seconds;
    QFile file;
    // The file takes over the descriptor when open succeeds; on the failure path it is closed by
    // hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return seconds;
    }
    double pending = -1;
    bool havePending = false;
    // A time waits in `pending` for the next line that is no comment: "#EXTINF:125,Title" followed
    // by "1-500 Book.mp3" stores 125 under that file name.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("#EXTINF:"))) {
            bool ok = false;
            pending = line.mid(8).section(QLatin1Char(','), 0, 0).toDouble(&ok);
            havePending = ok;
        } else if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            if (havePending) seconds.insert(line, pending);
            // Cleared after each file name, so a name without its own time does not inherit the
            // one before.
            havePending = false;
        }
    }
    return seconds;
}
}  // namespace

QString playlistPath(const QString& folder, const QString& book) {
    return dirOf(folder).filePath(book + QStringLiteral(".m3u8"));
}

QStringList bookFragments(const QString& folder, const QString& book, const QString& formatName) {
    return inLabelOrder(fragmentsIn(folder, book, formatName));
}

// A fragment not yet in the folder is placed by its label: with 1-500 and 1001-1500 present,
// 501-1000 gets place 2.
int playlistPlace(const QString& folder, const QString& book, const QString& formatName,
                  const QString& fileName) {
    Fragments fragments = fragmentsIn(folder, book, formatName);
    if (std::none_of(fragments.begin(), fragments.end(),
                     [&](const auto& f) { return f.second == fileName; })) {
        const QRegularExpressionMatch m = fragmentName(book, formatName).match(fileName);
        // A name without a label (never built by a run) goes last.
        const Label label = m.hasMatch() ? labelOf(m) : Label{~0ULL, ~0ULL};
        fragments.push_back({label, fileName});
    }
    return int(inLabelOrder(std::move(fragments)).indexOf(fileName)) + 1;
}

void writePlaylist(const QString& folder, const QString& book, const QString& formatName,
                   const QString& freshFileName, const MeasureSeconds& measure,
                   const PlaylistTitles& titles) {
    const QString path = playlistPath(folder, book);
    // The old times must be read before the playlist is replaced at the end.
    const QHash<QString, double> listed = listedSeconds(path);
    const QDir dir = dirOf(folder);
    const QRegularExpression pattern = fragmentName(book, formatName);
    QByteArray entries;
    long long total = 0;
    for (const QString& name : bookFragments(folder, book, formatName)) {
        const auto it = listed.constFind(name);
        const double seconds =
            (it != listed.cend() && name != freshFileName) ? *it : measure(dir.filePath(name));
        // Times are rounded before they are added, so the total equals the sum of the listed
        // seconds: 12.6 is listed and counted as 13. Unknown times are written as -1 and left out
        // of the total.
        const long long whole = seconds < 0 ? -1 : std::llround(seconds);
        if (whole > 0) total += whole;
        QString title;
        if (titles.fragment) {
            // The name came through the same pattern, so the match holds and both numbers are
            // there.
            const Label label = labelOf(pattern.match(name));
            title = titles.fragment(label.start, label.end);
        }
        // One line each: a title cannot break the list.
        title.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Takes off the format and its dot: "1-500 Book.mp3" becomes "1-500 Book".
        if (title.isEmpty()) title = name.left(name.size() - formatName.size() - 1);
        entries += "#EXTINF:" + QByteArray::number(whole) + "," + title.toUtf8() + "\n" +
                   name.toUtf8() + "\n";
    }
    QByteArray out = "#EXTM3U\n";
    // simplified turns line breaks into spaces, which keeps the book's title on its one line.
    out += "#PLAYLIST:" + (titles.book.isEmpty() ? book : titles.book).simplified().toUtf8() + "\n";
    // Hours are not padded, minutes and seconds are: 3725 seconds give 1:02:05.
    out += QStringLiteral("# Общая длительность: %1:%2:%3\n")
               .arg(total / 3600)
               .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(total % 60, 2, 10, QLatin1Char('0'))
               .toUtf8();
    out += entries;
    writeFileAtomically(path, std::string_view(out.constData(), size_t(out.size())),
                        LinkAtName::Replace);
}

}  // namespace zv
