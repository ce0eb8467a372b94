/*
 * Turns a book file into the UTF-8 text a voice is given. The whole book is loaded and formatted
 * first, then cut at its line ends, and each line is read by SpokenInput with the stress
 * dictionary. Load failures leave as an Error that names the path, which the command-line entry
 * point prints on standard error before returning 1.
 */
#include "SpokenTextOfBook.h"

#include "BookStructure.h"
#include "Cp1251.h"
#include "Error.h"
#include "IniFile.h"
#include "SettingsFile.h"
#include "Lexicon.h"
#include "ProgressOverlay.h"
#include "SpokenInput.h"
#include "TextFile.h"
#include "Utf8.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace zv {

namespace {

// A message that already holds the path passes unchanged, so the file is not named twice;
// otherwise "a.txt" and "bad" give "a.txt: bad".
QString naming(const QString& path, const QString& message) {
    return message.contains(path) ? message : path + QStringLiteral(": ") + message;
}

}  // namespace

QByteArray spokenTextOfBook(const QString& path, const QString& dictionaryPath) {
    if (!isTextFileExtension(textFileExtension(path)))
        throw Error(naming(path, QStringLiteral("файл этого вида не читается")));
    // Holds the first message the loader reports; even one is raised as an Error below, although a
    // text was returned.
    QString told;
    const auto tell = [&told](const QString& text) {
        if (told.isEmpty()) told = text;
    };
    LoadReport report;
    std::string loaded;
    try {
        loaded = LoadTextFile(path, UserMessages{tell, tell}, &report);
    } catch (const Error& e) {
        throw Error(naming(path, e.message()));
    }
    if (report.fileMissing) throw Error(naming(path, missingFileMessage(path)));
    if (!told.isEmpty()) throw Error(naming(path, told));
    SilentOverlay overlay;
    BookInfo book = report.book;
    const std::string text = formatBook(overlay, loaded, book);

    LexiconFile dictionary;
    const Lexicon& lexicon = dictionary.current(dictionaryPath);
    std::string out;
    out.reserve(text.size() * 2);
    std::u32string chars;
    std::size_t at = 0;
    // Ends a line at CR and swallows one LF after it: "a\r\n\r\nb" gives "a\n\nb\n". A final CR
    // adds no empty line.
    while (at < text.size()) {
        std::size_t end = text.find('\r', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        chars.clear();
        for (const char c : line) chars.push_back(char32_t(cp1251ToUnicode(static_cast<unsigned char>(c))));
        const SpokenInput spoken(chars, &lexicon);
        if (spoken.changed())
            out += spoken.utf8();
        else
            for (const char32_t c : chars) appendUtf8(out, c);
        out.push_back('\n');
        at = end + 1;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

int printSpokenText(const QString& path) {
    try {
        const SettingsRecord settings = readSettings(IniFile::read(settingsFileLocation()));
        const QByteArray text = spokenTextOfBook(path, settings.ElanDic_FileName);
        // Output is buffered, so a failed write may show only at the flush.
        if (std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout) !=
                std::size_t(text.size()) ||
            std::fflush(stdout) != 0) {
            std::fputs("zvuchar: standard output could not be written\n", stderr);
            return 1;
        }
        return 0;
    } catch (const Error& e) {
        // The message box's paragraph breaks, as lines.
        QString message = e.message();
        // Pairs go first; otherwise "A\r\rB" would print a blank line between A and B.
        message.replace(QLatin1String("\r\r"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "zvuchar: %s\n", message.toUtf8().constData());
        return 1;
    }
}

}  // namespace zv
