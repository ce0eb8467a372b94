#pragma once
// A recording's progress from the command line as it goes: where it is, which fragment of
// the book, on a terminal one line redrawn in place (ended before any message, so that the
// message has its own), else a JSON object a line.
#include <QElapsedTimer>
#include <QString>

namespace zv {

class HeadlessProgress {
public:
    // startPosition: where this run begins in a text of textLength characters; fragment:
    // the fragments before its first; fragments: the book's.
    HeadlessProgress(bool json, bool russian, int startPosition, int textLength, int fragment,
                     int fragments);

    // At most twice a second unless forced.
    void report(int position, bool force);
    // The next fragment begins at position.
    void fragmentBegins(int position);
    // Ends a terminal's progress line.
    void endLine();

private:
    const bool json_;
    const bool russian_;
    const int startPosition_;
    const int textLength_;
    int fragment_;
    const int fragments_;
    QElapsedTimer clock_;
    qint64 lastReport_ = -1000000;
    bool lineOpen_ = false;  // a terminal's progress line waits for its next redraw
};

}  // namespace zv
