// The M4B fragments of a finished recording joined into the book, off the window's thread.
#include "Run.h"

#include "BookTags.h"
#include "Chunking.h"
#include "Error.h"
#include "MessageTranslation.h"
#include "Mp4Boxes.h"
#include "Mp4Join.h"
#include "OffThread.h"
#include "Playlist.h"
#include "RecordNames.h"
#include "Subtitles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <vector>

namespace zv {

bool TRun::joinBookFragments() {
    const AudioFormat recorded = host_.speechRequest().format;
    if (recorded != AudioFormat::M4b) return true;
    const QString folder = host_.outputFolder();
    const QString book = host_.bookName();
    const QString format = audioFormatName(recorded);
    const QString target = singleFileName(folder, book, format);
    // Exactly the fragments of this recording's plan, in its order: other files of the
    // book in the folder (another cut's, another run's) are no part of it and stay.
    QStringList parts;
    for (const auto& [start, end] : plan_->fragmentsWithText())
        parts << fragmentFileName(folder, fragmentLabel(start, end, state_.TextLength), book, format);
    if (parts.isEmpty()) return true;
    // A book with a fragment missing is not the book: nothing is joined or removed.
    for (const QString& p : parts)
        if (!QFileInfo(p).isFile())
            throw Error(Messages::tr("Не удалось объединить фрагменты в файл «%1»: нет фрагмента "
                                     "«%2», фрагменты оставлены как есть")
                            .arg(target, p));
    // Copying a long book's audio takes a while: off the window's thread, which goes on
    // with its messages meanwhile. A failed join leaves the fragments as they are: the
    // book is still there. The application quitting meanwhile (Ctrl+C on the command
    // line) stops the join too, rather than finish it unasked.
    std::atomic<bool> quit{false};
    try {
        runOffThread(
            [&] {
                joinMp4Files(parts, target, [&] { return quit.load(); });
                // The fragments' subtitles, where they have them, become the book's: each
                // moved on by the playing time of those before it.
                std::vector<double> starts;
                double at = 0;
                for (const QString& p : parts) {
                    starts.push_back(at);
                    at += mp4::playingSeconds(p);
                }
                joinSubtitleFiles(parts, starts, target);
            },
            [&] { quit = true; });
    } catch (...) {
        if (quit) return false;
        throw;
    }
    // A fragment's subtitles go with it: they are the book's now, or time no file.
    for (const QString& p : parts) {
        QFile::remove(p);
        QFile::remove(webVttPathFor(p));
        QFile::remove(lrcPathFor(p));
    }
    QFile::remove(playlistPath(folder, book));  // it listed the fragments
    return true;
}

}  // namespace zv
