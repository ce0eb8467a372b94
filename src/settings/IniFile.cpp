/*
 * Holds an INI file as a list of lines, each with its original text and line ending beside the
 * parsed section or key. Lookups use the parsed parts, while output joins the original texts, so
 * comments, blank lines and order survive a change to one key. A write changes only the list in
 * memory; save puts it on disk.
 */
#include "IniFile.h"

#include "Cp1251.h"
#include "Error.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

namespace zv {

namespace {

constexpr std::size_t npos = std::string::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Lower case of every Windows-1251 byte, Cyrillic letters included.
const std::array<unsigned char, 256>& lowerCaseTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char16_t lower =
                QChar(cp1251ToUnicode(static_cast<unsigned char>(b))).toLower().unicode();
            const unsigned char back = unicodeToCp1251(lower);
            // A lower-case letter the code page lacks leaves the byte as it is.
            t[size_t(b)] = cp1251CanHold(lower) ? back : static_cast<unsigned char>(b);
        }
        return t;
    }();
    return table;
}

// Blanks around either name and letter case are ignored, so " Font " matches "FONT". One byte is
// one character in Windows-1251, which makes the length check valid.
bool sameName(std::string_view a, std::string_view b) {
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size()) return false;
    const auto& lower = lowerCaseTable();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower[static_cast<unsigned char>(a[i])] != lower[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

}  // namespace

// A path that does not exist yet counts as writable. The owner's write bit is tested as well
// because isWritable can be true for an administrator such as root even when the file is marked
// read-only.
bool writablePlace(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || (info.isWritable() && (info.permissions() & QFileDevice::WriteOwner));
}

IniFile::IniFile(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A line ends at CR LF, a lone CR or a lone LF, and the ending is stored as found.
        // "a\r\nb" gives "a" with "\r\n" and "b" with an empty ending.
        std::size_t stop = pos;
        while (stop < bytes.size() && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
        std::size_t next = stop;
        if (next < bytes.size()) {
            if (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n')
                next += 2;
            else
                next += 1;
        }
        lines_.push_back(parse(std::string(bytes.substr(pos, stop - pos)),
                               std::string(bytes.substr(stop, next - stop))));
        pos = next;
    }
}

IniFile IniFile::read(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty one, so every lookup in it finds nothing.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return IniFile(std::string_view(bytes.constData(), size_t(bytes.size())));
}

IniFile::Line IniFile::parse(std::string text, std::string end) {
    Line line;
    const std::string_view content = trimmed(text);
    if (!content.empty() && content.front() == '[') {
        // The last "]" closes the name, so "[a]b]" is the section "a]b". Without a "]" the line
        // can still be a key: "[a=b" has the name "[a".
        const std::size_t close = content.rfind(']');
        if (close != npos) {
            line.kind = Line::Section;
            line.name = std::string(trimmed(content.substr(1, close - 1)));
        }
    }
    if (line.kind == Line::Other && !content.empty() && content.front() != ';') {
        // The first "=" divides the line: "a=b=c" has the name "a" and the value "b=c".
        const std::size_t eq = content.find('=');
        if (eq != npos) {
            line.kind = Line::Key;
            line.name = std::string(trimmed(content.substr(0, eq)));
            line.value = std::string(trimmed(content.substr(eq + 1)));
        }
    }
    // The move comes last because content is a view into text.
    line.text = std::move(text);
    line.end = std::move(end);
    return line;
}

// Going through parse gives a new line the same trimmed name and value it would have when read
// back from a file.
IniFile::Line IniFile::keyLine(std::string_view name, std::string_view value) {
    std::string text;
    text.reserve(name.size() + 1 + value.size());
    text.append(name).append("=").append(value);
    return parse(std::move(text), "\r\n");
}

// The first section of that name wins; a later one with the same name is not searched.
std::size_t IniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && sameName(lines_[i].name, section)) return i;
    return npos;
}

std::size_t IniFile::findKey(std::size_t sectionLine, std::string_view key) const {
    for (std::size_t i = sectionLine + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i)
        if (lines_[i].kind == Line::Key && sameName(lines_[i].name, key)) return i;
    return npos;
}

// A missing section or key gives nullopt, which the caller can tell from a key with an empty
// value.
std::optional<std::string> IniFile::readString(std::string_view section,
                                               std::string_view key) const {
    const std::size_t s = findSection(section);
    if (s == npos) return std::nullopt;
    const std::size_t k = findKey(s, key);
    if (k == npos) return std::nullopt;
    std::string_view value = lines_[k].value;
    // The value ends where a NUL byte is, as a C string would.
    value = value.substr(0, value.find('\0'));
    // One pair of matching quotes is removed, which lets a value keep outer blanks that parse
    // would trim. A single quote character alone stays.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, kMaxValueLength));
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::size_t s = findSection(section);
    if (s == npos) {
        // A last line without an ending needs one first, or the section header would be joined to
        // it.
        if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = "\r\n";
        lines_.push_back(parse("[" + std::string(section) + "]", "\r\n"));
        lines_.push_back(keyLine(key, value));
        return;
    }
    // The whole line is rebuilt, so "Key = 1" set to 2 becomes "Key=2" ending in CR LF, whatever
    // ending it had.
    if (const std::size_t k = findKey(s, key); k != npos) {
        // The key keeps the spelling the file gave it.
        lines_[k] = keyLine(lines_[k].name, value);
        return;
    }
    // The new key goes after the section's last key, or right after the header if it has none.
    // Blank lines and comments before the next section thus stay below it.
    std::size_t after = s;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i)
        if (lines_[i].kind == Line::Key) after = i;
    if (lines_[after].end.empty()) lines_[after].end = "\r\n";
    lines_.insert(lines_.begin() + std::ptrdiff_t(after + 1), keyLine(key, value));
}

std::string IniFile::bytes() const {
    std::size_t size = 0;
    for (const Line& l : lines_) size += l.text.size() + l.end.size();
    std::string out;
    out.reserve(size);
    for (const Line& l : lines_) out.append(l.text).append(l.end);
    return out;
}

void IniFile::save(const QString& path) const {
    // Both the file and its folder must pass, and this is checked before anything is created.
    if (!writablePlace(path) || !writablePlace(QFileInfo(path).absolutePath()))
        throw Error(QStringLiteral("Unable to write to %1").arg(path));
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFileAtomically(path, bytes());
    } catch (const Error&) {
        // Errors from the write are replaced, so callers get the same message for each failure.
        throw Error(QStringLiteral("Unable to write to %1").arg(path));
    }
}

}  // namespace zv
