#pragma once
// Whether a recording in fragments is one to go on with. Every fragment written leaves the
// state it was recorded in beside the project (ProjectState); before a recording goes on,
// that state is set against the book, the settings and the cut as they stand now. The
// window asks its user; the command line decides by its options.
#include "ProjectState.h"
#include "RunHost.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zv {

// A text with nothing to speak in it (no character above the blanks) is no book to record.
bool hasTextToRecord(std::string_view text);

// How a recording in fragments cuts its text: the step, and the chapters' starts (0-based
// offsets) when the cut falls also at them.
struct FragmentCut {
    std::int32_t step = 0;
    std::vector<qsizetype> chapterStarts;
};
FragmentCut fragmentCutOf(const RunHost& host, std::int32_t step);

// The digests of what a recording has done by a position: of the text before it, and of
// the cut that made its fragments. A run asks at positions that grow; the text is then
// read only where it was not read before, so a book's digests take one reading in all.
class RecordedDigest {
public:
    struct Digests {
        QByteArray text, plan;  // in hex
    };
    // The text must stay as it is while the digest is used.
    RecordedDigest(std::string_view text, FragmentCut cut);
    // Nothing for a position past the text's end: no such text was recorded.
    std::optional<Digests> at(std::int32_t position);

private:
    std::string_view text_;
    FragmentCut cut_;
    QByteArray blocks_;  // the digests of the text's whole blocks read so far, one after another
    // The cut from the text's start, as far as it has been followed: the next fragment's
    // start and end (below its start: not found yet), and the digest of those before it.
    std::int32_t cutFrom_ = 0, cutEnd_ = -1;
    QByteArray plan_;
};

// The folder as the state keeps it: absolute, clean, with its final "/".
QString absoluteFolder(const QString& folder);

// The state a recording in fragments leaves when it has come to `position`.
ProjectState recordingState(const RunHost& host, std::int32_t position,
                            const RecordedDigest::Digests& digests);

// What differs between the recording a state tells of and the host as it stands.
enum class StateDifference {
    None,
    Settings,  // another format, folder or voice
    Text,      // the text before the state's position is not the one recorded
    Plan,      // the same text, cut into other fragments
};
// Settings when the format, folder or voice is not the state's; else as recordedPartChange.
StateDifference compareWithState(const RunHost& host, std::int32_t step, const ProjectState& state);
// Text or Plan when the part recorded is no longer the host's text as it would cut it.
StateDifference recordedPartChange(const RunHost& host, std::int32_t step, const ProjectState& state);

// The window's record command, before it records in fragments: a question to ask first
// when the recording has finished or the book has changed under it, and a note for the
// user. Nothing to ask when the fields cannot be read: the run then reports them.
struct RecordStart {
    QString question;       // a Yes/No question; Yes records from the start
    QString note;           // what changed, for the status bar and standard error
    bool finished = false;  // No records nothing
};
inline const QString kFinishedQuestion =
    QStringLiteral("Запись этой книги уже завершена. Записать её заново с начала?");
inline const QString kTextChangedQuestion = QStringLiteral(
    "Текст книги изменился до места, с которого продолжается запись. Записать её заново с "
    "начала?");
inline const QString kPlanChangedQuestion = QStringLiteral(
    "Книга нарезается на фрагменты не так, как при прошлой записи. Записать её заново с "
    "начала?");
RecordStart checkRecordStart(const RunHost& host);

// The command line's choice for a project it was given or found: go on from its
// position, record anew from the start, or nothing (the book is recorded).
struct ResumeDecision {
    enum class Action { Resume, RecordAnew, Finished } action = Action::Resume;
    StateDifference difference = StateDifference::None;  // what was found changed
};
// The project stands at `start`. With another format, folder or voice the book is
// recorded anew; with a changed text or cut too, unless `resumeAnyway`. A project without
// a state is taken at its word, as the program took it before states were kept.
ResumeDecision decideResume(const RunHost& host, std::int32_t start, std::int32_t step,
                            const std::optional<ProjectState>& state, bool resumeAnyway);

}  // namespace zv
