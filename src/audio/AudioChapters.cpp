/*
 * Places chapters in time and stores them in an MP3 as ID3v2 chapter frames. While sound is
 * produced, text positions paired with sample numbers fix the start of each chapter they reach;
 * afterwards the unreached ones go to the end and every chapter is closed by the next one's start.
 * Before writing, the list is put in order again and fitted to the file's length. The saved file
 * is then opened afresh and compared with that same list, and a mismatch is thrown as an error.
 */
#include "AudioChapters.h"

#include "Error.h"
#include "MessageTranslation.h"

#include <QFile>
#include <algorithm>
#include <chapterframe.h>
#include <cmath>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tableofcontentsframe.h>
#include <textidentificationframe.h>

namespace zv {

// A sample rate of zero or less becomes 1, so the divisions in mark() stay defined. found_ runs
// parallel to chapters_ and is sized from the member, as the parameter has been moved from.
ChapterClock::ChapterClock(std::vector<ChapterMark> chapters, int sampleRate)
    : chapters_(std::move(chapters)), found_(chapters_.size(), false),
      rate_(sampleRate > 0 ? sampleRate : 1) {
    // Order by text offset lets mark() walk the list once with next_; negative offsets, which
    // stand for marks already timed, come first and are passed over below.
    std::stable_sort(
        chapters_.begin(), chapters_.end(),
        [](const ChapterMark& a, const ChapterMark& b) { return a.textOffset < b.textOffset; });
    // Marks that already carry a time keep it.
    while (next_ < chapters_.size() && chapters_[next_].textOffset < 0) found_[next_++] = true;
}

// Gives the sample's time to every waiting chapter whose offset is at or before textStart. With
// chapters at 100 and 120, a mark at text 130 and sample 44100 starts both at 2 s when the rate is
// 22050. A chapter once placed is not moved by later marks.
void ChapterClock::mark(std::int64_t textStart, std::int64_t sample) {
    while (next_ < chapters_.size() && chapters_[next_].textOffset <= textStart) {
        chapters_[next_].startSeconds = double(sample) / rate_;
        found_[next_++] = true;
    }
}

std::vector<ChapterMark> ChapterClock::placed(double endSeconds) const {
    std::vector<ChapterMark> out = chapters_;
    // Must come before the sort, since found_ follows the order of chapters_. A chapter no mark
    // reached starts at the end and has no length.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!found_[i]) out[i].startSeconds = endSeconds;
    // Marks that came with their own times stand first by offset but may lie later in time, so the
    // order is made anew by start.
    std::stable_sort(out.begin(), out.end(), [](const ChapterMark& a, const ChapterMark& b) {
        return a.startSeconds < b.startSeconds;
    });
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].endSeconds = i + 1 < out.size() ? out[i + 1].startSeconds : endSeconds;
    return out;
}

// Fits the chapters to a file of totalSeconds, a negative length counting as zero. Starts of 1.5,
// 4 and 12 s in a file of 10 s become 0, 4 and 10, with ends at 4, 10 and 10.
std::vector<ChapterMark> chaptersForFile(std::vector<ChapterMark> chapters, double totalSeconds) {
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const ChapterMark& a, const ChapterMark& b) { return a.startSeconds < b.startSeconds; });
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // The first chapter is pulled to zero so that no sound lies before it; clamping the others
        // keeps their sorted order.
        chapters[i].startSeconds =
            i == 0 ? 0.0 : std::clamp(chapters[i].startSeconds, 0.0, std::max(totalSeconds, 0.0));
        // The number is the chapter's place after sorting, counted from 1.
        if (chapters[i].title.isEmpty()) chapters[i].title = QStringLiteral("Глава %1").arg(i + 1);
    }
    // Each chapter lasts until the next one; the last until the end of the audio.
    for (std::size_t i = 0; i < chapters.size(); ++i)
        chapters[i].endSeconds =
            i + 1 < chapters.size() ? chapters[i + 1].startSeconds : std::max(totalSeconds, 0.0);
    return chapters;
}

// The file is opened at path, while messages name it as shown. An empty list removes the chapters
// the file already has.
void writeMp3Chapters(const QString& path, const std::vector<ChapterMark>& given,
                      double totalSeconds, const QString& shown) {
    const std::vector<ChapterMark> chapters = chaptersForFile(given, totalSeconds);
    const auto fail = [&](const QString& what) {
        throw Error(Messages::tr("Не удалось записать главы в файл «%1»: %2").arg(shown, what));
    };
    // Seconds to whole milliseconds, rounded to nearest: 1.2346 s gives 1235. The check after
    // saving uses the same conversion, so start times can be compared exactly.
    const auto ms = [&](double s) {
        return unsigned(std::llround(std::clamp(s, 0.0, std::max(totalSeconds, 0.0)) * 1000));
    };
    {  // closed before it is read back: TagLib's writes are buffered until then
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        if (!file.isValid() || file.firstFrameOffset() < 0)
            fail(Messages::tr("файл не читается как MP3"));
        // Creates the tag when the file has none, so the pointer is not null.
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        // Old frames go first, or a second run would add its chapters to those of the first.
        tag->removeFrames("CTOC");
        tag->removeFrames("CHAP");
        if (!chapters.empty()) {
            TagLib::ByteVectorList ids;
            // The ids chp0, chp1 and so on tie each entry of the table of contents to its chapter
            // frame.
            for (std::size_t i = 0; i < chapters.size(); ++i)
                ids.append(TagLib::ByteVector(("chp" + std::to_string(i)).c_str()));
            auto* toc = new TagLib::ID3v2::TableOfContentsFrame("toc", ids);
            toc->setIsTopLevel(true);
            toc->setIsOrdered(true);
            // The tag takes ownership of added frames, and a chapter frame of its embedded ones,
            // so nothing here is deleted by hand.
            tag->addFrame(toc);
            for (std::size_t i = 0; i < chapters.size(); ++i) {
                const double end = chapters[i].endSeconds;
                // UTF-16 because ID3v2.3, the version saved below, has no UTF-8 text encoding.
                auto* title =
                    new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF16);
                title->setText(
                    TagLib::String(chapters[i].title.toStdString(), TagLib::String::UTF8));
                TagLib::ID3v2::FrameList embedded;
                embedded.append(title);
                // Byte offsets unknown: all ones, as the frame's definition asks.
                tag->addFrame(new TagLib::ID3v2::ChapterFrame(ids[unsigned(i)],
                                                              ms(chapters[i].startSeconds), ms(end),
                                                              0xFFFFFFFFu, 0xFFFFFFFFu, embedded));
            }
        }
        // The version and the other tags as the file's tag writer leaves them.
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3))
            fail(Messages::tr("файл MP3 не удалось сохранить"));
    }

    // Read back as a player would: the table of contents lists every chapter, in order,
    // and each chapter frame holds its title and times.
    TagLib::MPEG::File saved(QFile::encodeName(path).constData(), /*readProperties=*/false);
    // An unreadable file or a missing tag gives empty lists, which the count check below turns
    // into an error if chapters were expected.
    TagLib::ID3v2::Tag* back = saved.isValid() ? saved.ID3v2Tag() : nullptr;
    const TagLib::ID3v2::FrameList tocs =
        back ? back->frameList("CTOC") : TagLib::ID3v2::FrameList();
    const TagLib::ID3v2::FrameList chaps =
        back ? back->frameList("CHAP") : TagLib::ID3v2::FrameList();
    const auto* toc = tocs.isEmpty()
                          ? nullptr
                          : dynamic_cast<const TagLib::ID3v2::TableOfContentsFrame*>(tocs.front());
    const std::size_t listed = toc ? toc->entryCount() : 0;
    // Exactly one table of contents is expected when there are chapters and none otherwise.
    // Passing this with chapters present also proves toc is not null, which the loop below depends
    // on.
    if ((toc ? tocs.size() : 0) != (chapters.empty() ? 0u : 1u) || listed != chapters.size() ||
        chaps.size() != chapters.size())
        fail(Messages::tr("в оглавлении %1 глав, в файле %2 из %3")
                 .arg(listed)
                 .arg(chaps.size())
                 .arg(chapters.size()));
    // Frames are compared by position, so chapters stored in another order fail as well as altered
    // ones.
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const auto* chap = dynamic_cast<const TagLib::ID3v2::ChapterFrame*>(chaps[unsigned(i)]);
        const TagLib::ID3v2::FrameList titles =
            chap ? chap->embeddedFrameList("TIT2") : TagLib::ID3v2::FrameList();
        if (!chap || toc->childElements()[unsigned(i)] != chap->elementID() || titles.isEmpty() ||
            QString::fromStdString(titles.front()->toString().to8Bit(true)) != chapters[i].title ||
            chap->startTime() != ms(chapters[i].startSeconds))
            fail(Messages::tr("глава %1 записана не так").arg(i + 1));
    }
}

}  // namespace zv
