#include "Run.h"

#include "BookTags.h"
#include "Chunking.h"
#include "Convert.h"
#include "Error.h"
#include "FileNames.h"
#include "MessageTranslation.h"
#include "OffThread.h"
#include "Playlist.h"
#include "ReadingJumps.h"
#include "ProjectFile.h"
#include "ReadAlongRecording.h"
#include "RecordNames.h"
#include "RecordingLock.h"
#include "RecordingResume.h"
#include "TextOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

namespace zv {

namespace {
// One run at a time; the flag drops also when the run ends by an error.
struct RunScope {
    bool& active;
    explicit RunScope(bool& a) : active(a) { active = true; }
    ~RunScope() { active = false; }
};

// The texts of the fragments from `start` on, as far ahead as the workers of a recording
// can use: a fragment of a few thousand characters takes the workers no longer than one
// piece, so they need several fragments at once to have work for all of them.
struct Chunk {
    std::string text;
    std::int32_t start, end;  // 1-based, as the run's ChunkStart and ChunkEnd
};
std::vector<Chunk> chunksAfter(std::string_view text, std::int32_t start, std::int32_t length,
                               const FragmentPlan& plan) {
    constexpr std::size_t kAheadBytes = 48 * 1024;
    constexpr std::size_t kAheadChunks = 8;
    std::vector<Chunk> out;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < kAheadChunks && start < length && bytes < kAheadBytes; ++i) {
        const std::int32_t end = plan.endOf(start);
        std::string chunk = copyRange(text, start, end);
        bytes += chunk.size();
        if (!chunk.empty()) out.push_back({std::move(chunk), start, end});
        start = end + 1;
    }
    return out;
}
}  // namespace

TRun::~TRun() = default;

TRun::TRun(RunHost& host) : host_(host) {
    // Idle: no run is going on.
    state_.StopRequested = true;
    state_.IsPaused = false;
}

void TRun::readAloud() {
    if (active_) return;
    RunScope scope(active_);
    TRunState& st = state_;

    st.startSession();
    st.SessionStartPos = host_.mainSelStart();
    st.StopRequested = false;
    // The selection's start offset is used unchanged as a 1-based position: reading begins
    // with the character just before the caret (or the first one at the very start).
    st.ChunkStart = host_.mainSelStart();
    st.ChunkStep = 1;

    while (st.ChunkStart < st.TextLength && !st.StopRequested) {
        st.ChunkEnd = nextChunkEnd(host_.mainText(), st.ChunkStart, st.ChunkStep, st.TextLength);
        host_.selectInMain(st.ChunkStart - 1, st.ChunkEnd - st.ChunkStart);
        const std::string ChunkText = copyRange(host_.mainText(), st.ChunkStart, st.ChunkEnd);
        host_.setChunkText(ChunkText);
        if (!ChunkText.empty()) {
            st.IsReading = true;
            SpeechRequest request = host_.speechRequest();
            request.text = ChunkText;
            if (!host_.speak(request)) return endCutShort();
        }
        st.ChunkStart = st.ChunkEnd + 1;  // the LF after the chunk's CR
        if (jumpTo_ && !st.StopRequested) st.ChunkStart = *jumpTo_;
        jumpTo_.reset();
        host_.setChunkText({});
    }

    host_.stopSpeech();
    stop();  // sends Stop again while the reading flag is up, and releases the lock
    host_.showInformation(Messages::tr("Чтение завершено"));
}

void TRun::recordToFile() {
    if (active_) return;
    RunScope scope(active_);
    TRunState& st = state_;
    // A book whose text is empty (a title alone, say) would give an empty file.
    if (!hasTextToRecord(host_.mainText()))
        throw Error(Messages::tr("Записывать нечего: в книге нет текста"));
    // One recording of a book at a time. A single file needs no project, so it may go on
    // where no lock file can be made beside one.
    const RecordingLock lock = RecordingLock::take(projectPathFor(host_.sourceFileName()));
    if (!lock.taken() &&
        (lock.outcome() == RecordingLock::Outcome::Busy || host_.cutIntoFragments()))
        throw Error(lock.refusal(true));

    st.startSession();
    st.SessionStartPos = strToInt(host_.startText());
    st.StopRequested = false;

    if (host_.speechRequest().format == AudioFormat::Epub) {
        // A book of its own, whatever the fragments' settings: they do not apply to it.
        if (!recordReadAlong()) return endCutShort();
    } else if (!host_.cutIntoFragments()) {
        // The whole text into one file.
        const QString book = host_.bookName();
        checkBookName(book);
        const QString folder = host_.outputFolder();
        SpeechRequest request = host_.speechRequest();
        const QString format = audioFormatName(request.format);
        removeStaleTemporaryFiles(folder, book, format);
        st.ChunkStart = 1;
        st.ChunkEnd = st.TextLength;
        host_.setChunkText(host_.mainText());
        host_.selectInMain(st.ChunkStart - 1, st.ChunkEnd - st.ChunkStart);
        st.IsRecording = true;
        AudioTags tags = bookTags(host_.bookInfo(), book, host_.voiceName());
        tags.title = tags.album;
        tags.track = 1;
        tags.trackCount = 1;
        request.text = host_.mainText();
        request.fileName = singleFileName(folder, book, format);
        request.tags = std::move(tags);
        request.subtitles = host_.subtitles();
        request.chapters = chapterMarks(0, st.TextLength);
        if (!host_.speakToFile(request)) return endCutShort();
    } else {
        st.ChunkStep = strToInt(host_.stepText());
        st.ChunkStart = strToInt(host_.startText());
        // Every pass must move forward and no search may start before position 1.
        if (st.ChunkStep < 1)
            throw Error(
                Messages::tr("Размер фрагмента должен быть не меньше 1 символа, а задано %1")
                    .arg(st.ChunkStep));
        if (st.ChunkStart < 0)
            throw Error(
                Messages::tr("Начальная позиция записи не может быть отрицательной, а задано %1")
                    .arg(st.ChunkStart));
        checkBookName(host_.bookName());
        removeStaleTemporaryFiles(host_.outputFolder(), host_.bookName(),
                                  audioFormatName(host_.speechRequest().format));
        removeStaleProjectTemporaries(projectPathFor(host_.sourceFileName()));
        plan_ = std::make_unique<FragmentPlan>(host_.bookInfo(), host_.bookName(),
                                               host_.mainText(), st.ChunkStart, st.ChunkStep,
                                               st.TextLength, host_.fragmentsByChapters());
        trackCount_ = 0;
        digest_ = std::make_unique<RecordedDigest>(host_.mainText(),
                                                   fragmentCutOf(host_, st.ChunkStep));
        while (st.ChunkStart < st.TextLength && !st.StopRequested)
            if (!recordFragment()) return endCutShort();
        if (st.ChunkStart >= st.TextLength && !joinBookFragments()) {
            endCutShort();
            ending_ = Ending::JoinCutShort;
            return;
        }
    }
    endRecording();
}

bool TRun::recordFragment() {
    TRunState& st = state_;
    st.ChunkEnd = plan_->endOf(st.ChunkStart);
    host_.selectInMain(st.ChunkStart - 1, st.ChunkEnd - st.ChunkStart);
    const std::string ChunkText = copyRange(host_.mainText(), st.ChunkStart, st.ChunkEnd);
    host_.setChunkText(ChunkText);
    QString written;  // the fragment's file, when one was recorded
    if (!ChunkText.empty()) {
        host_.setFragmentLabel(fragmentLabel(st.ChunkStart, st.ChunkEnd, st.TextLength));
        st.IsRecording = true;
        const QString book = host_.bookName();
        checkBookName(book);
        const QString folder = host_.outputFolder();
        SpeechRequest request = host_.speechRequest();
        const QString format = audioFormatName(request.format);
        const QString file = fragmentFileName(folder, host_.fragmentLabel(), book, format);
        // The track number is the fragment's place in the book's playlist; the count is
        // where the run's own fragments take it, from the place of its first one.
        AudioTags tags = bookTags(host_.bookInfo(), book, host_.voiceName());
        tags.title = plan_->titleOf(st.ChunkStart);
        if (tags.title.isEmpty()) tags.title = host_.fragmentLabel() + QStringLiteral(" ") + book;
        tags.track = playlistPlace(folder, book, format, fileNamePart(file));
        if (trackCount_ == 0) trackCount_ = tags.track - 1 + plan_->runFragments();
        tags.trackCount = std::max(trackCount_, tags.track);
        // The next fragments, so that idle synthesis may begin on them meanwhile.
        const SpeechRequest settings = request;
        for (Chunk& next : chunksAfter(host_.mainText(), st.ChunkEnd + 1, st.TextLength, *plan_)) {
            request.upcoming.push_back(settings);
            request.upcoming.back().text = std::move(next.text);
            // Its chapters too: their titles' pauses are part of how it is spoken.
            request.upcoming.back().chapters = chapterMarks(std::max(next.start, 1) - 1, next.end);
        }
        request.text = ChunkText;
        request.fileName = file;
        request.tags = std::move(tags);
        request.subtitles = host_.subtitles();
        request.chapters = chapterMarks(std::max(st.ChunkStart, 1) - 1, st.ChunkEnd);
        // Returns when the file is complete, also after a Stop: a file is never cut short.
        if (!host_.speakToFile(request)) return false;
        host_.stopSpeech();
        host_.reselectVoice();
        written = file;
    }
    // Moved on and written down also for an empty chunk, so every pass moves forward.
    st.ChunkStart = st.ChunkEnd + 1;
    host_.setChunkText({});
    host_.setStartText(QString::number(st.ChunkStart));
    // The project file, then the book's playlist: each ends with a flush to the disk,
    // which under a recording's writes takes long enough to stall the window.
    QString projectFile = host_.projectFileName();
    const QString source = host_.sourceFileName();
    const QString book = host_.bookName();
    const SpeechRequest settings = host_.speechRequest();
    const QString format = audioFormatName(settings.format);
    const QString album = bookTags(host_.bookInfo(), book, {}).album;
    const MeasureSeconds measure = audioFileSecondsIn(settings.format, settings.quality);
    const int next = st.ChunkStart;
    // What the project must remember to be resumed rightly goes beside it, first, so that
    // the project never points further than its state has been written.
    std::optional<ProjectState> state;
    if (const std::optional<RecordedDigest::Digests> d = digest_->at(next))
        state = recordingState(host_, next, *d);
    const auto writeDown = [&] {
        if (state) writeProjectState(projectPathFor(source), *state);
        WriteProjectFile(projectFile, source, next, book);
        // Here the fragment's file is complete and the project file points past it; the
        // book's playlist comes last, so that a failure to write it leaves the project
        // right.
        if (!written.isEmpty())
            writePlaylist(folderOf(written), book, format, fileNamePart(written), measure,
                          {album, [this](qulonglong start, qulonglong) {
                               return plan_->titleOf(static_cast<std::int32_t>(start));
                           }});
    };
    try {
        runOffThread(writeDown);
    } catch (...) {
        host_.projectFileName() = projectFile;
        throw;
    }
    host_.projectFileName() = projectFile;
    return true;
}

std::vector<ChapterMark> TRun::chapterMarks(qsizetype from, qsizetype to) const {
    std::vector<ChapterMark> marks;
    for (const BookChapter& c : recordingChapters(host_.bookInfo(), host_.bookName(), host_.mainText())) {
        if (c.position >= to) break;
        const ChapterMark mark{.title = c.title, .textOffset = std::max<qsizetype>(c.position - from, 0)};
        // A chapter begun in an earlier file carries on at this one's start, under its own
        // title: joined, the files give each chapter once.
        if (c.position <= from) marks.assign(1, mark);
        else marks.push_back(mark);
    }
    return marks;
}

void TRun::endRecording() {
    ending_ = Ending::Finished;
    host_.stopSpeech();
    state_.StopRequested = true;
    releaseLockAfterRun();
    if (host_.powerOffAfterRecording()) {
        powerOffCountdown(host_.overlay(), wait);
        const QString failed = powerOff();
        if (!failed.isEmpty()) host_.showPowerOffFailure(failed);
    } else {
        host_.showInformation(Messages::tr("Запись завершена"));
    }
}

void TRun::endCutShort() {
    ending_ = Ending::CutShort;
    state_.StopRequested = true;
    releaseLockAfterRun();
}

void TRun::stop() {
    if (state_.IsRecording) {
        host_.overlay().setCaption(Messages::tr("Остановка записи текущего фрагмента"));
        host_.overlay().setProgress(0);
        host_.overlay().setVisible(true);
    }
    if (state_.IsReading) host_.stopSpeech();
    state_.StopRequested = true;
    releaseLockAfterRun();
}

void TRun::pause() {
    if (!state_.IsPaused) {
        host_.pauseSpeech();
        state_.IsPaused = true;
    } else {
        host_.resumeSpeech();
        state_.IsPaused = false;
    }
}

bool TRun::canJump(bool forward) const {
    return active_ && state_.IsReading && !state_.IsRecording && !state_.StopRequested &&
           readingJump(host_.mainText(), host_.bookInfo(), state_.ChunkStart, state_.ChunkEnd,
                       forward);
}

bool TRun::jump(bool forward) {
    if (!canJump(forward)) return false;
    jumpTo_ = readingJump(host_.mainText(), host_.bookInfo(), state_.ChunkStart, state_.ChunkEnd,
                          forward);
    if (state_.IsPaused) pause();
    host_.stopSpeech();  // the chunk's speech returns, and the loop goes on from there
    return true;
}

void TRun::speechStarted() { host_.setLockedControlsEnabled(false); }

void TRun::speechEnded() {
    if (!state_.StopRequested) return;
    host_.overlay().setVisible(false);
    state_.IsReading = false;
    state_.IsRecording = false;
    host_.setLockedControlsEnabled(true);
}

void TRun::speechProgress(int percent) {
    if (!state_.StopRequested) return;
    host_.overlay().setProgress(percent);
}

void TRun::releaseLockAfterRun() {
    // The component reports the end of each speech call before the call returns, so once
    // no call is in progress no further end of speech will come to release the lock:
    // release it here, as that end would have.
    if (state_.StopRequested && (state_.IsReading || state_.IsRecording) && !host_.speechBusy())
        speechEnded();
}

}  // namespace zv
