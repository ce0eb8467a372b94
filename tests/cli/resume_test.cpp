// `zvuchar --record` run again on a book it has recorded, as the real program without a
// display: the same settings find the book finished and say how to record it again;
// another format, folder or voice, a changed text or another cut record it anew; a start
// past the end ends at once; a project's numbers are checked; a book without text
// records nothing.
#include "CliRun.h"
#include "Cp1251.h"
#include "FileBytes.h"
#include "Prose.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

const QString kBookName = QStringLiteral("Книга");

QStringList recordArgs(const QString& book, const QStringList& more = {}) {
    QStringList args{QStringLiteral("--record"), book,
                     QStringLiteral("--voice"),  QStringLiteral("Русский"),
                     QStringLiteral("--format"), QStringLiteral("WAV"),
                     QStringLiteral("--quality"), QStringLiteral("0"),
                     QStringLiteral("--fragment"), QStringLiteral("400"),
                     QStringLiteral("--jobs"),   QStringLiteral("1"),
                     QStringLiteral("--progress=json")};
    // A later option of the same name replaces the earlier one.
    for (qsizetype i = 0; i < more.size(); ++i) {
        const qsizetype at = more[i].startsWith(QLatin1String("--")) ? args.indexOf(more[i]) : -1;
        if (at > 1 && i + 1 < more.size() && !more[i + 1].startsWith(QLatin1String("--"))) {
            args[at + 1] = more[++i];
        } else {
            args << more[i];
        }
    }
    return args;
}

QString bookIn(const QString& dir, const std::string& text) {
    QDir().mkpath(dir);
    const QString path = dir + u'/' + kBookName + QStringLiteral(".txt");
    writeBytes(path, text);
    return path;
}

// Runs the program, killing it when it has not ended within the time: a hang is a failure,
// never a test that waits for ever.
ProcessResult runWithin(const QString& program, const QStringList& args, int ms = 60000) {
    ChildProcess p;
    ProcessResult r;
    if (!p.start(program, args, {}, kNoDisplay + QStringList{QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL"),
                                                  QStringLiteral("LC_MESSAGES")}))
        return r;
    if (!p.waitFor(ms, r)) {
        p.kill();
        r.exitCode = -2;  // still running
    }
    return r;
}

QStringList audioIn(const QString& dir, const QString& format = QStringLiteral("WAV")) {
    return QDir(dir).entryList({QStringLiteral("*.") + format}, QDir::Files, QDir::Name);
}

// Each audio file's bytes, by name.
std::map<QString, std::string> audioBytes(const QString& dir) {
    std::map<QString, std::string> out;
    for (const QString& name : audioIn(dir)) out[name] = readBytes(dir + u'/' + name);
    return out;
}

QString err(const ProcessResult& r) { return QString::fromUtf8(r.err); }

TEST(CliResume, AFinishedBookIsRecordedAgainOnlyWithAnotherFormatFolderOrVoice) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    ASSERT_FALSE(program.isEmpty());

    // The same command again: nothing is recorded, and the user learns where the files
    // are and how to record them again.
    const QString folder = dir.filePath(QStringLiteral("same"));
    const QString book = bookIn(folder, prose(6));
    ASSERT_EQ(runWithin(program, recordArgs(book)).exitCode, 0);
    const auto recorded = audioBytes(folder);
    ASSERT_GE(recorded.size(), 3u);
    const QStringList before = filesIn(folder);
    const ProcessResult again = runWithin(program, recordArgs(book));
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(err(again).contains(folder)) << again.err.toStdString();
    EXPECT_TRUE(err(again).contains(QStringLiteral("--start 0"))) << again.err.toStdString();
    EXPECT_TRUE(again.out.isEmpty()) << "progress of a recording: " << again.out.toStdString();
    EXPECT_EQ(filesIn(folder), before);

    // --start 0 records it again.
    const ProcessResult fromStart = runWithin(program, recordArgs(book, {QStringLiteral("--start"), QStringLiteral("0")}));
    EXPECT_EQ(fromStart.exitCode, 0);
    EXPECT_TRUE(fromStart.out.contains("\"fragment\":1,")) << fromStart.out.toStdString();

    // Another setting: the book is recorded anew with it.
    struct Case {
        const char* name;
        QStringList options;
        QString outFolder;  // where the new files are looked for ("": the book's)
        QString format;
    } cases[] = {
        {"format", {QStringLiteral("--format"), QStringLiteral("MP3")}, {}, QStringLiteral("MP3")},
        {"folder",
         {QStringLiteral("--out"), dir.filePath(QStringLiteral("out"))},
         dir.filePath(QStringLiteral("out")),
         QStringLiteral("WAV")},
        {"voice", {QStringLiteral("--voice"), QStringLiteral("Русский женский")}, {}, QStringLiteral("WAV")},
    };
    for (const Case& c : cases) {
        const QString caseFolder = dir.filePath(QString::fromLatin1(c.name));
        const QString caseBook = bookIn(caseFolder, prose(4));
        ASSERT_EQ(runWithin(program, recordArgs(caseBook)).exitCode, 0) << c.name;
        const auto first = audioBytes(caseFolder);
        const ProcessResult r = runWithin(program, recordArgs(caseBook, c.options));
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        const QString out = c.outFolder.isEmpty() ? caseFolder : c.outFolder;
        const QStringList made = audioIn(out, c.format);
        EXPECT_EQ(made.size(), first.size()) << c.name << ": " << made.join(u' ').toStdString();
        if (QString::fromLatin1(c.name) == QLatin1String("voice")) {
            for (const auto& [name, bytes] : first)
                EXPECT_NE(readBytes(caseFolder + u'/' + name), bytes)
                    << name.toStdString() << " was not recorded again with the other voice";
        }
    }
}

// A start inside a fragment: the progress counts the fragments as the run cuts the book,
// those before the start that end before it, then those it records.
TEST(CliResume, AStartInsideAFragmentCountsTheFragmentsAsTheRunCutsThem) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    const QString folder = dir.filePath(QStringLiteral("inside"));
    // Four lines, a fragment each at a step of 1; position 20 is inside the second.
    const QString book = bookIn(
        folder, cp1251("Раз два три.\r\nЧетыре пять шесть.\r\nСемь восемь.\r\nДевять десять."));
    const ProcessResult r = runWithin(
        program, recordArgs(book, {QStringLiteral("--fragment"), QStringLiteral("1"),
                                   QStringLiteral("--start"), QStringLiteral("20")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList made = audioIn(folder);
    ASSERT_EQ(made.size(), 3) << made.join(u' ').toStdString();
    EXPECT_TRUE(made.front().startsWith(QStringLiteral("20-"))) << made.front().toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    const QJsonObject last = QJsonDocument::fromJson(lines.back()).object();
    EXPECT_EQ(last.value(QLatin1String("fragment")).toInt(), 4) << lines.back().toStdString();
    EXPECT_EQ(last.value(QLatin1String("fragments")).toInt(), 4) << lines.back().toStdString();
}

TEST(CliResume, AStartAtOrPastTheEndEndsAtOnce) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);

    // A start given past a text of 30 characters.
    const QString shortFolder = dir.filePath(QStringLiteral("short"));
    const QString shortBook = bookIn(shortFolder, cp1251("Раз два три четыре пять шесть."));
    const ProcessResult past = runWithin(
        program, recordArgs(shortBook, {QStringLiteral("--start"), QStringLiteral("100"),
                                        QStringLiteral("--fragment"), QStringLiteral("1000")}),
        20000);
    EXPECT_EQ(past.exitCode, 0) << past.err.toStdString();
    EXPECT_TRUE(err(past).contains(QStringLiteral("--start 0"))) << past.err.toStdString();
    EXPECT_TRUE(audioIn(shortFolder).isEmpty());

    // A book shortened after its recording: the project points past its end, and the
    // shorter book is recorded anew.
    const QString folder = dir.filePath(QStringLiteral("shortened"));
    const QString book = bookIn(folder, prose(6));
    ASSERT_EQ(runWithin(program, recordArgs(book)).exitCode, 0);
    writeBytes(book, prose(2));
    for (const QString& file : audioIn(folder)) QFile::remove(folder + u'/' + file);
    const ProcessResult shortened = runWithin(program, recordArgs(book), 20000);
    EXPECT_EQ(shortened.exitCode, 0) << shortened.err.toStdString();
    EXPECT_FALSE(audioIn(folder).isEmpty()) << shortened.err.toStdString();
}

TEST(CliResume, AProjectsPositionMustBeAWholeNumberAndItsEmptyBookNameIsTheTexts) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    const QString folder = dir.filePath(QStringLiteral("b"));
    const QString book = bookIn(folder, prose(3));
    const QString project = folder + u'/' + kBookName + QStringLiteral(".zvc");
    const auto writeProject = [&](const std::string& line2, const std::string& line3) {
        writeBytes(project, toCp1251(book) + "\r\n" + line2 + "\r\n" + line3 + "\r\n");
    };

    for (const char* line2 : {"99999999999", "-1", "12abc", ""}) {
        writeProject(line2, cp1251("Книга"));
        const ProcessResult r = runWithin(program, recordArgs(project));
        EXPECT_EQ(r.exitCode, 1) << line2 << ": " << r.err.toStdString();
        EXPECT_TRUE(err(r).contains(QStringLiteral("'%1' is not a valid integer value")
                                        .arg(QString::fromLatin1(line2))))
            << r.err.toStdString();
        EXPECT_TRUE(audioIn(folder).isEmpty()) << line2;
    }

    // An empty book name: the files are named after the text, as a new recording's are.
    writeProject("0", "");
    const ProcessResult r = runWithin(program, recordArgs(project));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList files = audioIn(folder);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files)
        EXPECT_TRUE(name.endsWith(QStringLiteral(" Книга.WAV"))) << name.toStdString();
}

TEST(CliResume, ATextChangedBeforeTheResumePointIsRecordedAnewUnlessResumedAnyway) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    const std::string text = prose(4);
    const std::string more = prose(6).substr(text.size());  // two paragraphs more
    std::string edited = text;
    edited.replace(0, 4, cp1251("Вечер"));

    struct Case {
        const char* name;
        std::string now;
        QStringList options;
        bool anew;  // the first fragment is recorded again
    } cases[] = {
        // Grown at the end only: the recording goes on where it stopped.
        {"grown", text + more, {}, false},
        {"edited", edited + more, {}, true},
        {"edited, resumed anyway", edited + more, {QStringLiteral("--resume-anyway")}, false},
        // The same text cut otherwise; a cut that ends the same fragments is the same.
        {"recut", text + more, {QStringLiteral("--fragment"), QStringLiteral("800")}, true},
        {"same cut", text + more, {QStringLiteral("--fragment"), QStringLiteral("450")}, false},
    };
    for (const Case& c : cases) {
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        const QString book = bookIn(folder, text);
        ASSERT_EQ(runWithin(program, recordArgs(book)).exitCode, 0) << c.name;
        const auto first = audioBytes(folder);
        const QString firstFile = first.begin()->first;
        const qint64 firstTime = QFileInfo(folder + u'/' + firstFile).lastModified().toMSecsSinceEpoch();
        writeBytes(book, c.now);

        const ProcessResult r = runWithin(program, recordArgs(book, c.options));
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        // The first progress line says where the recording begins.
        const QByteArray firstLine = r.out.left(r.out.indexOf('\n'));
        const double percent =
            QJsonDocument::fromJson(firstLine).object().value(QLatin1String("percent")).toDouble(-1);
        EXPECT_EQ(percent == 0, c.anew)
            << c.name << ": " << firstLine.toStdString() << "\n" << r.err.toStdString();
        // A change is told, with the way to resume all the same.
        if (c.anew || std::string_view(c.name) == "edited, resumed anyway") {
            EXPECT_TRUE(err(r).contains(QStringLiteral("--resume-anyway")))
                << c.name << ": " << r.err.toStdString();
        }
        const qint64 time = QFileInfo(folder + u'/' + firstFile).lastModified().toMSecsSinceEpoch();
        if (!c.anew) {
            EXPECT_EQ(time, firstTime) << c.name << ": the first fragment was recorded again";
        }
        // The recording goes to the end of the text as it is now (its last fragment's label
        // ends as a fresh recording's does).
        const QString fresh = dir.filePath(QStringLiteral("fresh ") + QString::fromLatin1(c.name));
        ASSERT_EQ(runWithin(program, recordArgs(bookIn(fresh, c.now), c.options)).exitCode, 0);
        EXPECT_EQ(audioIn(folder).last().section(u'-', 1).toStdString(),
                  audioIn(fresh).last().section(u'-', 1).toStdString())
            << c.name;
    }
}

TEST(CliResume, ABookWithoutTextRecordsNothingAndSaysSo) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    struct Case {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"title.fb2",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook "
         "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
         "<book-title>Заглавие</book-title></title-info></description><body></body>"
         "</FictionBook>\n"},
        {"blank.txt", "\r\n   \r\n\t\r\n"},
    };
    for (const Case& c : cases) {
        for (const QStringList& mode : {QStringList{}, QStringList{QStringLiteral("--single")}}) {
            const QString folder = dir.filePath(QStringLiteral("b%1").arg(mode.size()) + QString::fromLatin1(c.file));
            QDir().mkpath(folder);
            const QString book = folder + u'/' + QString::fromLatin1(c.file);
            writeBytes(book, c.bytes);
            QStringList args = recordArgs(book);
            if (!mode.isEmpty()) args.remove(args.indexOf(QStringLiteral("--fragment")), 2);
            args << mode;
            const ProcessResult r = runWithin(program, args);
            EXPECT_EQ(r.exitCode, 1) << c.file << " " << mode.join(u' ').toStdString() << ": "
                                     << r.err.toStdString();
            EXPECT_FALSE(r.err.isEmpty());
            EXPECT_EQ(filesIn(folder), QStringList{QString::fromLatin1(c.file)}) << c.file;
        }
    }
}

}  // namespace
