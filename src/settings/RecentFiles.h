#pragma once
// The books and projects opened last, newest first: the [Recent] section of the settings
// file (File1 ... File10), and the desktop's own list of recently used files
// (recently-used.xbel in the user's data folder), which file managers show.
#include "IniFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace zv {

inline constexpr int kRecentFileCount = 10;

// The list as the settings file holds it: File1 first; empty and missing keys are skipped.
QStringList readRecentFiles(const IniFile& ini);
// Writes the list into File1 ... File10; the keys beyond its end that the file holds are
// emptied, so that they read as nothing.
void writeRecentFiles(IniFile& ini, const QStringList& files);
// Reads the settings file as it is now, writes the list into it and saves it at once;
// every other line stays. Raises Error("Unable to write to <path>").
void saveRecentFiles(const QString& settingsPath, const QStringList& files);

// The list after `opened` was opened: it comes first, once; files that are no longer there
// go; at most ten remain.
QStringList recentFilesAfterOpening(const QStringList& files, const QString& opened,
                                    const std::function<bool(const QString&)>& exists);

// The menu caption of the entry at `index` (0-based): its mnemonic 1 ... 9, 0, and the path,
// its ampersands doubled.
QString recentFileCaption(int index, const QString& path);

// Where the desktop's list lives: $XDG_DATA_HOME/recently-used.xbel, or
// ~/.local/share/recently-used.xbel.
QString recentlyUsedLocation();

// Adds the file to the desktop's list, or updates its entry (modified and visited times,
// this program's count), its MIME type read from its name and content, keeping every other entry and element of the file as it is. The
// file is read just before it is written, and written atomically. A file that is not valid
// XML, or that cannot be read, is left as it is; so is one that cannot be written. Returns
// whether the list was written.
bool addToRecentlyUsed(const QString& xbelPath, const QString& file,
                       const QDateTime& when = QDateTime::currentDateTimeUtc());

}  // namespace zv
