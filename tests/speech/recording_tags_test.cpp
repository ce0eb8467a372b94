// The component tags a recorded file before the file takes its name: the tags set for a
// SpeakToFile are in the file when the call returns, and that call uses them up.
#include "AudioFiles.h"
#include "SpeechRig.h"

#include "AudioTags.h"
#include "Cp1251.h"
#include "TextToSpeech.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {
TEST(RecordingTags, TheFileCarriesTheTagsSetForItsCallOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TCTextToSpeech& tts = sharedComponent();
    const std::string text = cp1251("Мороз и солнце; день чудесный!");
    for (int format : {1, 3}) {  // MP3 (ID3v2), OGG (Vorbis comments)
        SCOPED_TRACE(format);
        tts.setFileFormat(format);
        tts.setQuality(0);
        const QString tagged =
            dir.filePath(QString::fromUtf8("001-030 Книга.") + QString::number(format));
        tts.setFileTags(AudioTags{.album = QString::fromUtf8("Книга"),
                                  .title = QString::fromUtf8("001-030 Книга"),
                                  .artist = tts.VoiceName(), .track = 2});
        ASSERT_TRUE(tts.SpeakToFile(text, tagged, 0));
        const QMap<QString, QString> got = ffprobeTags(tagged);
        EXPECT_EQ(got.value("album"), QString::fromUtf8("Книга"));
        EXPECT_EQ(got.value("title"), QString::fromUtf8("001-030 Книга"));
        EXPECT_EQ(got.value("artist"), tts.VoiceName());
        EXPECT_EQ(got.value("track"), "2");
        // Only the files beside it are left: no temporary file.
        const QString untagged = dir.filePath("plain." + QString::number(format));
        ASSERT_TRUE(tts.SpeakToFile(text, untagged, 0));
        EXPECT_FALSE(ffprobeTags(untagged).contains("title"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    tts.setFileFormat(0);
}

}  // namespace
