/*
 * Turns text positions into progress output, timed by a clock that starts with the object.
 * report() limits the rate and prints; a new fragment is counted first and then reported by force,
 * so its number shows at once.
 */
#include "HeadlessProgress.h"

#include "ConsoleOutput.h"
#include "RecordProgress.h"

namespace zv {

HeadlessProgress::HeadlessProgress(bool json, bool russian, int startPosition, int textLength,
                                   int fragment, int fragments)
    : json_(json), russian_(russian), startPosition_(startPosition), textLength_(textLength),
      fragment_(fragment), fragments_(fragments) {
    clock_.start();
}

void HeadlessProgress::report(int position, bool force) {
    const qint64 now = clock_.elapsed();
    // lastReport_ starts far below zero, so an unforced first report passes even at 0 ms.
    if (!force && now - lastReport_ < 500) return;
    lastReport_ = now;
    const RecordProgress p =
        progressAt(position, startPosition_, textLength_, fragment_, fragments_, now / 1000.0);
    if (json_)
        printOut(progressJson(p) + u'\n');
    else
        printOut(QStringLiteral("\r\x1b[K") + progressLine(p, russian_));
    lineOpen_ = !json_;
}

void HeadlessProgress::fragmentBegins(int position) {
    ++fragment_;
    report(position, true);
}

void HeadlessProgress::endLine() {
    // A second call in a row prints nothing.
    if (lineOpen_) printOut(QStringLiteral("\n"));
    lineOpen_ = false;
}

}  // namespace zv
