/*
 * Puts the tags into a finished recording and measures its playing time, using for each format the
 * library that can read it. writeTags picks the TagLib file class and hands tagFile two small
 * functions, one that finds the tag in the open file and one that saves it; tagFile checks the
 * file, lets the overloaded fill enter the values and turns a failure into an Error. M4B goes to
 * functions of its own on both paths. audioFileSeconds asks TagLib about MP3, EPUB and WMA
 * recordings and libsndfile about the others. No state is kept between calls.
 */
#include "AudioTags.h"
#include "AudioChapters.h"
#include "MessageTranslation.h"

#include "AudioFormats.h"
#include "AudioTagsMp4.h"
#include "Error.h"

#include <QFile>
#include <QRegularExpression>
#include <aifffile.h>
#include <algorithm>
#include <asffile.h>
#include <attachedpictureframe.h>
#include <cmath>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <memory>
#include <mpegfile.h>
#include <sndfile.h>
#include <textidentificationframe.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>

namespace zv {
namespace {
// Without the UTF8 argument TagLib would take the bytes of a std::string for Latin-1 and garble
// Cyrillic text.
TagLib::String tagText(const QString& s) {
    return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

// The length is passed along, so zero bytes inside an image do not cut it short.
TagLib::ByteVector bytesOf(const QByteArray& b) {
    return TagLib::ByteVector(b.constData(), static_cast<unsigned>(b.size()));
}

// "n/N" when the count is known, else "n".
QString trackText(const AudioTags& tags) {
    // Track 12 of 307 gives "12/307", and "12" when trackCount is 0; a negative track counts as 0.
    const int track = std::max(tags.track, 0);
    return tags.trackCount > 0 ? QStringLiteral("%1/%2").arg(track).arg(tags.trackCount)
                               : QString::number(track);
}

// The fields that TagLib's common Tag interface offers for every format. Album, title and artist
// are set even when empty, which clears an old value; genre and year are touched only when given,
// so those already in the file stay.
void fillCommon(TagLib::Tag* tag, const AudioTags& tags) {
    tag->setAlbum(tagText(tags.album));
    tag->setTitle(tagText(tags.title));
    tag->setArtist(tagText(tags.artist));
    // setTrack takes an unsigned number: a negative track would wrap to a huge one, while 0 clears
    // the field.
    tag->setTrack(static_cast<unsigned>(std::max(tags.track, 0)));
    if (!tags.genre.isEmpty()) tag->setGenre(tagText(tags.genre));
    if (tags.year > 0) tag->setYear(static_cast<unsigned>(tags.year));
}

// Replaces all frames of this id by one, or by none when the text is empty. Removing comes first
// because addFrame appends and would leave the old frame beside the new.
void setId3Text(TagLib::ID3v2::Tag* tag, const char* id, const QString& text) {
    tag->removeFrames(id);
    if (text.isEmpty()) return;
    // ID3v2.3, the version writeTags saves, knows only Latin-1 and UTF-16, so UTF-16 is what can
    // hold Cyrillic.
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF16);
    frame->setText(tagText(text));
    // The tag owns the frame from here on and deletes it.
    tag->addFrame(frame);
}

// ID3v2 (MP3, AIFF): TPE2 the album artist, TPE3 the performer, TRCK "n/N", APIC the cover.
void fillId3(TagLib::ID3v2::Tag* tag, const AudioTags& tags) {
    // This has to come first: it writes TRCK as a plain number, which the "n/N" below then
    // replaces. In the other order the total would be lost.
    fillCommon(tag, tags);
    setId3Text(tag, "TPE2", tags.albumArtist);
    setId3Text(tag, "TPE3", tags.performer);
    setId3Text(tag, "TRCK", trackText(tags));
    // Done also when there is no new cover, so that a picture from an earlier tagging does not
    // remain.
    tag->removeFrames("APIC");
    if (!tags.cover.isEmpty()) {
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setTextEncoding(TagLib::String::UTF16);
        picture->setMimeType(tagText(tags.coverMime));
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setPicture(bytesOf(tags.cover));
        // The tag takes ownership of the picture.
        tag->addFrame(picture);
    }
}

// An empty text takes the field out of the comment instead of storing an empty value.
void setVorbis(TagLib::Ogg::XiphComment* tag, const char* field, const QString& text) {
    tag->removeFields(field);
    if (!text.isEmpty()) tag->addField(field, tagText(text));
}

// "HH:MM:SS.mmm", as the Vorbis chapter comments give a chapter's start.
QString chapterTime(double seconds) {
    // Rounding to whole milliseconds happens once, before the split, so a carry reaches the higher
    // fields: 59.9996 s becomes 60000 ms and reads "00:01:00.000". 3725.5 s gives "01:02:05.500",
    // and a negative start counts as 0.
    const long long ms = std::llround(std::max(seconds, 0.0) * 1000);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The chapters as Vorbis comments: CHAPTER001=start, CHAPTER001NAME=title, numbered from 1
// (three digits at least), in place of any already there.
void setVorbisChapters(TagLib::Ogg::XiphComment* tag, const std::vector<ChapterMark>& chapters) {
    // TagLib keeps Vorbis field names in capitals, so the pattern needs no lower case. It takes in
    // CHAPTER001 and CHAPTER001NAME, and CHAPTER1000 as well, which the numbering below reaches
    // after 999.
    static const QRegularExpression field(QStringLiteral("^CHAPTER[0-9]{3,}(NAME)?$"));
    std::vector<TagLib::String> old;
    for (const auto& [key, values] : tag->fieldListMap())
        if (field.match(QString::fromStdString(key.to8Bit(true))).hasMatch()) old.push_back(key);
    // The keys were gathered first because removing a field while walking fieldListMap would
    // invalidate the iteration.
    for (const TagLib::String& key : old) tag->removeFields(key);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Index 0 gives CHAPTER001 and index 11 gives CHAPTER012; the width of 3 is a minimum, not
        // a limit.
        const std::string key =
            "CHAPTER" + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')).toStdString();
        tag->addField(key, tagText(chapterTime(chapters[i].startSeconds)));
        tag->addField(key + "NAME", tagText(chapters[i].title));
    }
}

// Vorbis comments: ALBUMARTIST, PERFORMER, TRACKTOTAL, METADATA_BLOCK_PICTURE, the chapters.
void fillVorbis(TagLib::Ogg::XiphComment* tag, const AudioTags& tags) {
    // Called with an empty list too, which then only removes old chapter fields.
    setVorbisChapters(tag, tags.chapters);
    fillCommon(tag, tags);
    setVorbis(tag, "ALBUMARTIST", tags.albumArtist);
    setVorbis(tag, "PERFORMER", tags.performer);
    // With an unknown count the empty string makes setVorbis drop TRACKTOTAL.
    setVorbis(tag, "TRACKTOTAL",
              tags.trackCount > 0 ? QString::number(tags.trackCount) : QString());
    // addPicture appends, so the old pictures must go before the new cover is added.
    tag->removeAllPictures();
    if (!tags.cover.isEmpty()) {
        auto* picture = new TagLib::FLAC::Picture;
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType(tagText(tags.coverMime));
        picture->setData(bytesOf(tags.cover));
        // The comment block owns the picture afterwards.
        tag->addPicture(picture);
    }
}

// As setVorbis does for its fields: the old attribute goes, and an empty text leaves none in its
// place.
void setAsf(TagLib::ASF::Tag* tag, const char* name, const QString& text) {
    tag->removeItem(name);
    if (!text.isEmpty()) tag->setAttribute(name, TagLib::ASF::Attribute(tagText(text)));
}

// ASF attributes: WM/AlbumArtist, WM/Conductor (the field WMA readers show beside the
// artist, as they show ID3's TPE3), WM/TrackNumber "n/N", WM/Picture.
void fillAsf(TagLib::ASF::Tag* tag, const AudioTags& tags) {
    fillCommon(tag, tags);
    setAsf(tag, "WM/AlbumArtist", tags.albumArtist);
    setAsf(tag, "WM/Conductor", tags.performer);
    tag->removeItem("WM/Picture");
    if (!tags.cover.isEmpty()) {
        TagLib::ASF::Picture picture;
        picture.setMimeType(tagText(tags.coverMime));
        picture.setType(TagLib::ASF::Picture::FrontCover);
        picture.setPicture(bytesOf(tags.cover));
        tag->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
    }
}

// RIFF INFO has no performer, album artist or picture: album, title, artist, genre,
// year and "n/N" in IPRT.
void fillInfo(TagLib::RIFF::Info::Tag* tag, const AudioTags& tags) {
    // Must precede the next line: setTrack puts the bare number into IPRT, and the "n/N" text then
    // overwrites it.
    fillCommon(tag, tags);
    tag->setFieldText("IPRT", tagText(trackText(tags)));
}

// These overloads let the template tagFile choose the filler by the pointer type that tagOf
// returns. A plain TagLib::Tag* matches none of them and would not compile.
void fill(TagLib::ID3v2::Tag* tag, const AudioTags& tags) { fillId3(tag, tags); }
void fill(TagLib::Ogg::XiphComment* tag, const AudioTags& tags) { fillVorbis(tag, tags); }
void fill(TagLib::ASF::Tag* tag, const AudioTags& tags) { fillAsf(tag, tags); }
void fill(TagLib::RIFF::Info::Tag* tag, const AudioTags& tags) { fillInfo(tag, tags); }

// The text in what carries a %1 for the format's name, filled first. The outer arg replaces both
// of its places in one pass, so a percent sign and digit within the path are not taken for a
// placeholder.
[[noreturn]] void fail(const QString& path, AudioFormat format, const QString& what) {
    throw Error(Messages::tr("Не удалось записать теги в файл «%1»: %2")
                    .arg(path, what.arg(audioFormatName(format))));
}

// Whether the file holds what its format says. TagLib takes any bytes for a RIFF, AIFF or
// MPEG file (and measures only PCM in RIFF), so those are checked here: the container's
// signature, an MPEG frame.
bool isOfItsFormat(TagLib::File& file, AudioFormat format) {
    if (!file.isValid()) return false;
    // The first 12 bytes hold a four-byte signature, a four-byte size and the four-byte form type;
    // the checks below skip the size, whose value varies. A shorter file yields fewer bytes, hence
    // the tests for 12.
    const auto head = [&] {
        file.seek(0);
        return file.readBlock(12);
    };
    switch (format) {
    case AudioFormat::Wav: {
        const TagLib::ByteVector h = head();
        return h.size() == 12 && (h.startsWith("RIFF") || h.startsWith("RF64")) &&
               h.mid(8, 4) == "WAVE";
    }
    case AudioFormat::Aiff: {
        const TagLib::ByteVector h = head();
        return h.size() == 12 && h.startsWith("FORM") &&
               (h.mid(8, 4) == "AIFF" || h.mid(8, 4) == "AIFC");
    }
    // The cast relies on writeTags pairing Mp3 with TagLib::MPEG::File. A negative offset means
    // that no MPEG frame was found.
    case AudioFormat::Mp3: return static_cast<TagLib::MPEG::File&>(file).firstFrameOffset() >= 0;
    default: return true;  // Ogg and ASF files are checked by TagLib itself
    }
}

// Opens the file as its format, fills its tag and saves it; errors name `shown`.
template <class File, class Tagger, class Saver>
void tagFile(const QString& path, const QString& shown, AudioFormat format, const AudioTags& tags,
             Tagger tagOf, Saver save) {
    // Only path is opened; shown serves the messages. The tag that tagOf returns belongs to this
    // object and lives no longer than it.
    File file(QFile::encodeName(path).constData());
    if (!isOfItsFormat(file, format))
        fail(shown, format, Messages::tr("файл не читается как %1"));
    // Runs only after the check, and changes the tag in memory; the file itself is not altered
    // before save.
    fill(tagOf(file), tags);
    if (!save(file)) fail(shown, format, Messages::tr("файл %1 не удалось сохранить"));
}

// The length in seconds by libsndfile's frame count, or -1. The rate argument matters for VOX
// alone; other formats state theirs in the header.
double sndfileSeconds(const QString& path, AudioFormat format, int voxSampleRate) {
    // Zeroed because libsndfile expects format 0 when it is to recognise the file by its header.
    SF_INFO info{};
    if (format == AudioFormat::Vox) {
        // A headerless file tells nothing about itself, so format, rate and channel count must be
        // set before opening.
        info.format = SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
        info.samplerate = voxSampleRate;
        info.channels = 1;
    }
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    // The cast keeps the fraction: 33075 frames at 22050 Hz are 1.5 s. The test avoids a division
    // by zero.
    return info.samplerate > 0 ? double(info.frames) / info.samplerate : -1;
}
}  // namespace

// Has to agree with the switch in writeTags: a format added to one needs its place in the other.
bool formatHasTags(AudioFormat format) {
    return format == AudioFormat::Wav || format == AudioFormat::Mp3 || format == AudioFormat::Wma ||
           format == AudioFormat::Ogg || format == AudioFormat::Aiff || format == AudioFormat::M4b;
}

void writeTags(const QString& path, AudioFormat format, const AudioTags& tags,
               const QString& shownName) {
    // A path such as /proc/self/fd/N would tell the user nothing in an error, so a given shownName
    // takes its place.
    const QString& shown = shownName.isEmpty() ? path : shownName;
    // ID3v2.3 with UTF-16 text is the version every player reads; 2.4 is not everywhere.
    switch (format) {
    case AudioFormat::Mp3:
        // The true asks TagLib to create the ID3v2 tag when the file has none; otherwise the
        // pointer could be null.
        tagFile<TagLib::MPEG::File>(
            path, shown, format, tags, [](auto& f) { return f.ID3v2Tag(true); },
            [](auto& f) {
                // StripOthers drops ID3v1 and APE tags, whose old values a player might show
                // instead.
                return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                              TagLib::ID3v2::v3);
            });
        break;
    case AudioFormat::Aiff:
        tagFile<TagLib::RIFF::AIFF::File>(
            path, shown, format, tags, [](auto& f) { return f.tag(); },
            [](auto& f) { return f.save(TagLib::ID3v2::v3); });
        break;
    case AudioFormat::Wav:
        tagFile<TagLib::RIFF::WAV::File>(
            path, shown, format, tags, [](auto& f) { return f.InfoTag(); },
            [](auto& f) {
                // Keeps the INFO list alone and strips an ID3v2 chunk that might contradict it.
                return f.save(TagLib::RIFF::WAV::File::Info, TagLib::File::StripOthers);
            });
        break;
    case AudioFormat::Ogg: {
        // The chapters' times within the audio (a chapter never reached begins at its end).
        AudioTags placed = tags;
        // The audio is measured only when there are chapters to place, as that opens the file once
        // more. The rate of 0 is not used for OGG.
        if (!tags.chapters.empty())
            placed.chapters = chaptersForFile(tags.chapters, sndfileSeconds(path, format, 0));
        tagFile<TagLib::Ogg::Vorbis::File>(
            path, shown, format, placed, [](auto& f) { return f.tag(); },
            [](auto& f) { return f.save(); });
        break;
    }
    case AudioFormat::Wma:
        tagFile<TagLib::ASF::File>(
            path, shown, format, tags, [](auto& f) { return f.tag(); },
            [](auto& f) { return f.save(); });
        break;
    // Tags only: the chapters in tags are not written on this path.
    case AudioFormat::M4b: writeMp4Tags(path, tags, shown); break;
    case AudioFormat::Vox:
    case AudioFormat::Au:
    case AudioFormat::Epub: break;  // no tags (the book holds the chapters' metadata)
    }
}

// The quality is looked at for VOX only; for other formats its value makes no difference.
double audioFileSeconds(const QString& path, AudioFormat format, int quality) {
    if (format == AudioFormat::M4b) return mp4Seconds(path);
    // EPUB belongs here because its recordings are MP3 streams.
    if (format == AudioFormat::Mp3 || format == AudioFormat::Epub || format == AudioFormat::Wma) {
        std::unique_ptr<TagLib::File> file;
        if (format != AudioFormat::Wma)
            file = std::make_unique<TagLib::MPEG::File>(QFile::encodeName(path).constData(), true,
                                                        TagLib::AudioProperties::Accurate);
        else
            file = std::make_unique<TagLib::ASF::File>(QFile::encodeName(path).constData(), true,
                                                       TagLib::AudioProperties::Accurate);
        // Without a usable sample rate the length means nothing; -1 keeps that case apart from a
        // real length of zero.
        if (!file->isValid() || !file->audioProperties() ||
            file->audioProperties()->sampleRate() <= 0)
            return -1;
        return file->audioProperties()->lengthInMilliseconds() / 1000.0;
    }
    const auto& qualities = qualitiesFor(format);
    // An index outside the list gives rate 0 instead of reading past the vector.
    const int voxRate =
        quality >= 0 && quality < int(qualities.size()) ? qualities[size_t(quality)].sampleRate : 0;
    return sndfileSeconds(path, format, voxRate);
}

// Format and quality are captured by value, so the function may outlive this call; the file is
// measured anew at each use.
std::function<double(const QString& path)> audioFileSecondsIn(AudioFormat format, int quality) {
    return [format, quality](const QString& path) { return audioFileSeconds(path, format, quality); };
}

}  // namespace zv
