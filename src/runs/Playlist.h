#pragma once
// The playlist of a book recorded in fragments: BOOK.m3u8 beside the fragments, listing
// every fragment file of the book in the recording's format that lies in the folder, in
// the order of their labels, each with its playing time. It is rewritten whole after
// every fragment, so a resumed recording extends it and an interrupted one leaves a list
// of what is there.
#include <QString>
#include <QStringList>
#include <functional>

namespace zv {

// "<folder>/<book>.m3u8"; the current folder when `folder` is empty.
QString playlistPath(const QString& folder, const QString& book);

// The fragment files of the book in the folder, named "<start>-<end> <book>.<format>", in
// label order (by start, then end, as numbers: labels of different widths sort right).
QStringList bookFragments(const QString& folder, const QString& book, const QString& formatName);

// The 1-based place of the fragment file `fileName` among the book's fragments, whether
// it is in the folder yet or not (a fragment is tagged before it is renamed into place).
int playlistPlace(const QString& folder, const QString& book, const QString& formatName,
                  const QString& fileName);

// Seconds of playing time of an audio file; negative when unknown.
using MeasureSeconds = std::function<double(const QString& path)>;

// What the playlist calls the book and each fragment (by its label's numbers); an empty
// title, or no function, gives the fragment's file name without its extension.
struct PlaylistTitles {
    QString book;
    std::function<QString(qulonglong start, qulonglong end)> fragment;
};

// Rewrites the book's playlist atomically: "#EXTM3U", the book's title ("#PLAYLIST:"),
// the total playing time (a comment, "# Общая длительность: H:MM:SS"; of the fragments
// measured, when some cannot be), then each fragment as "#EXTINF:seconds,title" and its
// file name. A fragment's time is taken from the playlist
// as it stands, so that earlier fragments are not measured again, except for
// `freshFileName`, just written, and fragments not listed yet, which `measure` measures.
// Throws zv::Error naming the playlist when it cannot be written.
void writePlaylist(const QString& folder, const QString& book, const QString& formatName,
                   const QString& freshFileName, const MeasureSeconds& measure,
                   const PlaylistTitles& titles = {});

}  // namespace zv
