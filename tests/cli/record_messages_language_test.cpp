// `zvuchar --record` says its errors in the locale's language, also those raised deep in
// the program (a book's reader, a file's writing, the recording's run): English under an
// English or the C locale, Russian under a Russian one. The window's words are Russian
// always; the shell's tests hold those.
#include "CliRun.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

struct Locale {
    // The whole assignment, passed to the program's environment as it stands.
    const char* lang;
    bool russian;
};

const Locale kLocales[] = {
    {"LANG=C.UTF-8", false}, {"LANG=en_US.UTF-8", false}, {"LANG=ru_RU.UTF-8", true}};

// Six failing commands run under three locales each, eighteen runs over one set of files. None of
// them may change those files, or the later runs would meet another error than the one expected.
TEST(CliMessagesLanguage, ErrorsFollowTheLocale) {
    QTemporaryDir dir;
    const QString program = programCopy(dir);
    ASSERT_FALSE(program.isEmpty());
    const QString books = dir.filePath(QStringLiteral("books"));
    QDir().mkpath(books);
    const QString text = books + QStringLiteral("/b.txt");
    writeBytes(text, "Short book. It has two sentences.\r\n");
    const QString fb2 = books + QStringLiteral("/damaged.fb2");
    writeBytes(fb2, "<FictionBook><body><p>a");
    const QString epub = books + QStringLiteral("/b.epub");
    // Two letters are how a ZIP file begins, but far too little to be an archive.
    writeBytes(epub, "PK");
    // Where the recording's one file goes, a folder of its name.
    const QString out = dir.filePath(QStringLiteral("out"));
    // With --single the book b.txt is recorded to b.WAV, and a folder cannot be replaced by a
    // file. This fails for root too, where taking away write permission would not.
    QDir().mkpath(out + QStringLiteral("/b.WAV"));

    // A valid voice and format, so that the two cases using them fail only on the book name or on
    // the output file.
    const QStringList recording = {QStringLiteral("--voice"),  QStringLiteral("0"),
                                   QStringLiteral("--format"), QStringLiteral("WAV"),
                                   QStringLiteral("--single")};
    struct Case {
        QStringList args;
        // It is 1 when the work itself fails, and 2 when the command line names a book or a voice
        // that does not exist.
        int exitCode;
        QString english, russian;
    } cases[] = {
        {{QStringLiteral("--record"), fb2},
         1,
         QStringLiteral("The FB2 book '%1' is damaged (line 1, column").arg(fb2),
         QStringLiteral("Книга FB2 «%1» повреждена (строка 1, столбец").arg(fb2)},
        {{QStringLiteral("--record"), epub},
         1,
         QStringLiteral("The file '%1' is not a ZIP archive").arg(epub),
         QStringLiteral("Файл «%1» не является архивом ZIP").arg(epub)},
        {QStringList{QStringLiteral("--record"), text, QStringLiteral("--book"),
                     QStringLiteral("a/b")} + recording,
         1,
         QStringLiteral("Invalid book name 'a/b': it may not contain '/'"),
         QStringLiteral("Недопустимое имя книги «a/b»: оно не может содержать «/»")},
        {QStringList{QStringLiteral("--record"), text, QStringLiteral("--out"), out} + recording,
         1,
         QStringLiteral("Cannot write the file '%1/b.WAV': a folder of that name exists already")
             .arg(out),
         QStringLiteral("Не удалось записать файл «%1/b.WAV»: под этим именем уже есть папка")
             .arg(out)},
        {{QStringLiteral("--record"), books + QStringLiteral("/none.txt")},
         2,
         QStringLiteral("No such book: "),
         QStringLiteral("Нет файла книги: ")},
        {{QStringLiteral("--record"), text, QStringLiteral("--voice"), QStringLiteral("Нет")},
         2,
         QStringLiteral("No such voice: --voice Нет"),
         QStringLiteral("Нет такого голоса: --voice Нет")},
    };
    for (const Case& c : cases)
        for (const Locale& l : kLocales) {
            const ProcessResult r =
                runCli(program, c.args,
                       {QString::fromUtf8(l.lang), QStringLiteral("LC_ALL"),
                        QStringLiteral("LC_MESSAGES")});
            const QString err = QString::fromUtf8(r.err);
            // The brackets join the text to a std::string first; without them two plain C strings
            // would be added, which does not compile.
            const std::string trace = l.lang + (": " + err.toStdString());
            EXPECT_EQ(r.exitCode, c.exitCode) << trace;
            EXPECT_TRUE(err.contains(l.russian ? c.russian : c.english)) << trace;
            // The other language's text must be absent as well, so a message printed in both
            // languages fails.
            EXPECT_FALSE(err.contains(l.russian ? c.english : c.russian)) << trace;
        }
}

}  // namespace
