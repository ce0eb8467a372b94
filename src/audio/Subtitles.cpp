#include "Subtitles.h"

#include "AudioFileSink.h"
#include "FileIO.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zv {

namespace {

// One word of a cue: the text since the word before (signs, blanks), then the word.
struct CueWord {
    QString lead;
    QString word;
    std::int64_t begin = 0;  // samples
};

struct Cue {
    std::int64_t begin = 0, end = 0;  // samples
    std::vector<CueWord> words;
    QString tail;  // the signs after its last word
};

// The text between two offsets of the timeline's text as a player shows it: no stress
// marks, no control characters.
QString shownBetween(const WordTimeline& t, int from, int to) {
    QString s = t.shownText(from, to - from);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = u' ';
    return s;
}

std::vector<Cue> cuesOf(const WordTimeline& t) {
    std::vector<Cue> cues;
    for (const TimedSentence& s : t.sentences) {
        const std::size_t first = s.firstWord, last = s.firstWord + s.wordCount;
        for (std::size_t a = first; a < last; a += kCueWords) {
            const std::size_t b = std::min(last, a + kCueWords);
            Cue cue;
            cue.begin = t.words[a].begin;
            cue.end = t.words[b - 1].end;
            int at = a == first ? s.start : t.words[a].start;
            for (std::size_t i = a; i < b; ++i) {
                const TimedWord& w = t.words[i];
                cue.words.push_back({shownBetween(t, at, w.start),
                                     shownBetween(t, w.start, w.start + w.length), w.begin});
                at = w.start + w.length;
            }
            // A sentence cut into cues: the signs up to the next cue's word stay with this one.
            cue.tail = shownBetween(t, at, b == last ? s.start + s.length : t.words[b].start)
                           .trimmed();
            cues.push_back(std::move(cue));
        }
    }
    return cues;
}

// Text that players read as markup, as character references.
QString escaped(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'<') out += QStringLiteral("&lt;");
        else if (c == u'>') out += QStringLiteral("&gt;");  // also keeps "-->" out of a cue
        else out += c;
    }
    return out;
}

std::int64_t millis(const WordTimeline& t, std::int64_t sample) {
    if (t.sampleRate <= 0) return 0;
    return (sample * 1000 + t.sampleRate / 2) / t.sampleRate;
}

QString vttTime(std::int64_t ms) {
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString lrcTime(std::int64_t ms) {
    const std::int64_t cs = (ms + 5) / 10;
    return QStringLiteral("%1:%2.%3")
        .arg(cs / 6000, 2, 10, QLatin1Char('0'))
        .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
}

// A tag's value on its one line, without the brackets that would end it.
QString lrcTagValue(QString s) {
    for (QChar& c : s) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = u' ';
        else if (c == u'[') c = u'(';
        else if (c == u']') c = u')';
    }
    return escaped(s.simplified());
}

void writeWhole(AudioFileSink& sink, const QByteArray& bytes) {
    sink.write(bytes.constData(), bytes.size());
    sink.complete();  // throws the write's error, a full disk included
}

}  // namespace

QByteArray webVtt(const WordTimeline& t) {
    QString out = QStringLiteral("WEBVTT\n");
    for (const Cue& cue : cuesOf(t)) {
        const std::int64_t begin = millis(t, cue.begin);
        // A cue must end after it begins (one held at the end of the audio included).
        const std::int64_t end = std::max(millis(t, cue.end), begin + 1);
        out += u'\n' + vttTime(begin) + QStringLiteral(" --> ") + vttTime(end) + u'\n';
        // The first word's start is the cue's; a timestamp must lie after the one before
        // and before the cue's end, so a word heard at the same millisecond goes without.
        std::int64_t last = begin;
        for (std::size_t i = 0; i < cue.words.size(); ++i) {
            const CueWord& w = cue.words[i];
            out += escaped(w.lead);
            const std::int64_t at = millis(t, w.begin);
            if (i > 0 && at > last && at < end) {
                out += u'<' + vttTime(at) + u'>';
                last = at;
            }
            out += escaped(w.word);
        }
        out += escaped(cue.tail) + u'\n';
    }
    return out.toUtf8();
}

QByteArray enhancedLrc(const WordTimeline& t, const AudioTags& tags) {
    QString out;
    const std::pair<const char*, QString> fields[] = {
        {"ti", tags.title}, {"ar", tags.artist}, {"al", tags.album}};
    for (const auto& [key, value] : fields) {
        const QString v = lrcTagValue(value);
        if (!v.isEmpty()) out += u'[' + QLatin1String(key) + u':' + v + QStringLiteral("]\n");
    }
    for (const Cue& cue : cuesOf(t)) {
        out += u'[' + lrcTime(millis(t, cue.begin)) + u']';
        for (std::size_t i = 0; i < cue.words.size(); ++i) {
            const CueWord& w = cue.words[i];
            out += escaped(w.lead);
            out += u'<' + lrcTime(millis(t, w.begin)) + u'>' + escaped(w.word);
        }
        // The line's end: where the last word stops being heard.
        out += escaped(cue.tail) + u'<' + lrcTime(millis(t, cue.end)) + QStringLiteral(">\n");
    }
    return out.toUtf8();
}

namespace {

// Each time the pattern finds in the line (its groups: hours or none, minutes, seconds,
// fraction), moved on by `shiftMs` and written back in the same form.
QString shifted(const QString& line, const QRegularExpression& pattern, std::int64_t shiftMs,
                bool vtt) {
    QString out;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::int64_t ms =
            vtt ? ((m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong()) * 60 +
                   m.captured(4).toLongLong()) * 1000 + m.captured(5).toLongLong()
                : (m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong()) * 1000 +
                      m.captured(4).toLongLong() * 10;
        out += line.mid(at, m.capturedStart(2) - at);
        out += vtt ? vttTime(ms + shiftMs) : lrcTime(ms + shiftMs);
        at = m.capturedEnd(vtt ? 5 : 4);
    }
    return out + line.mid(at);
}

std::int64_t shiftOf(const std::vector<double>& startSeconds, std::size_t i) {
    return i < startSeconds.size() ? std::llround(startSeconds[i] * 1000) : 0;
}

}  // namespace

QByteArray joinedWebVtt(const std::vector<QByteArray>& parts,
                        const std::vector<double>& startSeconds) {
    // Only the timing lines and the inline timestamps: a cue's text has no "-->" or "<".
    static const QRegularExpression timing(QStringLiteral(
        "^((\\d{2,}):(\\d{2}):(\\d{2})\\.(\\d{3})) --> ((\\d{2,}):(\\d{2}):(\\d{2})\\.(\\d{3}))$"));
    static const QRegularExpression stamp(
        QStringLiteral("(<(\\d{2,}):(\\d{2}):(\\d{2})\\.(\\d{3}))>"));
    static const QRegularExpression any(
        QStringLiteral("((\\d{2,}):(\\d{2}):(\\d{2})\\.(\\d{3}))"));
    QString out = QStringLiteral("WEBVTT\n");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::int64_t shift = shiftOf(startSeconds, i);
        const QStringList lines = QString::fromUtf8(parts[i]).split(u'\n');
        for (qsizetype k = 1; k < lines.size(); ++k) {  // past the header
            const QString& l = lines[k];
            if (k + 1 == lines.size() && l.isEmpty()) break;  // the final line end
            out += (timing.match(l).hasMatch() ? shifted(l, any, shift, true)
                                               : shifted(l, stamp, shift, true)) +
                   u'\n';
        }
    }
    return out.toUtf8();
}

QByteArray joinedLrc(const std::vector<QByteArray>& parts, const std::vector<double>& startSeconds) {
    static const QRegularExpression lineTime(QStringLiteral("^(\\[(\\d{2,}):(\\d{2})\\.(\\d{2}))\\]"));
    static const QRegularExpression stamp(QStringLiteral("(<(\\d{2,}):(\\d{2})\\.(\\d{2}))>"));
    static const QRegularExpression tag(QStringLiteral("^\\[([a-z]+):(.*)\\]$"));
    QString tags, lines;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::int64_t shift = shiftOf(startSeconds, i);
        // The tags of the first part that has any.
        const bool takeTags = tags.isEmpty();
        QString album;
        for (const QString& l : QString::fromUtf8(parts[i]).split(u'\n')) {
            if (l.isEmpty()) continue;
            if (const QRegularExpressionMatch t = tag.match(l); t.hasMatch()) {
                if (!takeTags) continue;
                if (t.captured(1) == QLatin1String("al")) album = t.captured(2);
                tags += l + u'\n';
                continue;
            }
            lines += shifted(shifted(l, lineTime, shift, false), stamp, shift, false) + u'\n';
        }
        // The joined file is the book: its title is the book's, not its first fragment's.
        if (takeTags && !album.isEmpty()) {
            static const QRegularExpression title(QStringLiteral("^\\[ti:.*\\]$"),
                                                  QRegularExpression::MultilineOption);
            tags.replace(title, QStringLiteral("[ti:") + album + u']');
        }
    }
    return (tags + lines).toUtf8();
}

namespace {
QString withSuffix(const QString& audioPath, const char* suffix) {
    const QFileInfo info(audioPath);
    const QString folder = audioPath.left(audioPath.size() - info.fileName().size());
    return folder + info.completeBaseName() + QLatin1String(suffix);
}
}  // namespace

QString webVttPathFor(const QString& audioPath) { return withSuffix(audioPath, ".vtt"); }
QString lrcPathFor(const QString& audioPath) { return withSuffix(audioPath, ".lrc"); }

SubtitleFiles::SubtitleFiles(const QString& audioPath)
    : vtt_(std::make_unique<AudioFileSink>(webVttPathFor(audioPath))),
      lrc_(std::make_unique<AudioFileSink>(lrcPathFor(audioPath))) {}

SubtitleFiles::~SubtitleFiles() = default;

void SubtitleFiles::write(const WordTimeline& timeline, const AudioTags& tags) {
    write(webVtt(timeline), enhancedLrc(timeline, tags));
}

void SubtitleFiles::write(const QByteArray& vtt, const QByteArray& lrc) {
    writeWhole(*vtt_, vtt);
    writeWhole(*lrc_, lrc);
}

bool joinSubtitleFiles(const QStringList& audioParts, const std::vector<double>& startSeconds,
                       const QString& targetAudio) {
    std::vector<QByteArray> vtt, lrc;
    bool any = false;
    for (const QString& part : audioParts) {
        for (const auto& [path, into] : {std::pair{webVttPathFor(part), &vtt},
                                         std::pair{lrcPathFor(part), &lrc}}) {
            // A part recorded without subtitles adds no cues, but its time.
            const bool there = QFileInfo(path).isFile();
            into->push_back(there ? QByteArray::fromStdString(readFileBytes(path)) : QByteArray());
            any = any || there;
        }
    }
    if (!any) return false;
    SubtitleFiles joined(targetAudio);
    joined.write(joinedWebVtt(vtt, startSeconds), joinedLrc(lrc, startSeconds));
    joined.commit();
    return true;
}

void SubtitleFiles::commit() {
    vtt_->commit();
    lrc_->commit();
}

}  // namespace zv
