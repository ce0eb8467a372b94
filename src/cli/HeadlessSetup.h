#pragma once
// The steps before a recording from the command line begins: the voice, format and quality
// the options and the settings choose, the book read and formatted as the window would
// show it, the recording's fields and folders, the speech component set up, and where the
// recording begins. Each step gives the exit status to end with, or none to go on; each
// says why on standard error.
#include "CommandLine.h"
#include "HeadlessHost.h"
#include "ProjectState.h"
#include "SettingsFile.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace zv {

class RecordingLock;

// The voice, format and quality a recording takes: the options' over the settings'.
struct SpeechChoice {
    QStringList voices;  // the voice list, as the window has it
    int voice = 0;
    int format = 0;
    int quality = 0;
    int speechVoice = -1;  // the characters' voice; -1: the author's
};
std::optional<int> chooseSpeech(const CommandLineOptions& o, const SettingsRecord& settings,
                                TCTextToSpeech& speech, SpeechChoice& choice);

// The project a recording of the book would go on with: where it stands and what it keeps.
struct ProjectAt {
    std::optional<int> position;
    std::optional<ProjectState> state;
};
// The book at path (a text or a project, as the window's open command takes them), its
// name and start as the options give them.
std::optional<int> loadBook(const CommandLineOptions& o, const QString& path, bool isProject,
                            Book& book, ProjectAt& project);

// The host's recording fields, the fragment size (step), and the folders of the files and
// of the project, both writable before anything is made.
std::optional<int> setUpRecording(const CommandLineOptions& o, const SettingsRecord& settings,
                                  const QString& settingsFile, const RecordingLock& lock,
                                  const Book& book, HeadlessHost& host, int& step);

// The component's voice, values, dictionary, format, quality and workers.
std::optional<int> setUpSpeech(const CommandLineOptions& o, const SettingsRecord& settings,
                               const SpeechChoice& choice, TCTextToSpeech& speech);

// Where the recording begins: the project's position when it is the same recording still,
// else anew; a recording that has come to the end is not made again (exit status 0).
std::optional<int> decideStart(const CommandLineOptions& o, const ProjectAt& project, int step,
                               std::int32_t textLength, HeadlessHost& host, Book& book);

}  // namespace zv
