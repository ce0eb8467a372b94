#pragma once
// A settings (INI) file with the Windows private-profile rules, held as the file's bytes
// (Windows-1251), line by line:
// - a line whose first non-blank character is "[" and that holds a "]" starts a section;
//   the name lies between the "[" and the last "]", blanks trimmed;
// - a line with "=" is a key: the name before the first "=", the value after it, both
//   without surrounding blanks; a line without "=" (a comment, say) is no key;
// - names match without regard to letter case; a name is looked up in the first section
//   of that name only, and the first of repeated keys counts;
// - a value reads up to a NUL byte, loses one pair of matching surrounding quotes (" or ')
//   and is cut to 2047 characters;
// - CR LF, a lone CR and a lone LF each end a line.
// Writing a key replaces its line, or adds the key after the last key of its section, or
// adds the section at the end of the file; every other line keeps its bytes. Written
// lines end in CR LF.
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Whether the program may write a file there: the file or folder (when it exists) is
// writable and not marked read-only. The mark counts even where the system would allow
// the write (the administrator may write anywhere): it is the user's wish.
bool writablePlace(const QString& path);

class IniFile {
public:
    static constexpr std::size_t kMaxValueLength = 2047;

    IniFile() = default;
    explicit IniFile(std::string_view bytes);

    // The file's bytes; a missing or unreadable file reads as an empty one.
    static IniFile read(const QString& path);

    // The value of the key, or nothing when the section or the key is missing.
    std::optional<std::string> readString(std::string_view section, std::string_view key) const;
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    std::string bytes() const;

    // Writes the whole file at once: a temporary file in the same folder, then a rename, so
    // a failure leaves the previous file whole (its permissions are kept). Creates a missing
    // folder. Raises Error("Unable to write to <path>") when it cannot, or when the file or
    // its folder is not a writable place.
    void save(const QString& path) const;

private:
    struct Line {
        std::string text;  // the line without its end
        std::string end;   // "\r\n", "\r", "\n", or empty for a last line without one
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;   // section or key name, blanks trimmed
        std::string value;  // key value, blanks trimmed
    };
    static Line parse(std::string text, std::string end);
    static Line keyLine(std::string_view name, std::string_view value);
    // Index of the first section of that name, or npos.
    std::size_t findSection(std::string_view section) const;
    std::size_t findKey(std::size_t sectionLine, std::string_view key) const;

    std::vector<Line> lines_;
};

}  // namespace zv
