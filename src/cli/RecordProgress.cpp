/*
 * Turns a raw position and elapsed time into one sample, then renders that sample as text for a
 * program or a person. The renderers share number formatting and keep no state between samples.
 */
#include "RecordProgress.h"

#include <algorithm>
#include <cmath>

namespace zv {

RecordProgress progressAt(int position, int startPosition, int textLength, int fragment,
                          int fragments, double elapsedSeconds) {
    RecordProgress p;
    p.fragment = fragment;
    p.fragments = fragments;
    p.elapsed = std::max(0.0, elapsedSeconds);
    const int done = std::clamp(position, 0, textLength);
    // An empty book counts as complete, which also avoids dividing by zero.
    p.percent = textLength > 0 ? 100.0 * done / textLength : 100.0;
    // Percent covers the whole book but speed only this run: from 200 to 500 of 1000 characters in
    // 3 s gives 50%, 100 a second, 5 s remaining.
    const int recorded = std::max(0, done - startPosition);
    p.cps = p.elapsed > 0 ? recorded / p.elapsed : 0;
    // Without a speed yet, the time is unknown (-1) unless the end is already reached.
    p.remaining = p.cps > 0 ? (textLength - done) / p.cps : (done >= textLength ? 0 : -1);
    return p;
}

namespace {
QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }

QString clock(double seconds) {
    if (seconds < 0) return QStringLiteral("?");
    // Rounding before the split carries over: 59.6 gives 1:00, not 0:60.
    const long s = std::lround(seconds);
    const long h = s / 3600, m = s / 60 % 60, sec = s % 60;
    // Minutes are zero-padded only after hours: 65 gives 1:05, 3725 gives 1:02:05.
    const QString mmss = QStringLiteral("%1:%2").arg(m, h ? 2 : 1, 10, QChar(u'0')).arg(sec, 2, 10, QChar(u'0'));
    return h ? QStringLiteral("%1:%2").arg(h).arg(mmss) : mmss;
}
}  // namespace

QString progressJson(const RecordProgress& p) {
    return QStringLiteral(
               "{\"percent\":%1,\"fragment\":%2,\"fragments\":%3,\"cps\":%4,\"elapsed\":%5,"
               "\"remaining\":%6}")
        .arg(number(p.percent, 1))
        .arg(p.fragment)
        .arg(p.fragments)
        .arg(number(p.cps, 0))
        .arg(number(p.elapsed, 1))
        .arg(p.remaining < 0 ? QStringLiteral("null") : number(p.remaining, 1));
}

QString progressLine(const RecordProgress& p, bool russian) {
    if (russian)
        return QStringLiteral("%1%  фрагмент %2 из %3  %4 симв./с  прошло %5  осталось %6")
            .arg(number(p.percent, 1), 5)
            .arg(p.fragment)
            .arg(p.fragments)
            .arg(number(p.cps, 0))
            .arg(clock(p.elapsed), clock(p.remaining));
    return QStringLiteral("%1%  fragment %2 of %3  %4 chars/s  elapsed %5  remaining %6")
        .arg(number(p.percent, 1), 5)
        .arg(p.fragment)
        .arg(p.fragments)
        .arg(number(p.cps, 0))
        .arg(clock(p.elapsed), clock(p.remaining));
}

}  // namespace zv
