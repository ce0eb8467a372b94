#pragma once
// The progress of a recording from the command line: where it is in the book, which
// fragment, how fast, and how long it has taken and will take. A terminal gets one line
// redrawn in place; anything else one JSON object a line.
#include <QString>

namespace zv {

struct RecordProgress {
    double percent = 0;    // of the whole book, 0 to 100
    int fragment = 0;      // 1-based, of the whole book
    int fragments = 0;
    double cps = 0;        // characters recorded a second in this run
    double elapsed = 0;    // seconds of this run
    double remaining = -1; // seconds; negative while unknown
};

// Computes a sample: `position` is the 1-based character the recording has reached,
// `startPosition` where this run began, `elapsedSeconds` since it began.
RecordProgress progressAt(int position, int startPosition, int textLength, int fragment,
                          int fragments, double elapsedSeconds);

// {"percent":12.5,"fragment":2,"fragments":10,"cps":900,"elapsed":3.2,"remaining":20.1}
// without a line end; an unknown remaining time is null.
QString progressJson(const RecordProgress& p);
// " 12.5%  фрагмент 2 из 10  900 симв./с  прошло 0:03  осталось 0:20" in the locale's language.
QString progressLine(const RecordProgress& p, bool russian);

}  // namespace zv
