#pragma once
// Loading a text file into the raw text that FormatText then normalises: ".txt" read
// directly (UTF-8 text converted), books in FB2 and EPUB read by their own readers,
// documents converted to plain text by the word processor. Texts are Windows-1251 bytes.
#include "BookInfo.h"
#include "FileIO.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>

namespace zv {

// How the text sources tell the user something. The window passes its message boxes;
// tests record the texts instead.
struct UserMessages {
    std::function<void(const QString&)> errorBox;  // error icon, one OK button
    std::function<void(const QString&)> plainBox;  // no icon, one OK button
};

// ".txt", ".doc", ".rtf", ".html", ".htm", ".fb2", ".fb2.zip" or ".epub", letter case
// included: the files LoadTextFile reads.
bool isTextFileExtension(const QString& ext);

// ".doc", ".rtf", ".html" or ".htm": the files the word processor converts.
bool isWordProcessorExtension(const QString& ext);

// The extension that says how a file is read: ".fb2.zip" for a zipped FB2 book (its name
// ends so), otherwise the file name rules' extension.
QString textFileExtension(const QString& path);

// The book a path names, for the recording's file names: the file name without the
// extension that says how it is read ("book.fb2.zip" is the book "book").
QString bookNameOf(const QString& path);

// What a load found besides the text.
struct LoadReport {
    qsizetype replacedCharacters = 0;  // characters Windows-1251 cannot hold, now "?"
    bool fileMissing = false;          // no file at the path: nothing was read
    // What the book says of itself; its chapters' positions are offsets in the loaded
    // text, before formatting (formatBook carries them over).
    BookInfo book;
    QStringList notes;  // what of it was skipped and why, for the status bar
};

// "Отсутствует файл:\r\r<path>\r\rЗагрузка файла отменена"
QString missingFileMessage(const QString& path);

// The file's lines, each followed by CR LF; empty text for a missing file (after the
// missing-file message) or an extension LoadTextFile does not read. A ".txt" file that is
// valid UTF-8 beyond ASCII is decoded as such; any other is taken byte for byte. Raises
// Error when a file cannot be read, a book is damaged or the word processor fails.
std::string LoadTextFile(const QString& path, const UserMessages& messages,
                         LoadReport* report = nullptr);

}  // namespace zv
