#pragma once
// What a recording in fragments keeps beside its project, in "<project>.state": the format,
// folder and voice it records with, where it stands, and digests of the text it has
// recorded and of how it cut it. The next start reads it to tell whether the project is
// one to go on with; the project file keeps its three lines for the window's fields.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace zv {

struct ProjectState {
    QString format;  // the format's name, "MP3"
    QString folder;  // the files' folder, absolute, with its final "/"
    QString voice;   // the voice's name
    std::int32_t position = 0;  // where the next fragment begins (the project's line 2)
    QByteArray textDigest;      // of the text before `position`, in hex
    QByteArray planDigest;      // of the fragments that end before it, in hex
    bool operator==(const ProjectState&) const = default;
};

QString projectStatePathFor(const QString& projectPath);

// Replaces the state beside the project atomically. Raises Error when it cannot.
void writeProjectState(const QString& projectPath, const ProjectState& state);

// Nothing when there is no state beside the project, or none this program could have
// written: such a project is judged by its three lines alone.
std::optional<ProjectState> readProjectState(const QString& projectPath);

}  // namespace zv
