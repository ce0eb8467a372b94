#include "Subtitles.h"

#include "AudioFileSink.h"

#include <QFileInfo>
#include <algorithm>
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
            out += escaped(i == 0 ? w.lead.trimmed() : w.lead);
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
            out += escaped(i == 0 ? w.lead.trimmed() : w.lead);
            out += u'<' + lrcTime(millis(t, w.begin)) + u'>' + escaped(w.word);
        }
        // The line's end: where the last word stops being heard.
        out += escaped(cue.tail) + u'<' + lrcTime(millis(t, cue.end)) + QStringLiteral(">\n");
    }
    return out.toUtf8();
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
    writeWhole(*vtt_, webVtt(timeline));
    writeWhole(*lrc_, enhancedLrc(timeline, tags));
}

void SubtitleFiles::commit() {
    vtt_->commit();
    lrc_->commit();
}

}  // namespace zv
