// `zvuchar --record BOOK --format EPUB` as the real program without a display, with the
// synthesis workers and the real voice: one BOOK.epub and nothing else, whatever the
// fragments' settings say, that epubcheck passes, with the book's chapters and an overlay
// of every word ([File] ReadAlongWords=1) whose clips follow each other through the audio.
#include "CliRun.h"
#include "Cp1251.h"
#include "FileBytes.h"
#include "Prose.h"
#include "ReadAlongFiles.h"
#include "ZipArchive.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

TEST(CliRecordReadAlong, OneBookWithTheChaptersAndAClipForEveryWord) {
    QTemporaryDir dir;
    const QString program = programCopy(dir, "[File]\r\nReadAlongWords=1\r\n");
    ASSERT_FALSE(program.isEmpty());
    QDir().mkpath(dir.filePath(QStringLiteral("b")));
    const QString book = dir.filePath(QStringLiteral("b/Книга.txt"));
    writeBytes(book, cp1251("Глава первая\r\n") + prose(6) + cp1251("Глава вторая\r\n") + prose(4));
    QStringList args = recordArgs(book);  // fragments of 3000 characters: they do not apply
    args[args.indexOf(QStringLiteral("WAV"))] = QStringLiteral("EPUB");
    args[args.indexOf(QStringLiteral("--jobs")) + 1] = QStringLiteral("3");
    // 64 kbit/s: its MP3 frames carry the tag that tells a reader the encoder's delay.
    args[args.indexOf(QStringLiteral("--quality")) + 1] = QStringLiteral("4");
    const ProcessResult r = runCli(program, args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QString epub = dir.filePath(QStringLiteral("b/Книга.epub"));
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("b"))),
              (QStringList{QStringLiteral("Книга.epub"), QStringLiteral("Книга.txt")}));
    const EpubCheck check = epubcheck(epub);
    EXPECT_TRUE(check.passed) << check.report.toStdString();

    ZipArchive zip(epub);
    const XhtmlIds nav = xhtmlIds(zip.read(QStringLiteral("OEBPS/nav.xhtml")));
    const QString toc = nav.texts.value(nav.ids.indexOf(QStringLiteral("toc")));
    EXPECT_TRUE(toc.contains(QStringLiteral("Глава первая")) && toc.contains(QStringLiteral("Глава вторая")))
        << toc.toStdString();
    for (const char* chapter : {"chapter001", "chapter002"}) {
        SCOPED_TRACE(chapter);
        const QString name = QString::fromLatin1(chapter);
        const XhtmlIds ids = xhtmlIds(zip.read(QStringLiteral("OEBPS/%1.xhtml").arg(name)));
        const std::vector<SmilPar> pars = smilPars(zip.read(QStringLiteral("OEBPS/%1.smil").arg(name)));
        ASSERT_GT(pars.size(), 20u);
        double last = 0;
        for (const SmilPar& p : pars) {
            const qsizetype at = ids.ids.indexOf(p.id);
            ASSERT_GE(at, 0) << p.id.toStdString();
            // A word's span: letters and digits, with the joiners between them.
            EXPECT_TRUE(p.id.startsWith(u'w')) << p.id.toStdString();
            EXPECT_FALSE(ids.texts[at].contains(u' ')) << ids.texts[at].toStdString();
            EXPECT_NEAR(p.begin, last, 0.0015) << p.id.toStdString();
            EXPECT_GT(p.end, p.begin) << p.id.toStdString();
            last = p.end;
        }
        // The last word ends with the chapter's audio, as far as a reader of the MP3 can tell:
        // it may count the encoder's delay and the last frame's padding, four frames at most.
        const QByteArray mp3 = zip.read(QStringLiteral("OEBPS/%1.mp3").arg(name));
        const QString copy = dir.filePath(name + QStringLiteral(".mp3"));
        writeBytes(copy, mp3.toStdString());
        const ProcessResult probe = runProgram(
            QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                        QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                        QStringLiteral("-of"), QStringLiteral("csv=p=0"), copy});
        EXPECT_NEAR(last, probe.out.trimmed().toDouble(), 4 * 576 / 22050.0);
    }
}

}  // namespace
