/*
 * Writes and reads the tags of an M4B file through TagLib, and takes its playing time and chapters
 * from libavformat. mp4TextItems is the list of text items that writeMp4Tags goes through;
 * readMp4Tags names the same keys itself, so a key changed in one must be changed in the other.
 * mp4Seconds and mp4Chapters each open the file through an Input, which closes it when they
 * return. Writing reports failure by an Error, reading by false, a negative time or an empty list.
 */
#include "AudioTagsMp4.h"

#include "Error.h"
#include "MessageTranslation.h"

#include <QFile>
#include <mp4file.h>
#include <mp4tag.h>

#include "Ffmpeg.h"

namespace zv {
namespace {

TagLib::String tagText(const QString& s) {
    return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

// Only the first string of an item counts; an item without strings gives an empty text.
QString qText(const TagLib::MP4::Item& item) {
    const TagLib::StringList list = item.toStringList();
    return list.isEmpty() ? QString() : QString::fromStdString(list.front().to8Bit(true));
}

[[noreturn]] void fail(const QString& shown, const QString& what) {
    throw Error(Messages::tr("Не удалось записать теги в файл «%1»: %2").arg(shown, what));
}

// The demuxer over a file; null when it is not an audio file libavformat reads.
struct Input {
    AVFormatContext* ic = nullptr;
    explicit Input(const QString& path) {
        // On failure the pointer stays null, which is what the callers test and what keeps the
        // destructor from closing anything.
        if (ff::avformat_open_input(&ic, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
            ic = nullptr;
    }
    ~Input() {
        if (ic) ff::avformat_close_input(&ic);
    }
};

}  // namespace

// "\251" is the byte of the © sign in Latin-1. The octal form ends after three digits, whereas a
// hexadecimal escape would swallow the letters "da" of "day". A year of 0 gives an empty text.
std::vector<std::pair<const char*, QString>> mp4TextItems(const AudioTags& tags) {
    return {{"\251nam", tags.title},
            {"\251alb", tags.album},
            {"\251ART", tags.artist},
            {"aART", tags.albumArtist},
            {"\251wrt", tags.performer},
            {"\251gen", tags.genre},
            {"\251day", tags.year > 0 ? QString::number(tags.year) : QString()}};
}

void writeMp4Tags(const QString& path, const AudioTags& tags, const QString& shown) {
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    if (!file.isValid() || !file.tag()) fail(shown, Messages::tr("файл не читается как M4B"));
    TagLib::MP4::Tag* tag = file.tag();
    // An empty value removes the item, so nothing from an earlier tagging survives.
    const auto text = [&](const char* key, const QString& value) {
        if (value.isEmpty())
            tag->removeItem(key);
        else
            tag->setItem(key, TagLib::StringList(tagText(value)));
    };
    for (const auto& [key, value] : mp4TextItems(tags)) text(key, value);
    // Track 12 of 307 is stored as the pair (12, 307); negative numbers become 0.
    tag->setItem("trkn", TagLib::MP4::Item(std::max(tags.track, 0), std::max(tags.trackCount, 0)));
    // The cast selects the one-byte constructor of Item; a bare 2 would select the one for int.
    tag->setItem("stik", TagLib::MP4::Item(static_cast<unsigned char>(2)));
    if (tags.cover.isEmpty()) {
        tag->removeItem("covr");
    } else {
        // Any type other than image/png, an empty one included, is marked as JPEG.
        const auto kind = tags.coverMime == QStringLiteral("image/png")
                              ? TagLib::MP4::CoverArt::PNG
                              : TagLib::MP4::CoverArt::JPEG;
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(
            kind, TagLib::ByteVector(tags.cover.constData(), unsigned(tags.cover.size()))));
        tag->setItem("covr", TagLib::MP4::Item(covers));
    }
    if (!file.save()) fail(shown, Messages::tr("файл M4B не удалось сохранить"));
}

// When the result is false, tags is left untouched. Otherwise absent texts come back empty, while
// chapters, and the track numbers of a file without trkn, keep the caller's values.
bool readMp4Tags(const QString& path, AudioTags& tags) {
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    if (!file.isValid() || !file.tag()) return false;
    const TagLib::MP4::Tag* tag = file.tag();
    const auto text = [&](const char* key) {
        return tag->contains(key) ? qText(tag->item(key)) : QString();
    };
    tags.title = text("\251nam");
    tags.album = text("\251alb");
    tags.artist = text("\251ART");
    tags.albumArtist = text("aART");
    tags.performer = text("\251wrt");
    tags.genre = text("\251gen");
    // A full date works too: "2019-05-01" gives 2019. Missing or non-numeric text gives 0, which
    // stands for no year.
    tags.year = text("\251day").left(4).toInt();
    if (tag->contains("trkn")) {
        const auto pair = tag->item("trkn").toIntPair();
        tags.track = pair.first;
        tags.trackCount = pair.second;
    }
    tags.cover.clear();
    tags.coverMime.clear();
    if (tag->contains("covr")) {
        const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
        if (!covers.isEmpty()) {
            const TagLib::ByteVector data = covers.front().data();
            // This constructor copies the bytes, so the cover outlives the TagLib file.
            tags.cover = QByteArray(data.data(), int(data.size()));
            tags.coverMime = covers.front().format() == TagLib::MP4::CoverArt::PNG
                                 ? QStringLiteral("image/png")
                                 : QStringLiteral("image/jpeg");
        }
    }
    return true;
}

double mp4Seconds(const QString& path) {
    const Input in(path);
    // An unknown duration is a negative constant in libav, so this test catches it as well.
    if (!in.ic || in.ic->duration <= 0) return -1;
    // libavformat counts in microseconds here: 12500000 gives 12.5 s.
    return double(in.ic->duration) / AV_TIME_BASE;
}

// An empty result can mean either an unreadable file or one without chapters.
std::vector<ChapterMark> mp4Chapters(const QString& path) {
    std::vector<ChapterMark> out;
    const Input in(path);
    if (!in.ic) return out;
    for (unsigned i = 0; i < in.ic->nb_chapters; ++i) {
        const AVChapter* c = in.ic->chapters[i];
        // Each chapter has a time base of its own: at 1/1000 a start of 90500 is 90.5 s.
        const double tb = av_q2d(c->time_base);
        const AVDictionaryEntry* t = ff::av_dict_get(c->metadata, "title", nullptr, 0);
        // textOffset keeps its default of -1, which marks the times as given.
        out.push_back({t ? QString::fromUtf8(t->value) : QString(), double(c->start) * tb,
                       double(c->end) * tb});
    }
    return out;
}

}  // namespace zv
