#pragma once
// What a recorded M4B or MP3 file holds beyond its audio, read the way players read it:
// ffprobe's chapters, and the MP4 box tree.
#include "AudioFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QStringList>
#include <utility>
#include <vector>

namespace zv::test {

struct ProbedChapter {
    QString title;
    double start = 0;
    double end = 0;
};

inline std::vector<ProbedChapter> ffprobeChapters(const QString& path) {
    const ProcessResult r = runProgram(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                    QStringLiteral("-show_chapters"), QStringLiteral("-of"),
                                    QStringLiteral("json"), path});
    std::vector<ProbedChapter> out;
    // A failed run looks the same to the caller as a file without chapters.
    if (r.exitCode != 0) return out;
    for (const auto& v :
         QJsonDocument::fromJson(r.out).object()[QStringLiteral("chapters")].toArray()) {
        const QJsonObject c = v.toObject();
        out.push_back({c[QStringLiteral("tags")].toObject()[QStringLiteral("title")].toString(),
                       c[QStringLiteral("start_time")].toString().toDouble(),
                       c[QStringLiteral("end_time")].toString().toDouble()});
    }
    return out;
}

// What ffprobe finds of an M4B's QuickTime chapter track: its text stream's sample count
// and whether it warned that the audio's chapter reference points at no track.
struct ProbedChapterTrack {
    int samples = -1;  // -1: no text stream
    bool danglingReference = false;
};

inline ProbedChapterTrack ffprobeChapterTrack(const QString& path) {
    const ProcessResult r = runProgram(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("warning"), QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    ProbedChapterTrack out;
    out.danglingReference = r.err.contains("Referenced QT chapter track not found");
    for (const auto& v :
         QJsonDocument::fromJson(r.out).object()[QStringLiteral("streams")].toArray()) {
        const QJsonObject s = v.toObject();
        if (s[QStringLiteral("codec_tag_string")].toString() == QLatin1String("text"))
            out.samples = s[QStringLiteral("nb_frames")].toString().toInt();
    }
    return out;
}

// The boxes of an MP4 file as paths ("moov/udta/chpl"), in file order; containers are
// entered, the others listed only.
inline QStringList mp4Boxes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray d = f.readAll();
    QStringList out;
    // Big-endian read without a bounds check: callers make sure four bytes remain. The quint8
    // casts keep bytes from 0x80 up from being sign-extended.
    const auto be32 = [&](qsizetype at) {
        return (quint32(quint8(d[at])) << 24) | (quint32(quint8(d[at + 1])) << 16) |
               (quint32(quint8(d[at + 2])) << 8) | quint32(quint8(d[at + 3]));
    };
    std::vector<std::pair<qsizetype, qsizetype>> todo;
    const std::function<void(qsizetype, qsizetype, const QString&)> walk =
        [&](qsizetype at, qsizetype end, const QString& parent) {
            while (at + 8 <= end) {
                qsizetype size = be32(at);
                qsizetype head = 8;
                // Size 1 means the real 64-bit size follows the type, making the header 16 bytes.
                if (size == 1 && at + 16 <= end) {
                    size = qsizetype((quint64(be32(at + 8)) << 32) | be32(at + 12));
                    head = 16;
                }
                if (size == 0) size = end - at;
                // A size below the header's could stop the walk advancing; paths already listed
                // are kept.
                if (size < head || at + size > end) return;
                const QString name = QString::fromLatin1(d.mid(at + 4, 4));
                const QString full = parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
                out << full;
                static const QStringList containers{"moov", "trak", "mdia", "minf", "stbl",
                                                    "udta", "tref", "ilst"};
                if (containers.contains(name)) walk(at + head, at + size, full);
                // Four bytes of version and flags precede the children: for a box at 100 with an
                // 8-byte header they start at 112.
                if (name == QLatin1String("meta")) walk(at + head + 4, at + size, full);
                at += size;
            }
        };
    walk(0, d.size(), {});
    return out;
}

}  // namespace zv::test
