#pragma once
// The program's command line: which of its actions the arguments ask for, with the
// options of a recording. Parsing checks what it can without the engines (numbers,
// ranges, a book named at all); the voice, the format and the quality are checked
// against their lists before a recording begins.
#include "SpeechRanges.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace zv {

struct CommandLineOptions {
    enum class Action { Window, Help, Version, ListVoices, ListFormats, Record, SpokenText };
    Action action = Action::Window;
    QStringList windowArguments;  // Action::Window: what the window gets (a book to open)

    QString book;            // --record BOOK: a text, a book or a project file (.zvc)
    QString spokenTextFile;  // --spoken-text FILE

    // Each unset option takes its value from the settings file, as the window starts.
    std::optional<QString> outDir;    // --out: default the book's folder
    std::optional<QString> voice;     // --voice NAME|INDEX
    std::optional<QString> format;    // --format WAV|MP3|...
    std::optional<int> quality;       // --quality INDEX
    std::optional<int> fragment;      // --fragment CHARS
    bool single = false;              // --single: one file
    std::optional<int> start;         // --start CHAR
    std::optional<QString> bookName;  // --book NAME
    std::optional<int> rate, pitch, volume;
    // --dialogue: the dialogue analysis on, whatever the settings say; its voice and values.
    bool dialogue = false;
    std::optional<QString> speechVoice;  // --speech-voice NAME|INDEX
    std::optional<int> authorPitch, speechPitch, remarkPitch, dialoguePause;
    // Pauses in milliseconds after each paragraph, before and after a chapter's title.
    std::optional<int> paragraphPause, chapterPauseBefore, chapterPauseAfter;
    std::optional<int> jobs;          // --jobs N: synthesis workers
    std::optional<bool> loudness;     // --loudness on|off: every voice at one loudness
    // --by-chapters: the recording's fragments follow the book's chapters.
    bool byChapters = false;
    // --subtitles: word-timed subtitles beside every recorded file.
    bool subtitles = false;
    bool powerOff = false;            // --power-off
    bool notify = false;              // --notify
    // --resume-anyway: a project goes on even where the book's text or cut has changed.
    bool resumeAnyway = false;
    enum class Progress { Auto, Json } progress = Progress::Auto;
};

struct ParsedCommandLine {
    CommandLineOptions options;
    // Non-empty: the arguments are wrong; the message names the argument (exit status 2).
    QString error;
};

// The arguments after the program's name. Arguments that are no option (no leading "-")
// and Qt's own options leave it to the window, as do none at all; "-h" is "--help", and
// any other argument that begins with "-" is an unknown option.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

// Russian when the locale's messages are (LC_ALL, else LC_MESSAGES, else LANG).
bool russianLocale();
// One text in the language of the locale.
QString localized(const char* russian, const char* english);

// The usage, in the locale's language.
QString helpText(bool russian);

}  // namespace zv
