/*
 * Converts the stress dictionary between its file bytes and TRecord entries, and does the disk
 * work around that. Loading reads the bytes, cuts them into lines and makes one record of each
 * accepted line; saving builds the whole file in memory and hands it over in a single write. Lines
 * are cut while still Windows-1251 bytes, and only the finished fields become QString. Ids are
 * given out while reading and never written, so a reload numbers the entries afresh.
 */
#include "DictionaryFile.h"

#include "Cp1251.h"
#include "Error.h"
#include "FileIO.h"
#include "FileNames.h"
#include "MessageTranslation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

// LoadDictionary compares its path with this exact string to decide whether it may make the
// folder.
QString defaultDictionaryFileName() {
    return xdgAppFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/exc_rus.txt");
}

namespace {

// The 33 lines every dictionary file begins with (UTF-8 here, Windows-1251 in the file).
const char* const kHeader[] = {
    "// cp1251",
    "//",
    "// Exceptions : exc_rus.txt",
    "// Исключения :",
    "// This file contains general exceptions in Russian",
    "//",
    "// Ограничения:",
    "// Максимальная длинна словаря зависит от доступной оперативной памяти.",
    "// Исключение и его произношение должны находится на одной строке",
    "// и не превышать 256 символов.",
    "// Исключение может содержать пять слов, необходимо что бы",
    "// в области произношения было столько же слов.",
    "// Запрещается использование знаков препинания в области исключения.",
    "// Поэтому невозможно добавить в словарь исключений сокращение",
    "// (аббревиатуру) или акроним (слово, сформированное из первых букв",
    "// словосочетания, которое оно заменяет. Например, AGP, ASAP, snafu).",
    "// Обратите внимание: После модификаций, словарь исключения должен",
    "// быть перезагружен в память.",
    "//",
    "//",
    "/////////////////////////////////////",
    "//",
    "// Coding :",
    "//\t:\tend of exception word - разделитель области исключения и произношения",
    "//\t[]\tphonetic codes",
    "//\t<>\torthographic codes",
    "//\t##\tword boundary - обозначаются пробелы в области произношения",
    "//\t/i\tto ignore case - игнорировать регистр",
    "//\t//\tcomment - комментарий",
    "//\t()\tword tag - ???",
    "//",
    "/////////////////////////////////////",
    "//",
};
// Starts with "//", so parseDictionary skips it like the header lines and it takes no id.
const char kEndOfFile[] = "// End of file";
// All three characters are needed: a line with a colon but no tab and "<" after it has no word,
// and is dropped.
constexpr std::string_view kSeparator = ":\t<";

// Removes every character with a code of at most 32 from both ends.
std::string_view trimmed(std::string_view s) {
    // Through unsigned char, because where char is signed the Russian letters (0xC0 and up) would
    // be negative and count as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// "##" to a space, left to right without overlap.
std::string spacesFromHashes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Pairs are taken from the left, so "a###b" becomes "a #b": the third sign has no partner
        // and stays.
        if (s[i] == '#' && i + 1 < s.size() && s[i + 1] == '#') {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Reads one entry line; false when its word is empty.
bool parseEntryLine(std::string_view line, TRecord& out) {
    // Example: "замок :\t<зам+ок> /i" gives the word "замок", the pronunciation "зам+ок" and the
    // flags "/i". The blanks beside the separator and the bracket go with the trimming.
    std::string_view word, rest = line;
    if (const size_t sep = line.find(kSeparator); sep != std::string_view::npos) {
        word = trimmed(line.substr(0, sep));
        rest = line.substr(sep + kSeparator.size());
    }
    std::string_view pronunciation;
    // Without a ">" the pronunciation stays empty and everything after the separator is taken as
    // flags.
    if (const size_t close = rest.find('>'); close != std::string_view::npos) {
        pronunciation = trimmed(rest.substr(0, close));
        rest = rest.substr(close + 1);
    }
    // Tested before out is filled, so a refused line leaves the record's texts untouched.
    if (word.empty()) return false;
    out.Word = fromCp1251(word);
    out.Pronunciation = fromCp1251(spacesFromHashes(pronunciation));
    // Most entries share one of two flags: held once, not per entry.
    static const QString ignoreCase = QStringLiteral("/i");
    const std::string_view flags = trimmed(rest);
    out.Flags = flags == "/i" ? ignoreCase : fromCp1251(flags);
    return true;
}

void appendLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

}  // namespace

DictionaryContent parseDictionary(std::string_view bytes) {
    if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    DictionaryContent content;
    int id = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // CR LF, a lone CR and a lone LF each end one line, so files with mixed line ends read the
        // same.
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end;
        if (pos < bytes.size())
            pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
        if (line.substr(0, 2) == "//") continue;
        TRecord record;
        // The id is taken before the line is judged, so dropped lines, blank ones too, leave gaps:
        // an entry, a blank line and an entry get ids 1 and 3, and nextId is 4.
        record.Id = ++id;
        if (parseEntryLine(line, record)) content.entries.push_back(std::move(record));
    }
    content.nextId = id + 1;
    return content;
}

std::string formatDictionary(const std::vector<TRecord>& entries) {
    std::string out;
    for (const char* line : kHeader) appendLine(out, cp1251(line));
    for (const TRecord& e : entries) {
        // A copy, since the entries keep real spaces: "до свид+ания" is written as
        // "до##свид+ания", and parseEntryLine turns it back.
        QString pronunciation = e.Pronunciation;
        pronunciation.replace(u' ', QStringLiteral("##"));
        out += toCp1251(e.Word);
        out += " :\t<";
        out += toCp1251(pronunciation);
        out += "> ";
        out += toCp1251(e.Flags);
        out += "\r\n";
    }
    appendLine(out, kEndOfFile);
    return out;
}

std::string readDictionaryBytes(const QString& path) {
    auto failed = [&](const QString& why) {
        return Error(Messages::tr("Не удалось прочитать файл словаря «%1». %2").arg(path, why));
    };
    // Takes the error number by value: it is read from errno before the throw unwinds and close()
    // can change it.
    auto systemError = [&](int err) {
        return failed(QString::fromLocal8Bit(std::strerror(err)));
    };
    // O_NONBLOCK keeps the open from waiting on a FIFO until the type is checked below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw systemError(errno);
    // Closes the descriptor on every way out from here, the throws included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw systemError(errno);
    if (!S_ISREG(st.st_mode)) throw failed(Messages::tr("Это не обычный файл."));
    const QString tooLarge = Messages::tr("Словарь больше 256 МБ.");
    if (st.st_size > kMaximumDictionaryBytes) throw failed(tooLarge);
    std::string bytes(size_t(st.st_size), '\0');
    size_t got = 0;
    // The size is a hint: read on until the end, however long the file has become. Past the
    // size, through a buffer of its own, so that a file of the size it said is held in
    // exactly that much.
    for (;;) {
        ssize_t n;
        // Reached at once for an empty file, else when the announced size is full. A read of zero
        // bytes would look like the end, hence the other buffer. Example: 10 bytes announced, 15
        // present: 10 go straight in, 5 through the buffer, and the next read returns 0.
        if (got == bytes.size()) {
            char more[65536];
            n = ::read(fd, more, sizeof more);
            if (n > 0) {
                if (bytes.size() + size_t(n) > size_t(kMaximumDictionaryBytes)) throw failed(tooLarge);
                bytes.append(more, size_t(n));
            }
        } else {
            n = ::read(fd, bytes.data() + got, bytes.size() - got);
        }
        // A signal interrupted the read before any byte came; got has not moved, so the same read
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemError(errno);
        if (n == 0) break;
        got += size_t(n);
    }
    // A file that shrank after fstat leaves zero bytes at the tail; they are cut off here.
    bytes.resize(got);
    return bytes;
}

QString missingDictionaryText(const QString& path) {
    return Messages::tr("ВНИМАНИЕ!\rФайл словаря:%1\r\rНЕ НАЙДЕН!\r\rСоздан пустой файл словаря.")
        .arg(path);
}

DictionaryContent LoadDictionary(const QString& path,
                                 const std::function<void(const QString&)>& warn) {
    if (!QFileInfo::exists(path)) {
        if (warn) warn(missingDictionaryText(path));
        // The program's own data folder is made when needed; any other folder must exist.
        if (path == defaultDictionaryFileName()) QDir().mkpath(QFileInfo(path).absolutePath());
        // Formatting no entries gives the header and the end line; the content returned below then
        // starts at nextId 1.
        writeFileAtomically(path, formatDictionary({}));
        return {};
    }
    return parseDictionary(readDictionaryBytes(path));
}

void SaveDictionary(const QString& path, const std::vector<TRecord>& entries) {
    writeFileAtomically(path, formatDictionary(entries));
}

}  // namespace zv
