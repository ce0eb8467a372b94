// The spoken text of a book, for the command line: loaded and formatted as the open
// command does, each paragraph in words, the dictionary's words left to it; no window.
#include "DictionaryFile.h"
#include "Error.h"
#include "FileBytes.h"
#include "SpokenTextOfBook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

using namespace zv;
using zv::test::writeBytes;

namespace {

const char* const kFb2 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description>"
    "<title-info><book-title>Война</book-title></title-info></description><body><section>"
    "<p>В 1812 году, т. е. давно,</p><p>пришли 2 армии.</p></section></body></FictionBook>";

TEST(SpokenText, BooksOfEachKindAsTheyWillBeSpoken) {
    QTemporaryDir dir;
    const QString txt = dir.filePath("книга.txt");
    // UTF-8, blank lines and blanks that the formatting drops.
    writeBytes(txt, "  В 1812 году   ФСБ —  5 км.\r\n\r\nГлава IV\nс 5 до 10 лет\n");
    const QString fb2 = dir.filePath("война.fb2");
    writeBytes(fb2, kFb2);
    // Never written: with no dictionary file the abbreviations are all spelled out, and its
    // absence is not an error.
    const QString noDictionary = dir.filePath("нет.txt");
    struct Case {
        QString path;
        const char* spoken;
    };
    // The numbers take the case their sentence needs: "1812 году" becomes "двенадцатом году", "с 5
    // до 10" becomes "с пяти до десяти", and "Глава IV" an ordinal in the feminine. In the FB2
    // book each <p> makes a line, and the title "Война" is not spoken.
    const Case cases[] = {
        {txt, "В тысяча восемьсот двенадцатом году эф-эс-бэ - пять километров.\n"
              "Глава четвёртая\n"
              "с пяти до десяти лет\n"},
        {fb2, "В тысяча восемьсот двенадцатом году, то есть давно,\n"
              "пришли две армии.\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spokenTextOfBook(c.path, noDictionary).toStdString(), c.spoken)
            << c.path.toStdString();
}

TEST(SpokenText, TheDictionarysWordsAreLeftToIt) {
    QTemporaryDir dir;
    const QString txt = dir.filePath("a.txt");
    writeBytes(txt, "ФСБ и МВД: 2 дня.\n");
    const QString dictionary = dir.filePath("exc_rus.txt");
    // The entry is in lower case and still claims "ФСБ". That word stays as written, without the
    // entry's replacement put in, while "МВД", which has no entry, is spelled out.
    SaveDictionary(dictionary, {{1, QStringLiteral("фсб"), QStringLiteral("фэ+эсбэ"),
                                 QStringLiteral("/i")}});
    EXPECT_EQ(spokenTextOfBook(txt, dictionary).toStdString(), "ФСБ и эм-вэ-дэ: два дня.\n");
}

TEST(SpokenText, AFileThatCannotBeReadIsAnErrorNamingIt) {
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.fb2");
    writeBytes(broken, "<FictionBook><body><p>no end");
    const QString unknown = dir.filePath("picture.png");
    writeBytes(unknown, "PNG");
    // Four ways to fail: no such file, XML that breaks off, an extension that is not a book's, and
    // a folder in place of a file.
    for (const QString& path : {dir.filePath("missing.txt"), broken, unknown, dir.path()}) {
        try {
            spokenTextOfBook(path, {});
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const Error& e) {
            // The path must be in the message, so that whoever reads it can tell which file
            // failed.
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}

}  // namespace
