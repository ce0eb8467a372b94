// Recording failures: each raises an error that names the file and the reason, and the
// folder is left as it was — no partial file, no temporary file, an older file untouched.
#include "audiofile_support.h"

#include "AudioFileWriter.h"
#include "AudioFormats.h"
#include "Error.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>

using namespace zvtest;

namespace {

constexpr int kEngineRate = 22050;

const std::vector<int16_t>& speech()
{
    // Built on the first call and kept, so the tests that record speech share the same samples and
    // can compare sizes with it.
    static const std::vector<int16_t> s = [] {
        std::vector<int16_t> once = russianSpeech(QStringLiteral(
            "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства."));
        std::vector<int16_t> more;  // long enough to overflow the small disk in every format
        for (int i = 0; i < 4; ++i)
            more.insert(more.end(), once.begin(), once.end());
        return more;
    }();
    return s;
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened gives the same empty result as an empty one. Comparing with
    // non-empty older content therefore also fails when the file has vanished.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The file closes when f goes out of scope, so the bytes are written out before a recording
    // starts on the same path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Records the speech and returns the error it raised (empty when it succeeded).
QString recordError(const QString& path, int format, int quality, const std::vector<int16_t>& samples)
{
    // Opening, writing and finishing all lie inside the try, so an error counts whichever stage
    // raises it. Unwinding destroys a constructed writer before the handler runs, so callers can
    // inspect the folder as soon as this returns.
    try {
        zv::AudioFileWriter writer(path, format, quality, kEngineRate);
        writeAll(writer, samples);
        writer.finish();
    } catch (const zv::Error& e) {
        return e.message();
    }
    return {};
}

// A small file system mounted for one test (root only); unmounted when it goes.
class Mount {
public:
    Mount(const QString& dir, const QString& options)
        : dir_(dir), ok_(runProgram(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                               QStringLiteral("-o"), options, QStringLiteral("tmpfs"), dir})
                             .exitCode == 0)
    {
    }
    ~Mount()
    {
        // Only a mount that succeeded is undone; after a failed one the directory is still the
        // ordinary folder.
        if (ok_)
            runProgram(QStringLiteral("umount"), {dir_});
    }
    bool ok() const { return ok_; }

private:
    QString dir_;
    bool ok_;
};

// One recording that must be refused. The path is a function because each case gets a fresh
// folder, whose name is known only at run time; the reason is a fragment to be found in the
// message, not the whole of it.
struct BadTarget {
    const char* label;
    std::function<QString(const QString& dir)> path;
    int format;
    int quality;
    const char* reason;
};

TEST(AudioFileErrors, BadNamesFormatsAndQualitiesLeaveTheFolderAlone)
{
    // Valid qualities run from 0 to this count less one, so the count itself is the first index
    // past the end, and the case follows the table when it grows.
    const int mp3Count = int(zv::qualitiesFor(1).size());
    const BadTarget cases[] = {
        {"empty name", [](const QString&) { return QString(); }, 1, 4, "не указано имя файла"},
        {"folder without name", [](const QString& d) { return d + QStringLiteral("/"); }, 1, 4, "не указано имя файла"},
        {"missing folder", [](const QString& d) { return d + QStringLiteral("/нет такой/книга.mp3"); }, 1, 4,
         "не существует"},
        {"name of a folder", [](const QString& d) { return d + QStringLiteral("/папка"); }, 1, 4, "уже есть папка"},
        {"format -1", [](const QString& d) { return d + QStringLiteral("/книга.mp3"); }, -1, 0, "неизвестный формат записи (-1)"},
        {"format 7", [](const QString& d) { return d + QStringLiteral("/книга.mp3"); }, 7, 0, "неизвестный формат записи (7)"},
        {"quality -1", [](const QString& d) { return d + QStringLiteral("/книга.mp3"); }, 1, -1,
         "качество записи -1 недоступно для формата MP3"},
        {"quality past the end", [](const QString& d) { return d + QStringLiteral("/книга.mp3"); }, 1, mp3Count,
         "недоступно для формата MP3"},
    };
    for (const BadTarget& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("папка")));
        // Taken after the subfolder is made, so the later comparison catches both a leftover file
        // and a lost folder.
        const QStringList before = folderEntries(dir.path());
        const QString path = c.path(dir.path());
        const QString error = recordError(path, c.format, c.quality, speech());
        // The prefix quotes the path exactly as given: an empty name must appear as «».
        EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось записать файл «%1»: ").arg(path))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        EXPECT_EQ(folderEntries(dir.path()), before);
        // The case that names this folder as its target could leave something inside it, which the
        // listing of the parent would not show.
        EXPECT_TRUE(folderEntries(dir.path() + QStringLiteral("/папка")).isEmpty());
    }
}

TEST(AudioFileErrors, ReadOnlyFolder)
{
    QTemporaryDir dir;
    // Declared after the temporary directory and so destroyed before it: the file system is
    // unmounted first, then the folder is removed. The same order holds in the full-disk test.
    Mount readOnly(dir.path(), QStringLiteral("ro,size=64k"));
    if (!readOnly.ok())
        GTEST_SKIP() << "cannot mount a read-only tmpfs here (needs root)";
    const QString path = dir.filePath(QStringLiteral("книга.ogg"));
    const QString error = recordError(path, 3, 0, speech());
    EXPECT_EQ(error, QStringLiteral("Не удалось записать файл «%1»: папка доступна только для чтения").arg(path));
    // Read while the mount is still in place, so this lists the small file system and not the
    // folder beneath it.
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

// Each encoder has its own way to the disk; each must report the full disk and clean up.
TEST(AudioFileErrors, FullDiskKeepsTheOlderFile)
{
    struct Big {
        int format;
        int quality;
    };
    // One case for each format from 0 to 6, as pairs of format and quality.
    const Big cases[] = {{0, 7}, {1, 7}, {2, 5}, {3, 5}, {4, 2}, {5, 6}, {6, 5}};
    // 36 bytes repeated 100 times make 3600, which fits the 64 KiB disk and leaves most of it for
    // the recording to fill.
    const QByteArray older = QByteArray("an older recording of the same name\n").repeated(100);
    for (const Big& c : cases) {
        SCOPED_TRACE(zv::audioFormatName(c.format).toStdString());
        QTemporaryDir dir;
        Mount small(dir.path(), QStringLiteral("size=64k"));
        // The skip returns from the whole test, not just from this pass of the loop.
        if (!small.ok())
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        const QString path = dir.filePath(QStringLiteral("книга.") + zv::audioFormatName(c.format).toLower());
        // Written after mounting; a file put there earlier would be hidden under the mount.
        writeFile(path, older);
        const QString error = recordError(path, c.format, c.quality, speech());
        EXPECT_EQ(error, QStringLiteral("Не удалось записать файл «%1»: нет места на диске").arg(path));
        // Exactly one entry may remain, which rules out a temporary file; the next check shows
        // that this entry is still the older recording, byte for byte.
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
        EXPECT_EQ(readFile(path), older);
    }
}

TEST(AudioFileErrors, AbandonedRecordingRemovesItsTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("книга.mp3"));
    writeFile(path, "older");
    {
        zv::AudioFileWriter writer(path, 1, 4, kEngineRate);
        writeAll(writer, speech());
        // Two entries are the older file and the one being recorded, so the older one is not
        // replaced while samples are still coming in.
        EXPECT_EQ(folderEntries(dir.path()).size(), 2) << "the recording goes to a file of its own";
    }  // no finish(): a stopped recording
    // The writer's destructor has run at the end of the block, and without finish() it must
    // discard the recording.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("книга.mp3")});
    EXPECT_EQ(readFile(path), QByteArray("older"));
}

TEST(AudioFileErrors, SuccessReplacesTheOlderFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("книга.wav"));
    writeFile(path, "older");
    EXPECT_EQ(recordError(path, 0, 5, speech()), QString());
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("книга.wav")});
    // The count of samples in the file must equal the count passed in, so nothing was lost, padded
    // or resampled at this format and quality.
    EXPECT_EQ(soxi(path, "-s").toULongLong(), speech().size());
}

// An empty text gives a file every reader accepts, empty or a moment of silence.
TEST(AudioFileEmpty, EveryFormatGivesAValidFile)
{
    for (int f = 0; f < zv::kAudioFormatCount; ++f) {
        for (size_t q = 0; q < zv::qualitiesFor(f).size(); ++q) {
            SCOPED_TRACE(zv::audioFormatName(f).toStdString() + " " + zv::qualitiesFor(f)[q].name.toStdString());
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("пусто.") + zv::audioFormatName(f).toLower());
            // With no samples the writer is only opened and finished; an empty string means that
            // no error was raised.
            ASSERT_EQ(recordError(path, f, int(q), {}), QString());
            ASSERT_TRUE(QFileInfo::exists(path));
            // With no header, zero bytes is the right result, and ffprobe would have nothing to
            // recognise, so the probe is skipped.
            if (f == 4) {  // headerless VOX: nothing to say, nothing written
                EXPECT_EQ(QFileInfo(path).size(), 0);
                continue;
            }
            const QJsonObject probe = ffprobe(path);
            ASSERT_FALSE(probe.isEmpty()) << "ffprobe cannot read the empty file";
            EXPECT_EQ(probe[QStringLiteral("streams")].toArray().size(), 1);
            EXPECT_LT(probe[QStringLiteral("format")].toObject()[QStringLiteral("duration")].toString().toDouble(), 0.5);
        }
    }
}

} // namespace
