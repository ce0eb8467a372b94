// Recording failures: each raises an error that names the file and the reason, and the
// folder is left as it was — no partial file, no temporary file, an older file untouched.
#include "AudioFiles.h"
#include "FileBytes.h"
#include "Needs.h"
#include "Tmpfs.h"

#include "AudioEncoder.h"
#include "AudioFileWriter.h"
#include "AudioFormats.h"
#include "Error.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv::test;
using zv::AudioFormat;

namespace {

// Sample rate passed to every writer here. The WAV tests compare a file's sample count with the
// input's, which holds only while the quality they choose keeps this rate.
constexpr int kEngineRate = 22050;

// Built on the first call and kept until the process ends, so the tests share one synthesis and
// may hold the reference freely.
const std::vector<int16_t>& speech() {
    static const std::vector<int16_t> s = [] {
        std::vector<int16_t> once =
            russianSpeech(QStringLiteral("Широкая электрификация южных губерний даст мощный толчок "
                                         "подъёму сельского хозяйства."));
        std::vector<int16_t> more;  // long enough to overflow the small disk in every format
        // Copies from a second vector, since inserting a vector's own range into itself would read
        // through iterators that its growth invalidates.
        for (int i = 0; i < 4; ++i) more.insert(more.end(), once.begin(), once.end());
        return more;
    }();
    return s;
}

// Records the speech and returns the error it raised (empty when it succeeded).
QString recordError(const QString& path, AudioFormat format, int quality,
                    const std::vector<int16_t>& samples) {
    // The constructor is inside the try too, so a refused name or quality is reported the same way
    // as a failed write. The writer is destroyed before the handler runs, so callers may check the
    // folder as soon as this returns. Exceptions of other types are let through and fail the test.
    try {
        zv::AudioFileWriter writer(path, format, quality, kEngineRate);
        writeAll(writer, samples);
        // Puts the recording under its final name. Callers that get an empty string back can open
        // the file at once.
        writer.finish();
    } catch (const zv::Error& e) {
        return e.message();
    }
    return {};
}

QByteArray readFile(const QString& path) { return QByteArray::fromStdString(readBytes(path)); }

struct BadTarget {
    const char* label;
    // A function rather than a string, because the temporary folder it builds on is created anew
    // for each case.
    std::function<QString(const QString& dir)> path;
    AudioFormat format;
    int quality;
    // UTF-8 fragment that must occur somewhere after the common opening of the message.
    const char* reason;
};

TEST(AudioFileErrors, BadNamesFormatsAndQualitiesLeaveTheFolderAlone) {
    const AudioFormat mp3 = AudioFormat::Mp3;
    // Qualities are indexes from 0, so the count itself is the first index past the end. Taking it
    // from the table keeps that case on the border if qualities are added.
    const int mp3Count = int(zv::qualitiesFor(mp3).size());
    // Each row has one thing wrong: the name cases use a valid quality, 4, and the quality cases
    // use a name that would be accepted.
    const BadTarget cases[] = {
        {"empty name", [](const QString&) { return QString(); }, mp3, 4, "не указано имя файла"},
        {"folder without name", [](const QString& d) { return d + QStringLiteral("/"); }, mp3, 4,
         "не указано имя файла"},
        {"missing folder",
         [](const QString& d) { return d + QStringLiteral("/нет такой/книга.mp3"); }, mp3, 4,
         "не существует"},
        {"name of a folder", [](const QString& d) { return d + QStringLiteral("/папка"); }, mp3, 4,
         "уже есть папка"},
        {"quality -1", [](const QString& d) { return d + QStringLiteral("/книга.mp3"); }, mp3, -1,
         "качество записи -1 недоступно для формата MP3"},
        {"quality past the end", [](const QString& d) { return d + QStringLiteral("/книга.mp3"); },
         mp3, mp3Count, "недоступно для формата MP3"},
    };
    for (const BadTarget& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        // Serves the "name of a folder" case, and is checked afterwards for files wrongly put
        // inside it.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("папка")));
        const QStringList before = folderEntries(dir.path());
        const QString path = c.path(dir.path());
        const QString error = recordError(path, c.format, c.quality, speech());
        // The path is quoted exactly as it was given. For the empty name the message therefore
        // starts with "Не удалось записать файл «»: ".
        EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось записать файл «%1»: ").arg(path)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        EXPECT_EQ(folderEntries(dir.path()), before);
        // The listing above does not descend into subfolders, so this one needs its own check.
        EXPECT_TRUE(folderEntries(dir.path() + QStringLiteral("/папка")).isEmpty());
    }
}

TEST(AudioFileErrors, ReadOnlyFolder) {
    QTemporaryDir dir;
    // A read-only mount refuses writes even from root, who would pass over a folder's permission
    // bits. Declared after dir, it is destroyed first, before the folder itself is removed.
    TmpfsMount readOnly(dir.path(), QStringLiteral("ro,size=64k"));
    ZV_NEED(readOnly.ok(), "cannot mount a read-only tmpfs here (needs root)");
    const QString path = dir.filePath(QStringLiteral("книга.ogg"));
    const QString error = recordError(path, AudioFormat::Ogg, 0, speech());
    EXPECT_EQ(error,
              QStringLiteral("Не удалось записать файл «%1»: папка доступна только для чтения")
                  .arg(path));
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

// Each encoder has its own way to the disk; each must report the full disk and clean up.
TEST(AudioFileErrors, FullDiskKeepsTheOlderFile) {
    struct Big {
        AudioFormat format;
        int quality;
    };
    using F = AudioFormat;
    // The qualities are chosen so that the encoded speech outgrows 64 KiB. A pair that compresses
    // better could fit, and its case would then fail for want of an error.
    const Big cases[] = {{F::Wav, 7}, {F::Mp3, 7}, {F::Wma, 5}, {F::Ogg, 5},
                         {F::Vox, 2}, {F::Au, 6},  {F::Aiff, 5}};
    // 36 bytes 100 times make 3600: small enough for the 64 KiB disk, and long enough that a
    // truncated or partly overwritten file would show.
    const QByteArray older = QByteArray("an older recording of the same name\n").repeated(100);
    for (const Big& c : cases) {
        SCOPED_TRACE(zv::audioFormatName(c.format).toStdString());
        QTemporaryDir dir;
        // A fresh disk for each format, so that space used by one case cannot change the outcome
        // of the next.
        TmpfsMount small(dir.path(), QStringLiteral("size=64k"));
        ZV_NEED(small.ok(), "cannot mount a small tmpfs here (needs root)");
        const QString path =
            dir.filePath(QStringLiteral("книга.") + zv::audioFormatName(c.format).toLower());
        writeBytes(path, older.toStdString());
        const QString error = recordError(path, c.format, c.quality, speech());
        EXPECT_EQ(error,
                  QStringLiteral("Не удалось записать файл «%1»: нет места на диске").arg(path));
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
        EXPECT_EQ(readFile(path), older);
    }
}

TEST(AudioFileErrors, AbandonedRecordingRemovesItsTemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("книга.mp3"));
    writeBytes(path, "older");
    {
        // The inner scope ends the writer's life before the folder is checked, because its
        // temporary file goes when the writer is destroyed.
        zv::AudioFileWriter writer(path, AudioFormat::Mp3, 4, kEngineRate);
        writeAll(writer, speech());
        // Unlike finish(), this leaves the file at the final name alone, so the older content can
        // still be read while the writer lives.
        writer.complete();
        EXPECT_EQ(readFile(path), QByteArray("older")) << "the recording goes to a file of its own";
    }  // no commit(): a stopped recording
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("книга.mp3")});
    EXPECT_EQ(readFile(path), QByteArray("older"));
}

TEST(AudioFileErrors, SuccessReplacesTheOlderFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("книга.wav"));
    writeBytes(path, "older");
    EXPECT_EQ(recordError(path, AudioFormat::Wav, 5, speech()), QString());
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("книга.wav")});
    // Equal counts mean that no sample was lost, added or resampled. Output that is not a number
    // converts to 0, so an unreadable file fails as well.
    EXPECT_EQ(soxi(path, "-s").toULongLong(), speech().size());
}

// A file written over keeps its permissions. A symbolic link at the name is replaced by
// the recording, never written through: its target stays as it was, and a dangling link
// makes no file where it points.
TEST(AudioFileErrors, OverwritingKeepsPermissionsAndReplacesLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("книги")));
    const QString own = dir.filePath(QStringLiteral("своя.wav"));
    const QString target = dir.filePath(QStringLiteral("книги/глава.wav"));
    const QString link = dir.filePath(QStringLiteral("ссылка.wav"));
    const QString dangling = dir.filePath(QStringLiteral("новая.wav"));
    writeBytes(own, "older");
    writeBytes(target, "older");
    ASSERT_TRUE(
        QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // A relative target is resolved from the link's own folder, so this one leads to глава.wav
    // inside книги.
    ASSERT_TRUE(
        QFile::link(QStringLiteral("книги/глава.wav"), link));  // relative, as users make them
    // The folder книги exists but новая.wav in it does not, so writing through this link would
    // create that file. The listing of книги below would show it.
    ASSERT_TRUE(QFile::link(QStringLiteral("книги/новая.wav"), dangling));

    EXPECT_EQ(recordError(own, AudioFormat::Wav, 5, speech()), QString());
    EXPECT_EQ(soxi(own, "-s").toULongLong(), speech().size());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits: owner read and write 0600 plus
    // group read 0040 give 0640. A new file made under the common umask 022 would have 0644
    // instead.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    for (const QString& name : {link, dangling}) {
        EXPECT_EQ(recordError(name, AudioFormat::Wav, 5, speech()), QString());
        EXPECT_FALSE(QFileInfo(name).isSymLink()) << name.toStdString();
        EXPECT_EQ(soxi(name, "-s").toULongLong(), speech().size());
    }
    EXPECT_EQ(readFile(target), QByteArray("older"));
    EXPECT_EQ(folderEntries(dir.filePath(QStringLiteral("книги"))),
              QStringList{QStringLiteral("глава.wav")});
    EXPECT_EQ(folderEntries(dir.path()),
              (QStringList{QStringLiteral("книги"), QStringLiteral("новая.wav"),
                           QStringLiteral("своя.wav"), QStringLiteral("ссылка.wav")}));

    // A file the user may not write is refused, and left alone.
    ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::ReadGroup));
    // Root may write whatever the permission bits say, so the refusal can be seen only as an
    // ordinary user.
    if (::geteuid() != 0) {
        EXPECT_TRUE(recordError(own, AudioFormat::Wav, 5, speech())
                        .endsWith(QStringLiteral("нет прав на запись в файл")));
        // The file still holds the recording made at the start of this test, not the "older"
        // bytes.
        EXPECT_EQ(soxi(own, "-s").toULongLong(), speech().size());
    }
}

// An empty text gives a file every reader accepts, empty or a moment of silence.
TEST(AudioFileEmpty, EveryFormatGivesAValidFile) {
    for (AudioFormat f : zv::kAudioFormats) {
        for (size_t q = 0; q < zv::qualitiesFor(f).size(); ++q) {
            SCOPED_TRACE(zv::audioFormatName(f).toStdString() + " " +
                         zv::qualitiesFor(f)[q].name.toStdString());
            QTemporaryDir dir;
            const QString path =
                dir.filePath(QStringLiteral("пусто.") + zv::audioFormatName(f).toLower());
            // No samples reach the writer, so whatever the file holds comes from opening and
            // finishing it. A failed ASSERT leaves the whole test, skipping the remaining formats
            // and qualities.
            ASSERT_EQ(recordError(path, f, int(q), {}), QString());
            ASSERT_TRUE(QFileInfo::exists(path));
            // With no header there is nothing for ffprobe to recognise, so the size is the whole
            // check.
            if (f == AudioFormat::Vox) {  // headerless VOX: nothing to say, nothing written
                EXPECT_EQ(QFileInfo(path).size(), 0);
                continue;
            }
            const QJsonObject probe = ffprobe(path);
            ASSERT_FALSE(probe.isEmpty()) << "ffprobe cannot read the empty file";
            EXPECT_EQ(probe[QStringLiteral("streams")].toArray().size(), 1);
            // ffprobe gives the duration as text in its JSON, hence the conversion by way of a
            // string. A missing duration becomes 0 and passes as empty.
            EXPECT_LT(probe[QStringLiteral("format")]
                          .toObject()[QStringLiteral("duration")]
                          .toString()
                          .toDouble(),
                      0.5);
        }
    }
}

}  // namespace

// What an encoder throws on the writer's thread, a zv::Error or not, comes back to the
// producer as an error naming the file; the process lives and no file is left.
TEST(AudioFileErrors, AnEncoderThatThrowsAnythingEndsTheRecordingWithAnError) {
    // Fails in exactly one of its two calls: inFinish chooses which, and what chooses the
    // exception. The other call does nothing, so the failure's origin is certain.
    struct Throwing : zv::AudioEncoder {
        int what = 0;
        bool inFinish = false;
        void fail() const {
            if (what == 0) throw std::bad_alloc();
            // An int has no message and is no std::exception, so it can be caught only by a
            // catch-all handler.
            if (what == 1) throw 42;
            throw std::runtime_error("boom");
        }
        void write(const int16_t*, size_t) override {
            if (!inFinish) fail();
        }
        void finish() override {
            if (inFinish) fail();
        }
    };
    // Indexed by what, in the order of fail(). For what = 2 the exception's own text, "boom", is
    // appended to the general reason.
    const char* reasons[] = {"не хватает памяти", "внутренняя ошибка программы",
                             "внутренняя ошибка программы: boom"};
    QTemporaryDir dir;
    for (int what = 0; what < 3; ++what)
        for (const bool inFinish : {false, true}) {
            SCOPED_TRACE(std::to_string(what) + (inFinish ? " finish" : " write"));
            // Must be set before recordError() makes its writer. The lambda refers to the loop
            // variables, so it may not outlive this round.
            zv::setEncoderForTests([&](zv::AudioFileSink&) {
                auto e = std::make_unique<Throwing>();
                e->what = what;
                e->inFinish = inFinish;
                return e;
            });
            const QString path = dir.filePath(QStringLiteral("книга.wav"));
            // EXPECT rather than ASSERT, so that a mismatch still reaches the reset below. Passing
            // both values to one arg() call keeps a "%2" within the path from being replaced.
            EXPECT_EQ(recordError(path, AudioFormat::Wav, 5, speech()),
                      QStringLiteral("Не удалось записать файл «%1»: %2")
                          .arg(path, QString::fromUtf8(reasons[what])));
            // The replacement stays in force until it is cleared, and would otherwise reach the
            // writers of later tests.
            zv::setEncoderForTests({});
            // All six rounds share one folder, so a file left by one would also fail those after
            // it.
            EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
        }
}
