#pragma once
// Reading a read-along book back as a reader would: epubcheck over the whole, and each
// chapter's media overlay with the ids of its text document.
#include "Programs.h"
#include "ZipArchive.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace zv::test {

// epubcheck's verdict: exit code 0 and no error or warning in what it says.
struct EpubCheck {
    bool passed = false;
    QString report;
};

// Debian's epubcheck is the jar itself, which runs as a program only where the system knows
// how to start jars: java starts it anywhere.
inline EpubCheck epubcheck(const QString& path) {
    const ProcessResult r = runProgram(
        QStringLiteral("java"), {QStringLiteral("-jar"),
                                 QFileInfo(QStringLiteral("/usr/bin/epubcheck")).canonicalFilePath(),
                                 QStringLiteral("-q"), path});
    EpubCheck check;
    check.report = QString::fromUtf8(r.out + r.err);
    check.passed = r.exitCode == 0 && !check.report.contains(QLatin1String("ERROR")) &&
                   !check.report.contains(QLatin1String("WARNING")) &&
                   !check.report.contains(QLatin1String("FATAL"));
    return check;
}

// "H:MM:SS.mmm", "MM:SS.mmm" or "12.5s" into seconds; -1 when it is none of these.
inline double clockSeconds(const QString& value) {
    static const QRegularExpression full(QStringLiteral("^(?:(\\d+):)?(\\d{1,2}):(\\d{2}(?:\\.\\d+)?)$"));
    static const QRegularExpression timed(QStringLiteral("^(\\d+(?:\\.\\d+)?)s$"));
    if (const auto m = full.match(value); m.hasMatch())
        return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
               m.captured(3).toDouble();
    if (const auto m = timed.match(value); m.hasMatch()) return m.captured(1).toDouble();
    return -1;
}

struct SmilPar {
    QString document;  // the text's file, as the overlay names it
    QString id;        // the fragment in it
    QString audio;
    double begin = -1;
    double end = -1;
};

inline std::vector<SmilPar> smilPars(const QByteArray& smil) {
    std::vector<SmilPar> pars;
    QXmlStreamReader r(smil);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == QLatin1String("par")) pars.emplace_back();
        if (pars.empty()) continue;
        const auto a = r.attributes();
        if (r.name() == QLatin1String("text")) {
            const QString src = a.value(QLatin1String("src")).toString();
            pars.back().document = src.section(QLatin1Char('#'), 0, 0);
            pars.back().id = src.section(QLatin1Char('#'), 1);
        } else if (r.name() == QLatin1String("audio")) {
            pars.back().audio = a.value(QLatin1String("src")).toString();
            pars.back().begin = clockSeconds(a.value(QLatin1String("clipBegin")).toString());
            pars.back().end = clockSeconds(a.value(QLatin1String("clipEnd")).toString());
        }
    }
    return pars;
}

// The elements' ids of an XHTML document, each with its text; false in *wellFormed when the
// XML is broken.
struct XhtmlIds {
    QStringList ids;
    QStringList texts;
    bool wellFormed = false;
};

inline XhtmlIds xhtmlIds(const QByteArray& xhtml) {
    XhtmlIds out;
    QXmlStreamReader r(xhtml);
    std::vector<int> open;  // the places in out of the elements being read, -1 without an id
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString id = r.attributes().value(QLatin1String("id")).toString();
            if (id.isEmpty()) {
                open.push_back(-1);
            } else {
                open.push_back(int(out.ids.size()));
                out.ids << id;
                out.texts << QString();
            }
        } else if (r.isEndElement()) {
            open.pop_back();
        } else if (r.isCharacters()) {
            for (const int i : open)
                if (i >= 0) out.texts[i] += r.text();
        }
    }
    out.wellFormed = !r.hasError();
    return out;
}

}  // namespace zv::test
