// A recording killed with SIGKILL in the middle of a fragment, then opened from its
// project and recorded again in a new process: every fragment exists exactly once, each
// complete, the project file whole, and no temporary file of the killed run left behind.
// (Where the file system makes unnamed temporary files, a killed run leaves none at all;
// otherwise the next recording removes them: the window-free tests cover that.)
// The recording process is this test executable run again as the disabled RecordChild,
// which a run of the suite leaves out.
#include "Cp1251.h"
#include "FileBytes.h"
#include "Form1.h"
#include "Memo.h"
#include "Messages.h"
#include "ProjectFile.h"
#include "WindowRecording.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

using namespace zv;

namespace {

const int kStep = 20000;

// The child: opens the file named by ZV_RECORD_CHILD (a text or its project) through the
// open command, records it in fragments to MP3 and prints the messages it showed.
TEST(RecordChild, DISABLED_OpensAndRecords) {
    const QString path = qEnvironmentVariable("ZV_RECORD_CHILD");
    ASSERT_FALSE(path.isEmpty()) << "runs only as the recording process of the kill test";
    setMessageSink([](const MessageRecord& m) {
        std::printf("message: %s\n", m.text.toUtf8().constData());
        std::fflush(stdout);
        return QMessageBox::Ok;
    });
    TForm1 f;
    f.ExecuteFileDialog = [&](QFileDialog*) { return path; };
    f.Open_FileExecute();
    f.Edit_Step->setText(QString::number(kStep));
    zv::test::chooseFormat(f, 1, 4);  // MP3, 64 kbit/s mono 22 kHz
    zv::test::chooseFirstVoice(f);
    f.TTS_Read_FileExecute();
    setMessageSink({});
}

QStringList allFiles(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// True while the process has a file in the folder open: it is writing a fragment.
bool writesInto(qint64 pid, const QString& dir) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo& fd :
         QDir(fds).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().startsWith(dir + u'/')) return true;
    return false;
}

QStringList mp3Files(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.MP3")}, QDir::Files, QDir::Name);
}

// Decodes the whole file; true when the decoder found nothing wrong.
bool decodesCleanly(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.exitCode() == 0 && p.readAllStandardError().trimmed().isEmpty();
}

struct Child {
    QProcess process;
    explicit Child(const QString& open) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_RECORD_CHILD"), open);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=RecordChild.*"),
                       QStringLiteral("--gtest_also_run_disabled_tests")});
    }
};

TEST(RecordKill, AKilledRecordingResumesWithEveryFragmentOnceAndNothingLeftOver) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("Роман.txt"));
    const char* sentences[] = {"Над рекой стоял туман, и лодки медленно шли к берегу.",
                               "Старик рассказывал о войне, о море и о доме, которого больше нет.",
                               "Дети слушали молча; где-то далеко лаяла собака."};
    std::string book;
    for (int i = 0; book.size() < 5 * kStep; ++i) {
        for (int k = 0; k < 5; ++k) book += (k ? " " : "") + cp1251(sentences[(i + k) % 3]);
        book += "\r\n";  // clean paragraphs: the open command's formatting keeps them as they are
    }
    zv::test::writeBytes(text, book);

    // First process: killed while a fragment after the first one is being written (or,
    // as it may fall, while its project file is being replaced).
    const QString project = dir.filePath(QStringLiteral("Роман.zvc"));
    Child first(text);
    ASSERT_TRUE(first.process.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    bool midFragment = false;
    while (!midFragment && t.elapsed() < 120000 && first.process.state() == QProcess::Running) {
        midFragment = QFileInfo::exists(project) && !mp3Files(dir.path()).isEmpty() &&
                      writesInto(first.process.processId(), dir.path());
        if (!midFragment) QThread::msleep(5);
    }
    ASSERT_TRUE(midFragment) << "no fragment was being written: "
                             << first.process.readAll().toStdString();
    first.process.kill();  // SIGKILL
    ASSERT_TRUE(first.process.waitForFinished(10000));
    const QStringList doneBefore = mp3Files(dir.path());
    ASSERT_TRUE(QFileInfo::exists(project));  // replaced whole or not at all

    // Second process: opens the project and records the rest.
    Child second(project);
    ASSERT_TRUE(second.process.waitForFinished(300000));
    const QString out = QString::fromUtf8(second.process.readAll());
    EXPECT_EQ(second.process.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("message: Запись завершена"))) << out.toStdString();

    const QStringList all = mp3Files(dir.path());
    // Nothing but the fragments, the text, its project and what it keeps, and the book's
    // playlist, which lists every fragment, those of the killed run included.
    EXPECT_EQ(allFiles(dir.path()), QStringList(all) << QStringLiteral("Роман.m3u8")
                                                     << QStringLiteral("Роман.txt")
                                                     << QStringLiteral("Роман.zvc")
                                                     << QStringLiteral("Роман.zvc.state"));
    QStringList listed;
    for (const QString& line :
         QString::fromStdString(zv::test::readBytes(dir.filePath(QStringLiteral("Роман.m3u8"))))
             .split(u'\n'))
        if (!line.isEmpty() && !line.startsWith(u'#')) listed << line;
    EXPECT_EQ(listed, all);
    EXPECT_GT(all.size(), doneBefore.size());
    for (const QString& name : doneBefore) EXPECT_TRUE(all.contains(name)) << name.toStdString();
    // One sequence of labels, without gaps or overlaps, to the end of the text.
    int expectStart = 0;
    for (const QString& name : all) {
        EXPECT_EQ(name.section(u'-', 0, 0).toInt(), expectStart) << name.toStdString();
        expectStart = name.section(u'-', 1).section(u' ', 0, 0).toInt() + 1;
        EXPECT_TRUE(name.endsWith(QStringLiteral(" Роман.MP3"))) << name.toStdString();
        EXPECT_TRUE(decodesCleanly(dir.filePath(name))) << name.toStdString();
    }
    const int textLength = static_cast<int>(book.size());
    // The last fragment is shorter than a step, so it runs through the last character.
    EXPECT_EQ(expectStart, textLength + 1);
    EXPECT_EQ(zv::test::readBytes(project), toCp1251(text) + "\r\n" +
                                                std::to_string(textLength + 1) + "\r\n" +
                                                cp1251("Роман") + "\r\n");
}

}  // namespace
