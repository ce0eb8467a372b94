#pragma once
// Joining the M4B fragments of a book into one M4B without encoding again: the AAC packets
// of each fragment in order, every fragment's chapters at its place in the whole, the
// first fragment's tags for the book. Its memory does not grow with the book: the header is
// computed from the fragments' sample tables, read as streams, and the audio is copied a
// bounded block at a time.
#include <QString>
#include <QStringList>
#include <functional>

namespace zv {

// Writes `target` (atomically: it appears only when complete and checked) from `parts`,
// in order. Its playing time must be the sum of theirs and it must hold every chapter,
// else nothing is left under its name. Throws zv::Error naming `target`, also when
// `stopped` (asked between fragments and between blocks of audio) says to stop.
void joinMp4Files(const QStringList& parts, const QString& target,
                  const std::function<bool()>& stopped = {});

}  // namespace zv
