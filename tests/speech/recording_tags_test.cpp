// The component tags a recorded file before the file takes its name: the tags of a
// request are in its file when the call returns, and in no other.
#include "AudioFiles.h"
#include "SpeechRig.h"

#include "AudioTags.h"
#include "Cp1251.h"
#include "TextToSpeech.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {
TEST(RecordingTags, TheFileCarriesTheTagsOfItsRequestOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TCTextToSpeech& tts = sharedComponent();
    // The component's own format stays WAV, which carries other tags: the request's is used.
    tts.setFileFormat(0);
    const std::string text = cp1251("Мороз и солнце; день чудесный!");
    for (AudioFormat format : {AudioFormat::Mp3, AudioFormat::Ogg}) {  // ID3v2, Vorbis comments
        SCOPED_TRACE(audioFormatName(format).toStdString());
        SpeechRequest request = tts.request(text);
        request.format = format;
        request.quality = 0;
        request.fileName = dir.filePath(QString::fromUtf8("001-030 Книга.") + audioFormatName(format));
        request.tags = AudioTags{.album = QString::fromUtf8("Книга"),
                                 .title = QString::fromUtf8("001-030 Книга"),
                                 .artist = tts.VoiceName(), .track = 2};
        ASSERT_TRUE(tts.record(request));
        const QMap<QString, QString> got = ffprobeTags(request.fileName);
        EXPECT_EQ(got.value("album"), QString::fromUtf8("Книга"));
        EXPECT_EQ(got.value("title"), QString::fromUtf8("001-030 Книга"));
        EXPECT_EQ(got.value("artist"), tts.VoiceName());
        EXPECT_EQ(got.value("track"), "2");
        EXPECT_EQ(ffprobe(request.fileName)[QStringLiteral("format")]
                      .toObject()[QStringLiteral("format_name")]
                      .toString(),
                  format == AudioFormat::Mp3 ? "mp3" : "ogg");
        // The next request without tags: a call takes nothing from the one before.
        request.tags.reset();
        request.fileName = dir.filePath("plain." + audioFormatName(format));
        ASSERT_TRUE(tts.record(request));
        EXPECT_FALSE(ffprobeTags(request.fileName).contains("title"));
    }
    // Only the files beside it are left: no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

}  // namespace
