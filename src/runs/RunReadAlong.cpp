// The recording of a read-along book: its chapters recorded one after another, each into an
// MP3 of its own with the times of its words, then packed into one BOOK.epub.
#include "Run.h"

#include "Error.h"
#include "MessageTranslation.h"
#include "OffThread.h"
#include "ReadAlongRecording.h"
#include "TextOps.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>

namespace zv {

namespace {
// The chapters' audio waits in a hidden folder beside the book, on the disk the book goes
// to: a long book's audio is large, and a temporary folder elsewhere may be small.
QString chapterFolderPattern(const QString& folder, const QString& book) {
    return folder + u'.' + book + QStringLiteral(".epub-XXXXXX");
}

// A recording that was killed leaves its chapters' folder; the next one of the book, which
// holds its lock, removes it.
void removeStaleChapterFolders(const QString& folder, const QString& book) {
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Compared as names, not as wildcards: a book's name may hold "*" or "?".
    const QString prefix = u'.' + book + QStringLiteral(".epub-");
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix))
            QDir(dir.filePath(name)).removeRecursively();
}
}  // namespace

bool TRun::recordReadAlong() {
    TRunState& st = state_;
    const QString book = host_.bookName();
    checkBookName(book);
    const QString folder = host_.outputFolder();
    removeStaleChapterFolders(folder, book);
    QTemporaryDir chapters(chapterFolderPattern(folder, book));
    if (!chapters.isValid())
        throw Error(Messages::tr("Не удалось создать папку «%1»: %2")
                        .arg(chapterFolderPattern(folder, book), chapters.errorString()));

    const std::string& text = host_.mainText();
    ReadAlongBook epub = readAlongBook(host_.bookInfo(), book);
    epub.byWords = host_.readAlongByWords();
    const std::vector<ReadAlongPart> parts = readAlongParts(host_.bookInfo(), book, text);
    const auto textOf = [&](const ReadAlongPart& p) {
        return text.substr(size_t(p.begin), size_t(p.end - p.begin));
    };
    const SpeechRequest settings = host_.speechRequest();
    for (std::size_t i = 0; i < parts.size() && !st.StopRequested; ++i) {
        const ReadAlongPart& part = parts[i];
        // Positions are 1-based: the chapter's first character is at begin + 1.
        st.ChunkStart = std::int32_t(part.begin) + 1;
        st.ChunkEnd = std::int32_t(part.end);
        host_.selectInMain(std::int32_t(part.begin), std::int32_t(part.end - part.begin));
        SpeechRequest request = settings;
        request.text = textOf(part);
        host_.setChunkText(request.text);
        st.IsRecording = true;
        // The next chapters, so that idle synthesis may begin on them meanwhile.
        for (std::size_t k = i + 1; k < parts.size() && k < i + 4; ++k) {
            request.upcoming.push_back(settings);
            request.upcoming.back().text = textOf(parts[k]);
        }
        request.fileName = chapters.filePath(QStringLiteral("chapter%1.mp3").arg(i + 1));
        request.timeline = true;
        // A Stop ends the recording once the chapter being written is complete: the book
        // is made of the chapters recorded so far.
        if (!host_.speakToFile(request)) return false;
        const std::optional<WordTimeline> timeline = host_.recordedTimeline();
        if (!timeline)
            throw Error(Messages::tr("Не удалось записать файл «%1»: неизвестно, когда звучат слова главы «%2»")
                            .arg(readAlongBookFileName(folder, book), part.title));
        epub.chapters.push_back(readAlongChapter(*timeline, part.title, request.fileName));
        host_.setChunkText({});
    }
    if (epub.chapters.empty()) return true;
    // Copying a long book's audio into the archive takes a while: off the window's thread.
    // The application quitting meanwhile stops it, and nothing is left.
    std::atomic<bool> quit{false};
    bool written = false;
    const QString target = readAlongBookFileName(folder, book);
    runOffThread([&] { written = writeReadAlongEpub(target, epub, [&] { return quit.load(); }); },
                 [&] { quit = true; });
    return written;
}

}  // namespace zv
