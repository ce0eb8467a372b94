// Subtitles from a file's word timeline: WebVTT and enhanced LRC as players read them, the
// text escaped where it would read as markup, a long sentence cut into cues at word
// boundaries, a text without words still a valid file, and the files made like the audio
// (in place only once committed, a full disk failing in the audio's words).
#include "FileBytes.h"
#include "Needs.h"
#include "ParsedSubtitles.h"
#include "Tmpfs.h"

#include "AudioFiles.h"
#include "Cp1251.h"
#include "Error.h"
#include "Subtitles.h"
#include "WordTimeline.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// A timeline over a UTF-8 text whose sentences are the given consecutive parts of it, its
// words beginning at the given samples (each ending where the next begins).
WordTimeline timelineOf(const char* text, const std::vector<const char*>& sentences,
                        const std::vector<std::int64_t>& begins, std::int64_t samples,
                        int rate = 1000) {
    WordTimeline t;
    // Windows-1251 has one byte a character, so the word and sentence offsets below count
    // characters and bytes alike.
    t.text = cp1251(text);
    t.sampleRate = rate;
    t.samples = samples;
    const auto words = timelineWords(t.text);
    // An EXPECT, since gtest's ASSERT macros need a function that returns void. A wrong count is
    // reported, and the loop below stops at the shorter of the two lists.
    EXPECT_EQ(words.size(), begins.size());
    for (std::size_t i = 0; i < words.size() && i < begins.size(); ++i)
        t.words.push_back({words[i].first, words[i].second, begins[i], 0});
    // Ends need a second pass, because each is the begin of the following word. The last word has
    // none to follow and runs to the end of the audio.
    for (std::size_t i = 0; i < t.words.size(); ++i)
        t.words[i].end = i + 1 < t.words.size() ? t.words[i + 1].begin : samples;
    // Both cursors only move forward: a sentence is looked for after the end of the one before, so
    // a repeated sentence finds its next occurrence, and blanks or line breaks between sentences
    // belong to none of them.
    std::size_t from = 0, w = 0;
    for (const char* s : sentences) {
        const std::string part = cp1251(s);
        const std::size_t at = t.text.find(part, from);
        EXPECT_NE(at, std::string::npos) << s;
        from = at + part.size();
        TimedSentence sentence{int(at), int(part.size()), 0, w, 0};
        while (w < t.words.size() && t.words[w].start < int(from)) ++w;
        // The words that start before the sentence's end and were not taken by an earlier one. For
        // «Раз, два!» the sentence is 11 characters long and its words start at 1 and 6, so it
        // gets words 0 and 1; the next sentence has firstWord 2 and a count of 4.
        sentence.wordCount = w - sentence.firstWord;
        t.sentences.push_back(sentence);
    }
    return t;
}

// Takes UTF-8 literals. A field given as an empty string is expected to leave no line in the LRC:
// with the artist alone, [ar:] is the only tag line.
AudioTags tagsOf(const char* title, const char* artist, const char* album) {
    AudioTags tags;
    tags.title = QString::fromUtf8(title);
    tags.artist = QString::fromUtf8(artist);
    tags.album = QString::fromUtf8(album);
    return tags;
}

}  // namespace

// The expected files are spelled out in full, so a changed blank line, tag or escape shows. In
// WebVTT the cue's own time serves its first word and only later words carry an inline time; in
// LRC each word has its time and the line closes with the sentence's end.
TEST(Subtitles, WebVttAndLrcAsWritten) {
    struct Case {
        const char* what;
        WordTimeline timeline;
        AudioTags tags;
        const char* vtt;
        const char* lrc;
    };
    // Unless a case gives a rate, it is 1000, so samples read as milliseconds: 1500 is
    // 00:00:01.500 in WebVTT and 00:01.50 in LRC. LRC has no hours: 3725004 is 01:02:05.004 there
    // but 62:05.00 here. At 44100, samples 44100 and 44110 are 1000 and 1000.23 ms, the same
    // millisecond. Square brackets in a title turn round, as they would end the [ti:] tag early.
    const Case cases[] = {
        {"two sentences, with the signs that read as markup",
         timelineOf("«Раз, два!» Три & четыре <пять> --> шесть.",
                    {"«Раз, два!»", "Три & четыре <пять> --> шесть."},
                    {100, 600, 1500, 2000, 2600, 3100}, 4000),
         tagsOf("Глава [1]", "Голос", "Книга & Co"),
         "WEBVTT\n"
         "\n"
         "00:00:00.100 --> 00:00:01.500\n"
         "«Раз, <00:00:00.600>два!»\n"
         "\n"
         "00:00:01.500 --> 00:00:04.000\n"
         "Три &amp; <00:00:02.000>четыре &lt;<00:00:02.600>пять&gt; --&gt; "
         "<00:00:03.100>шесть.\n",
         "[ti:Глава (1)]\n"
         "[ar:Голос]\n"
         "[al:Книга &amp; Co]\n"
         "[00:00.10]«<00:00.10>Раз, <00:00.60>два!»<00:01.50>\n"
         "[00:01.50]<00:01.50>Три &amp; <00:02.00>четыре &lt;<00:02.60>пять&gt; --&gt; "
         "<00:03.10>шесть.<00:04.00>\n"},
        {"past an hour; stress marks dropped; no tags",
         timelineOf("За`мок стои`т.", {"За`мок стои`т."}, {3725004, 3725300}, 3725504),
         {},
         "WEBVTT\n"
         "\n"
         "01:02:05.004 --> 01:02:05.504\n"
         "Замок <01:02:05.300>стоит.\n",
         "[62:05.00]<62:05.00>Замок <62:05.30>стоит.<62:05.50>\n"},
        // A WebVTT timestamp must come after the one before: a word heard within the same
        // millisecond goes without one.
        {"a sentence that begins with signs keeps them as they stand",
         timelineOf("— Да, — сказал он.", {"— Да, — сказал он."}, {100, 400, 900}, 1500),
         {},
         "WEBVTT\n"
         "\n"
         "00:00:00.100 --> 00:00:01.500\n"
         "— Да, — <00:00:00.400>сказал <00:00:00.900>он.\n",
         "[00:00.10]— <00:00.10>Да, — <00:00.40>сказал <00:00.90>он.<00:01.50>\n"},
        {"two words within one millisecond",
         timelineOf("раз два", {"раз два"}, {44100, 44110}, 88200, 44100),
         tagsOf("", "Голос", ""),
         "WEBVTT\n"
         "\n"
         "00:00:01.000 --> 00:00:02.000\n"
         "раз два\n",
         "[ar:Голос]\n"
         "[00:01.00]<00:01.00>раз <00:01.00>два<00:02.00>\n"},
        {"no words: a header alone, valid",
         timelineOf("— … !\r\n* * *", {"— … !", "* * *"}, {}, 3000),
         tagsOf("Пусто", "", ""),
         "WEBVTT\n",
         "[ti:Пусто]\n"},
        {"nothing recorded", WordTimeline{}, {}, "WEBVTT\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(webVtt(c.timeline).toStdString(), c.vtt);
        EXPECT_EQ(enhancedLrc(c.timeline, c.tags).toStdString(), c.lrc);
        // The parsers must accept the same output, the header alone and the empty LRC included.
        EXPECT_TRUE(parseWebVtt(webVtt(c.timeline)).valid);
        EXPECT_TRUE(parseLrc(enhancedLrc(c.timeline, c.tags)).valid);
    }
}

// Rebuilds the whole sentence from the parsed cues, in both formats, to show that cutting loses,
// repeats or shifts nothing.
TEST(Subtitles, ALongSentenceIsCutIntoCuesOfFortyWordsAtMost) {
    // One sentence of 20,000 characters.
    QString text;
    const QStringList words = {QStringLiteral("широкая"), QStringLiteral("река,"),
                               QStringLiteral("тихий"), QStringLiteral("берег;"),
                               QStringLiteral("1812")};
    // The five words with their blanks take 32 characters, so 625 rounds make exactly 20,000
    // characters and 3125 words. Trimming then drops the last blank, and the full stop takes its
    // place.
    for (int i = 0; text.size() < 20000; ++i) text += words[i % words.size()] + u' ';
    text = text.trimmed() + u'.';
    const std::string utf8 = text.toStdString();
    const std::size_t count = lettersAndDigits(text).size();
    std::vector<std::int64_t> begins;
    // A word every third of a second after a start of 0.1 s: 7350 and 2205 samples at 22050. Most
    // begins fall between whole milliseconds, such as 433.33 and 766.67 ms, so rounding is put to
    // the test.
    for (std::size_t i = 0; i < count; ++i) begins.push_back(std::int64_t(i) * 7350 + 2205);
    const std::int64_t samples = std::int64_t(count) * 7350 + 22050;
    const WordTimeline t = timelineOf(utf8.c_str(), {utf8.c_str()}, begins, samples, 22050);
    // With a single sentence, the cuts counted below can come only from the limit on words.
    ASSERT_EQ(t.sentences.size(), 1u);

    for (const bool vtt : {true, false}) {
        SCOPED_TRACE(vtt ? "WebVTT" : "LRC");
        const ParsedSubtitles s = vtt ? parseWebVtt(webVtt(t)) : parseLrc(enhancedLrc(t, {}));
        ASSERT_TRUE(s.valid);
        // Rounded up: at forty words a cue, 3125 words make 78 full cues and a last one of five.
        EXPECT_EQ(s.cues.size(), (count + kCueWords - 1) / kCueWords);
        for (const ParsedCue& c : s.cues) EXPECT_LE(c.words.size(), kCueWords);
        // Every word once and in order, each at its time, the cuts at word boundaries.
        EXPECT_EQ(s.words(), lettersAndDigits(text));
        expectTimesRise(s, vtt);
        std::size_t i = 0;
        for (const ParsedCue& c : s.cues)
            for (const ParsedWord& w : c.words) {
                // Half the unit each format writes: 1 ms in WebVTT, 10 ms in LRC. This asks for
                // rounding to the nearest: a word at 766.67 ms cut down to 766 or to 760 would be
                // out of bounds.
                EXPECT_NEAR(double(w.ms), double(begins[i]) * 1000 / 22050, vtt ? 0.5 : 5.0);
                ++i;
            }
        // The last cue lasts until the audio ends, beyond the begin of its last word.
        EXPECT_NEAR(double(s.cues.back().end), double(samples) * 1000 / 22050, vtt ? 0.5 : 5.0);
        // Cut at blanks: the signs after a cue's last word stay with it, the next one begins
        // with its word, and together they are the sentence.
        QStringList shown;
        for (const ParsedCue& c : s.cues) shown << c.text;
        // The blank at a cut is in neither cue, so putting one blank between them gives the text
        // back exactly.
        EXPECT_EQ(shown.join(u' '), text);
    }
}

// Only what follows the last dot of the file's name is replaced. An earlier dot in the name stays,
// and a dot in a folder's name is no extension.
TEST(Subtitles, NamedAfterTheAudioFilesStem) {
    const std::pair<const char*, const char*> cases[] = {
        {"/книги/001-500 Книга.mp3", "/книги/001-500 Книга"},
        {"/книги/Том 1.Часть 2.m4b", "/книги/Том 1.Часть 2"},
        {"книга.wav", "книга"},
        {"/a.b/без расширения", "/a.b/без расширения"},
    };
    for (const auto& [audio, stem] : cases) {
        EXPECT_EQ(webVttPathFor(QString::fromUtf8(audio)), QString::fromUtf8(stem) + ".vtt");
        EXPECT_EQ(lrcPathFor(QString::fromUtf8(audio)), QString::fromUtf8(stem) + ".lrc");
    }
}

TEST(SubtitleFiles, InPlaceOnlyOnceCommitted) {
    QTemporaryDir dir;
    const QString audio = dir.filePath(QStringLiteral("книга.mp3"));
    const WordTimeline t = timelineOf("Раз два.", {"Раз два."}, {100, 500}, 1000);
    const AudioTags tags = tagsOf("Книга", "Голос", "Книга");
    {
        // This scope ends without a commit, so the object's destruction has to clear away what it
        // wrote.
        SubtitleFiles files(audio);
        files.write(t, tags);
        EXPECT_TRUE(folderEntries(dir.path()).isEmpty());  // nothing under a name yet
    }
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());  // not committed: nothing left
    // Only one of the two names is taken beforehand, so the commit both replaces a file and
    // creates one.
    writeBytes(dir.filePath(QStringLiteral("книга.vtt")), "older");
    SubtitleFiles files(audio);
    files.write(t, tags);
    files.commit();
    // The exact list also shows that no temporary file stays beside the two.
    EXPECT_EQ(folderEntries(dir.path()),
              (QStringList{QStringLiteral("книга.lrc"), QStringLiteral("книга.vtt")}));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("книга.vtt"))), webVtt(t).toStdString());
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("книга.lrc"))),
              enhancedLrc(t, tags).toStdString());
}

TEST(SubtitleFiles, AFullDiskFailsInTheAudiosWordsAndLeavesTheOlderFiles) {
    QTemporaryDir dir;
    // Declared after the folder, so it is destroyed before the folder is removed.
    TmpfsMount small(dir.path(), QStringLiteral("size=16k"));
    // Without the mount the files would go to the ordinary disk, which has room for them, and the
    // expected error would never come.
    ZV_NEED(small.ok(), "cannot mount a small tmpfs here (needs root)");
    std::string text;
    while (text.size() < 40000) text += "Слово за словом, ";
    // The size is counted in UTF-8 bytes: over 40,000 of them, against the 16 KiB of the mount, so
    // not even the first of the two files can fit.
    text += "конец.";
    const std::size_t count = lettersAndDigits(QString::fromStdString(text)).size();
    std::vector<std::int64_t> begins;
    for (std::size_t i = 0; i < count; ++i) begins.push_back(std::int64_t(i) * 300);
    const WordTimeline t =
        timelineOf(text.c_str(), {text.c_str()}, begins, std::int64_t(count) * 300 + 300);
    const QString audio = dir.filePath(QStringLiteral("книга.ogg"));
    // Written while there is still room; a few bytes each, to be found unchanged after the
    // failure.
    for (const char* name : {"книга.vtt", "книга.lrc"})
        writeBytes(dir.filePath(QString::fromUtf8(name)), "older");
    // Stays empty if nothing is thrown, and the comparison below then fails. Either the write or
    // the commit may report the full disk.
    QString error;
    try {
        SubtitleFiles files(audio);
        files.write(t, {});
        files.commit();
    } catch (const Error& e) {
        error = e.message();
    }
    // The message names the file as the user would see it, not a temporary one, and it is the
    // WebVTT file that fails.
    EXPECT_EQ(error, QStringLiteral("Не удалось записать файл «%1»: нет места на диске")
                         .arg(dir.filePath(QStringLiteral("книга.vtt"))));
    // By now the object is gone, destroyed as the error left the try block, so a partly written
    // file left behind would show here.
    EXPECT_EQ(folderEntries(dir.path()),
              (QStringList{QStringLiteral("книга.lrc"), QStringLiteral("книга.vtt")}));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("книга.vtt"))), "older");
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("книга.lrc"))), "older");
}

// The subtitles of fragments joined into one book: each fragment's cues moved on by its
// start in the whole, the book's title on the LRC, and nothing written while a fragment
// has none.
TEST(Subtitles, FragmentsJoinIntoTheBooksSubtitles) {
    const WordTimeline first = timelineOf("Раз, два. Три!", {"Раз, два.", "Три!"},
                                          {100, 600, 1500}, 2500);
    const WordTimeline second =
        timelineOf("Четыре <пять> --> шесть.", {"Четыре <пять> --> шесть."}, {50, 700, 1200},
                   1900);
    // The second fragment starts where the first one's 2500 samples end, at 2.5 s.
    const std::vector<double> starts{0, 2.5};
    const AudioTags firstTags = tagsOf("Глава 1", "Автор", "Книга");
    const AudioTags secondTags = tagsOf("Глава 2", "Автор", "Книга");
    for (const bool vtt : {true, false}) {
        SCOPED_TRACE(vtt ? "WebVTT" : "LRC");
        const std::vector<QByteArray> parts =
            vtt ? std::vector<QByteArray>{webVtt(first), webVtt(second)}
                : std::vector<QByteArray>{enhancedLrc(first, firstTags),
                                          enhancedLrc(second, secondTags)};
        const QByteArray joined = vtt ? joinedWebVtt(parts, starts) : joinedLrc(parts, starts);
        const auto parse = vtt ? parseWebVtt : parseLrc;
        const ParsedSubtitles whole = parse(joined);
        ASSERT_TRUE(whole.valid) << joined.toStdString();
        // The expectation comes from parsing each fragment alone and moving the second by 2500 ms.
        // All times here are multiples of 10 ms, so LRC's hundredths lose nothing and the
        // comparison can be exact: the second fragment's first word moves from 50 to 2550.
        std::vector<ParsedCue> expected = parse(parts[0]).cues;
        for (ParsedCue c : parse(parts[1]).cues) {
            c.begin += 2500;
            c.end += 2500;
            for (ParsedWord& w : c.words) w.ms += 2500;
            expected.push_back(c);
        }
        ASSERT_EQ(whole.cues.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(whole.cues[i].begin, expected[i].begin) << i;
            EXPECT_EQ(whole.cues[i].end, expected[i].end) << i;
            EXPECT_EQ(whole.cues[i].text, expected[i].text) << i;
            ASSERT_EQ(whole.cues[i].words.size(), expected[i].words.size()) << i;
            for (std::size_t k = 0; k < expected[i].words.size(); ++k)
                EXPECT_EQ(whole.cues[i].words[k].ms, expected[i].words[k].ms) << i << " " << k;
        }
        expectTimesRise(whole, vtt);
        if (!vtt) {
            // The title is the album, not the first fragment's own "Глава 1", and each tag stands
            // once although both fragments carry it.
            EXPECT_EQ(whole.tags, (QStringList{"ti:Книга", "ar:Автор", "al:Книга"}));
        }
    }

    QTemporaryDir dir;
    const QStringList audio{dir.filePath("01 Книга.m4b"), dir.filePath("02 Книга.m4b")};
    const QString book = dir.filePath("Книга.m4b");
    // The temporary object dies at the end of this statement, taking its uncommitted files with
    // it.
    SubtitleFiles(audio[0]).write(first, firstTags);  // not committed: the first has none
    EXPECT_FALSE(joinSubtitleFiles(audio, starts, book));  // nor has the second
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
    {
        SubtitleFiles s(audio[1]);
        s.write(second, secondTags);
        s.commit();
    }
    // A fragment recorded without them adds its time alone.
    EXPECT_TRUE(joinSubtitleFiles(audio, starts, book));
    // One fragment with subtitles is enough for a book. The missing one counts as an empty part,
    // which keeps the second paired with its start of 2.5 s.
    EXPECT_EQ(readBytes(webVttPathFor(book)), joinedWebVtt({{}, webVtt(second)}, starts).toStdString());
    const ParsedSubtitles onlySecond = parseLrc(QByteArray::fromStdString(readBytes(lrcPathFor(book))));
    ASSERT_FALSE(onlySecond.cues.empty());
    EXPECT_EQ(onlySecond.cues[0].begin, 2500 + 50);
    // The tags do not depend on the first fragment: here they can come only from the second.
    EXPECT_EQ(onlySecond.tags, (QStringList{"ti:Книга", "ar:Автор", "al:Книга"}));
    {
        SubtitleFiles s(audio[0]);
        s.write(first, firstTags);
        s.commit();
    }
    // The book's files from the join before are still there and must be replaced, now with both
    // fragments in them.
    EXPECT_TRUE(joinSubtitleFiles(audio, starts, book));
    EXPECT_EQ(readBytes(webVttPathFor(book)),
              joinedWebVtt({webVtt(first), webVtt(second)}, starts).toStdString());
    EXPECT_EQ(readBytes(lrcPathFor(book)),
              joinedLrc({enhancedLrc(first, firstTags), enhancedLrc(second, secondTags)}, starts)
                  .toStdString());
}
