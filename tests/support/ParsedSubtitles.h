#pragma once
// Subtitle files read back as a player reads them: WebVTT cues and enhanced LRC lines with
// their times and the words they show, each word with the inline timestamp before it.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zv::test {

struct ParsedWord {
    QString text;
    std::int64_t ms = -1;  // the timestamp right before it; -1: none
};

struct ParsedCue {
    std::int64_t begin = 0, end = -1;  // ms; LRC: end is the line's closing timestamp
    QString text;                      // without timestamps, references resolved
    std::vector<ParsedWord> words;
};

struct ParsedSubtitles {
    bool valid = false;  // the header (WebVTT) and every line understood
    QStringList tags;    // LRC: "ti:...", in order
    std::vector<ParsedCue> cues;

    std::vector<QString> words() const {
        std::vector<QString> out;
        for (const ParsedCue& c : cues)
            for (const ParsedWord& w : c.words) out.push_back(w.text);
        return out;
    }
};

inline QString unescapeReferences(QString s) {
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// Runs of letters and digits: the words a listener reads.
inline std::vector<QString> lettersAndDigits(const QString& text) {
    std::vector<QString> out;
    QString w;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            w += c;
        } else if (!w.isEmpty()) {
            out.push_back(w);
            w.clear();
        }
    }
    if (!w.isEmpty()) out.push_back(w);
    return out;
}

// A cue's text with its timestamps ("<00:01:02.345>" or "<01:02.34>"): the words, each with
// the timestamp that stands right before it (or before the signs before it).
inline void splitTimedText(const QString& body, std::int64_t (*toMs)(const QString&),
                           const QRegularExpression& stamp, ParsedCue& cue) {
    qsizetype at = 0;
    std::int64_t pending = -1;
    const auto take = [&](const QString& piece) {
        const QString plain = unescapeReferences(piece);
        cue.text += plain;
        for (const QString& w : lettersAndDigits(plain)) {
            cue.words.push_back({w, pending});
            pending = -1;
        }
    };
    for (QRegularExpressionMatchIterator it = stamp.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        take(body.mid(at, m.capturedStart() - at));
        pending = toMs(m.captured(1));
        at = m.capturedEnd();
    }
    take(body.mid(at));
    if (pending >= 0) cue.end = pending;  // a timestamp after the last word: the line's end
}

inline std::int64_t vttMs(const QString& t) {
    static const QRegularExpression re(QStringLiteral("^(\\d{2,}):(\\d{2}):(\\d{2})\\.(\\d{3})$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch()) return -1;
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 +
            m.captured(3).toLongLong()) * 1000 + m.captured(4).toLongLong();
}

inline std::int64_t lrcMs(const QString& t) {
    static const QRegularExpression re(QStringLiteral("^(\\d{2,}):(\\d{2})\\.(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch()) return -1;
    return (m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 1000 +
           m.captured(3).toLongLong() * 10;
}

inline ParsedSubtitles parseWebVtt(const QByteArray& bytes) {
    ParsedSubtitles out;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (lines.isEmpty() || lines[0] != QStringLiteral("WEBVTT")) return out;
    static const QRegularExpression timing(
        QStringLiteral("^([0-9:.]+) --> ([0-9:.]+)$"));
    static const QRegularExpression stamp(QStringLiteral("<([0-9:.]+)>"));
    bool ok = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QRegularExpressionMatch m = timing.match(lines[i]);
        if (!m.hasMatch()) {
            ok = false;
            continue;
        }
        ParsedCue cue;
        cue.begin = vttMs(m.captured(1));
        cue.end = vttMs(m.captured(2));
        if (cue.begin < 0 || cue.end < 0) ok = false;
        // The cue's text: the lines up to a blank one.
        QString body;
        while (i + 1 < lines.size() && !lines[i + 1].isEmpty()) body += lines[++i] + u'\n';
        if (body.isEmpty() || body.contains(QStringLiteral("-->"))) ok = false;
        const std::int64_t end = cue.end;
        splitTimedText(body.trimmed(), vttMs, stamp, cue);
        cue.end = end;  // a WebVTT cue's end is in its timing line
        if (!cue.words.empty() && cue.words[0].ms < 0) cue.words[0].ms = cue.begin;
        out.cues.push_back(std::move(cue));
    }
    out.valid = ok;
    return out;
}

inline ParsedSubtitles parseLrc(const QByteArray& bytes) {
    ParsedSubtitles out;
    static const QRegularExpression tag(QStringLiteral("^\\[([a-z]+:[^\\]]*)\\]$"));
    static const QRegularExpression line(QStringLiteral("^\\[([0-9:.]+)\\](.*)$"));
    static const QRegularExpression stamp(QStringLiteral("<([0-9:.]+)>"));
    bool ok = true;
    for (const QString& l : QString::fromUtf8(bytes).split(u'\n')) {
        if (l.isEmpty()) continue;
        if (const QRegularExpressionMatch t = tag.match(l); t.hasMatch()) {
            out.tags << t.captured(1);
            continue;
        }
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch() || lrcMs(m.captured(1)) < 0) {
            ok = false;
            continue;
        }
        ParsedCue cue;
        cue.begin = lrcMs(m.captured(1));
        splitTimedText(m.captured(2), lrcMs, stamp, cue);
        out.cues.push_back(std::move(cue));
    }
    out.valid = ok;
    return out;
}

// What holds for any subtitles of ours: cues in order and one after another, every word
// timed within its cue, the times rising. A WebVTT cue ends after it begins (it is held for
// a millisecond at least, which may reach into the next one); every LRC word has its time.
inline void expectTimesRise(const ParsedSubtitles& s, bool vtt) {
    std::int64_t last = 0, lastEnd = 0;
    for (const ParsedCue& c : s.cues) {
        EXPECT_GE(c.begin + (vtt ? 1 : 0), lastEnd) << c.text.toStdString();
        if (vtt)
            EXPECT_GT(c.end, c.begin) << c.text.toStdString();
        else
            EXPECT_GE(c.end, c.begin) << c.text.toStdString();
        ASSERT_FALSE(c.words.empty()) << "a cue without words";
        for (const ParsedWord& w : c.words) {
            if (w.ms < 0) {
                EXPECT_TRUE(vtt) << "an LRC word without its time: " << w.text.toStdString();
                continue;
            }
            EXPECT_GE(w.ms, last) << w.text.toStdString();
            EXPECT_GE(w.ms, c.begin) << w.text.toStdString();
            EXPECT_LE(w.ms, c.end) << w.text.toStdString();
            last = w.ms;
        }
        lastEnd = c.end;
    }
}

}  // namespace zv::test
