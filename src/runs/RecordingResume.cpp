/*
 * Decides whether a recording can go on from a position, by comparing what was recorded before it
 * with what the book would give now. RecordedDigest condenses the text before the position and the
 * fragment borders there; recordingState puts both into a project state with the format, folder
 * and voice. The comparing functions compute the same values afresh from the host.
 * checkRecordStart turns the result into a question for the user, and decideResume turns it into
 * the action to take.
 */
#include "RecordingResume.h"

#include "BookTags.h"
#include "Chunking.h"
#include "Convert.h"
#include "Error.h"
#include "ProjectFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace zv {
namespace {
constexpr auto kHash = QCryptographicHash::Sha256;
// The text is digested in blocks of this size, so that a digest further on reads only the
// blocks it has not read and the last, partial one.
constexpr qsizetype kBlock = 64 * 1024;
}  // namespace

bool hasTextToRecord(std::string_view text) {
    // The cast makes bytes from 128 up count as text; as signed chars they would be negative and
    // pass for blanks. An empty text gives false.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 32; });
}

FragmentCut fragmentCutOf(const RunHost& host, std::int32_t step) {
    FragmentCut cut{step, {}};
    // Without fragments by chapters the list stays empty, so chapter positions then have no part
    // in the plan.
    if (host.fragmentsByChapters())
        for (const BookChapter& c : recordingChapters(host.bookInfo(), host.bookName(), host.mainText()))
            cut.chapterStarts.push_back(c.position);
    return cut;
}

RecordedDigest::RecordedDigest(std::string_view text, FragmentCut cut)
    : text_(text), cut_(std::move(cut)) {
    cut_.step = std::max(cut_.step, 1);
    // The start of the chain that at() extends, so that the plan has a digest even before the
    // first fragment ends.
    plan_ = QCryptographicHash::hash("fragments", kHash);
}

// Positions must not go down from one call to the next on the same object: the plan only moves
// forward and cannot give up fragments already chained. The text digest has no such limit, as it
// takes just the blocks it needs from blocks_.
std::optional<RecordedDigest::Digests> RecordedDigest::at(std::int32_t position) {
    // Positions are 1-based and a fragment holds both its ends: at `position` the text
    // recorded is that before it, the characters 1 to position - 1.
    const qsizetype recorded = std::max<qsizetype>(position, 1) - 1;
    // The text is now shorter than the recorded part; recordedPartChange counts this as a changed
    // text.
    if (recorded > qsizetype(text_.size())) return std::nullopt;
    // Position 150001 means 150000 recorded characters: two whole blocks (131072) go in by their
    // digests and the last 18928 characters directly.
    const qsizetype whole = recorded / kBlock;
    for (qsizetype b = blocks_.size() / QCryptographicHash::hashLength(kHash); b < whole; ++b)
        blocks_ += QCryptographicHash::hash(
            QByteArrayView(text_.data() + b * kBlock, kBlock), kHash);
    QCryptographicHash text(kHash);
    text.addData(QByteArray::number(recorded) + ':');
    text.addData(QByteArrayView(blocks_).first(whole * QCryptographicHash::hashLength(kHash)));
    text.addData(QByteArrayView(text_.data() + whole * kBlock, recorded - whole * kBlock));

    // The fragments that end before the position, as the cut makes them from the text's
    // start: the same for a run that began anywhere, and for the check before resuming it.
    while (cutFrom_ < std::int32_t(text_.size())) {
        // An end already found but not yet passed is kept for the next call, so nextChunkEnd runs
        // once for each fragment.
        if (cutEnd_ < cutFrom_)
            cutEnd_ = nextChunkEnd(text_, cutFrom_, cut_.step, std::int32_t(text_.size()),
                                   cut_.chapterStarts);
        // A fragment that ends at 500 belongs to the plan at position 501, but not at 500.
        if (cutEnd_ >= position) break;
        // Each link takes in the one before, so a single moved border changes every later digest
        // while the size stays fixed.
        plan_ = QCryptographicHash::hash(
            plan_ + QByteArray::number(cutFrom_) + '-' + QByteArray::number(cutEnd_), kHash);
        cutFrom_ = cutEnd_ + 1;
    }
    return Digests{text.result().toHex(), plan_.toHex()};
}

QString absoluteFolder(const QString& folder) {
    // An absolute, cleaned path lets two spellings of one folder compare equal. The root already
    // ends with its slash and gets no second one.
    const QString path =
        QDir::cleanPath(folder.isEmpty() ? QDir::currentPath() : QFileInfo(folder).absoluteFilePath());
    return path.endsWith(u'/') ? path : path + u'/';
}

// The digests must be those for this same position, because recordedPartChange computes its own at
// the position stored here.
ProjectState recordingState(const RunHost& host, std::int32_t position,
                            const RecordedDigest::Digests& digests) {
    return {audioFormatName(host.speechRequest().format), absoluteFolder(host.outputFolder()), host.voiceName(), position,
            digests.text, digests.plan};
}

StateDifference compareWithState(const RunHost& host, std::int32_t step, const ProjectState& state) {
    // Tested first, so that with other settings no digest is computed and a changed text goes
    // unreported.
    if (state.format != audioFormatName(host.speechRequest().format) || state.folder != absoluteFolder(host.outputFolder()) ||
        state.voice != host.voiceName())
        return StateDifference::Settings;
    return recordedPartChange(host, step, state);
}

StateDifference recordedPartChange(const RunHost& host, std::int32_t step, const ProjectState& state) {
    const std::optional<RecordedDigest::Digests> now =
        RecordedDigest(host.mainText(), fragmentCutOf(host, step)).at(state.position);
    if (!now || now->text != state.textDigest) return StateDifference::Text;
    if (now->plan != state.planDigest) return StateDifference::Plan;
    return StateDifference::None;
}

RecordStart checkRecordStart(const RunHost& host) {
    if (!host.cutIntoFragments() || !hasTextToRecord(host.mainText())) return {};
    int start = 0, step = 0;
    try {
        start = strToInt(host.startText());
        step = strToInt(host.stepText());
    } catch (const Error&) {
        // Numbers that cannot be read raise no question here.
        return {};
    }
    if (start < 0 || step < 1) return {};
    const bool finished = start >= std::int32_t(host.mainText().size());
    if (start > 0)
        if (const std::optional<ProjectState> state =
                readProjectState(projectPathFor(host.sourceFileName()))) {
            // Another format, folder or voice is the user's choice, seen in the window.
            switch (recordedPartChange(host, step, *state)) {
            case StateDifference::Text:
                return {kTextChangedQuestion,
                        QStringLiteral("Текст книги изменился до позиции %1, с которой "
                                       "продолжается запись")
                            .arg(state->position),
                        finished};
            case StateDifference::Plan:
                return {kPlanChangedQuestion,
                        QStringLiteral("Фрагменты книги до позиции %1 нарезаны иначе (другой "
                                       "размер фрагмента или фрагменты по главам)")
                            .arg(state->position),
                        finished};
            // recordedPartChange does not return Settings; the case only completes the switch.
            // Both go on to the test for a finished book.
            case StateDifference::None:
            case StateDifference::Settings: break;
            }
        }
    if (finished) return {kFinishedQuestion, {}, true};
    return {};
}

ResumeDecision decideResume(const RunHost& host, std::int32_t start, std::int32_t step,
                            const std::optional<ProjectState>& state, bool resumeAnyway) {
    using A = ResumeDecision::Action;
    if (start <= 0) return {A::RecordAnew, StateDifference::None};
    // Without a stored state there is nothing to compare, and the recording may go on.
    const StateDifference difference =
        state ? compareWithState(host, step, *state) : StateDifference::None;
    // resumeAnyway overrides a changed text or plan, but not other settings.
    if (difference == StateDifference::Settings ||
        (difference != StateDifference::None && !resumeAnyway))
        return {A::RecordAnew, difference};
    // Tested after the differences, so a changed book is recorded anew even when the start lies at
    // its end, unless resumeAnyway is set.
    if (start >= std::int32_t(host.mainText().size())) return {A::Finished, difference};
    return {A::Resume, difference};
}

}  // namespace zv
