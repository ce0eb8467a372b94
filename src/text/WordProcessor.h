#pragma once
// The word processor that converts documents, rich text and web pages to plain text:
// LibreOffice, run headless with a private profile and a private output folder, so that
// it neither disturbs nor waits for a LibreOffice the user has open. It keeps the three
// calls of a word-processor automation object: FileOpen, FileSaveAs, AppClose.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zv {

class WordProcessor {
public:
    // Plain text in Windows-1251 with CR LF line ends, the only format FileSaveAs writes.
    static constexpr int FormatText = 2;

    // Null when no word processor can be started (no soffice on the machine, or no
    // private folder for it).
    static std::unique_ptr<WordProcessor> create();

    ~WordProcessor();
    WordProcessor(const WordProcessor&) = delete;
    WordProcessor& operator=(const WordProcessor&) = delete;

    // Opens the document: converts it in the word processor's private output folder.
    // Raises Error when the word processor cannot read it or does not finish in time.
    void FileOpen(const QString& path);
    // Saves the open document under Name in the given format (only FormatText).
    void FileSaveAs(const QString& Name, int Format);
    // Closes the document and the word processor, removing its private folders.
    void AppClose();

    // Longest time one conversion may take before it is abandoned.
    static int timeoutMs();
    static void setTimeoutMs(int ms);

private:
    WordProcessor(QString program, std::unique_ptr<QTemporaryDir> work);

    QString program_;
    std::unique_ptr<QTemporaryDir> work_;  // holds the profile and the output folder
    QString converted_;                    // the open document as plain text
};

}  // namespace zv
