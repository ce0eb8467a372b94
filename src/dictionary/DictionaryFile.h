#pragma once
// The exceptions (stress) dictionary file: a Windows-1251 text with a fixed comment
// header and one entry per line, "word :\t<pronunciation> flags", spaces of the
// pronunciation written as "##".
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// One entry in memory. Id is unique while the editor is open and never written.
struct TRecord {
    int Id = 0;
    QString Word;
    QString Pronunciation;  // with real spaces
    QString Flags;          // "/i": ignore letter case
};

struct DictionaryContent {
    std::vector<TRecord> entries;  // accepted entries, in file order
    int nextId = 1;                // one more than the number of entry lines read
};

// The whole file as read: comment lines ("//" at the very start) are skipped, every
// other line is an entry line and takes the next id; entries with an empty word are
// dropped. A NUL byte ends the text.
DictionaryContent parseDictionary(std::string_view bytes);

// The largest dictionary file read: far beyond any real one (a large one has some
// megabytes), so that a wrong path cannot fill the memory.
inline constexpr long long kMaximumDictionaryBytes = 256ll << 20;

// The dictionary file's bytes. Only a regular file is read, opened without waiting (a
// FIFO would block for good, a device may never end), and one of at most
// kMaximumDictionaryBytes. Throws zv::Error naming the path.
std::string readDictionaryBytes(const QString& path);

// The whole file as written: the fixed header, one line per entry in the given order,
// "// End of file"; CR LF after every line.
std::string formatDictionary(const std::vector<TRecord>& entries);

// The dictionary's default path: exc_rus.txt in the program's data folder
// ($XDG_DATA_HOME/zvuchar, else ~/.local/share/zvuchar).
QString defaultDictionaryFileName();

// The text of the warning shown before a missing dictionary file is created.
QString missingDictionaryText(const QString& path);

// Reads the file at path. A missing file is announced through warn, then created with
// the header alone (in the program's own data folder, which is made when needed), and
// no entry is returned. Throws zv::Error naming the path when the
// file cannot be read or created.
DictionaryContent LoadDictionary(const QString& path,
                                 const std::function<void(const QString&)>& warn);

// Replaces the file at path atomically: a failed save leaves the old file whole.
// Throws zv::Error naming the path.
void SaveDictionary(const QString& path, const std::vector<TRecord>& entries);

}  // namespace zv
