// Books as readers keep them: UTF-8 text, FB2 in each encoding, zipped FB2 and EPUB,
// loaded through LoadTextFile, and the damaged ones each refused with a message that
// names the file, leaving no temporary file behind.
#include "Cp1251.h"
#include "Error.h"
#include "FileBytes.h"
#include "TextFile.h"
#include "ZipMaker.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::writeBytes;
using zv::test::writeZip;
using zv::test::ZipMember;

namespace {
std::string utf8(const char* s) { return s; }
std::string win(const char* s) { return cp1251(s); }

// Every load runs with TMPDIR pointed at a private folder that must stay empty, and
// with the book alone in a folder of its own.
class Books : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(dir.isValid());
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }
    void TearDown() override {
        qputenv("TMPDIR", oldTmp);
        EXPECT_EQ(entries(tmp.path()), QStringList());
    }
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    std::string load(const QString& path, qsizetype* replaced = nullptr) {
        LoadReport report;
        report.replacedCharacters = -1;  // a load always sets it
        const std::string text = LoadTextFile(path, {}, &report);
        if (replaced) *replaced = report.replacedCharacters;
        return text;
    }
    // The load fails with a message naming the file and holding `part`, and leaves the
    // book's folder as it was.
    void expectRefused(const QString& path, const QString& part) {
        SCOPED_TRACE(path.toStdString());
        const QStringList before = entries(dir.path());
        try {
            load(path);
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            EXPECT_TRUE(
                e.message().contains(QString::fromUtf8("«") + path + QString::fromUtf8("»")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(part)) << e.message().toStdString();
        }
        EXPECT_EQ(entries(dir.path()), before);
    }

    QTemporaryDir tmp, dir;
    QByteArray oldTmp;
};

TEST_F(Books, Utf8TextIsConvertedAndOtherTextIsReadByteForByte) {
    struct Case {
        const char* what;
        std::string bytes, text;
        qsizetype replaced;
    };
    const Case cases[] = {
        {"UTF-8", utf8("Ёлка — «ёж»\nМороз"), win("Ёлка — «ёж»\r\nМороз\r\n"), 0},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8("Книга\r\n"), win("Книга\r\n"), 0},
        {"a byte-order mark before ASCII",
         "\xEF\xBB\xBF"
         "abc\n",
         "abc\r\n", 0},
        // Outside Windows-1251: a check mark, a Chinese character, an emoji (two UTF-16
        // units, one character); a Latin letter with a macron is its base letter.
        {"characters Windows-1251 cannot hold", utf8("Да ✓ 中 ā 😀 €\n"), win("Да ? ? a ? €\r\n"),
         3},
        {"Windows-1251 text", win("Привет, мир\r\n"), win("Привет, мир\r\n"), 0},
        {"ASCII", "plain\rtext", "plain\r\ntext\r\n", 0},
        {"a UTF-8 sequence cut off at the end", utf8("Книга") + "\xD0", utf8("Книга") + "\xD0\r\n",
         0},
        {"an overlong encoding",
         "\xC0\xAF"
         "abc",
         "\xC0\xAF"
         "abc\r\n",
         0},
        // Sequences that only look like UTF-8 leave the text as the bytes it is.
        {"an encoded surrogate", utf8("Ёж") + "\xED\xA0\x80", utf8("Ёж") + "\xED\xA0\x80\r\n", 0},
        {"a character beyond U+10FFFF", utf8("Ёж") + "\xF4\x90\x80\x80",
         utf8("Ёж") + "\xF4\x90\x80\x80\r\n", 0},
        {"an overlong three-byte form", "\xE0\x80\xAF" + utf8("ж"), "\xE0\x80\xAF" + utf8("ж") + "\r\n",
         0},
        {"a lead byte without its follower", utf8("Ё") + "\xD0" + "a", utf8("Ё") + "\xD0" + "a\r\n", 0},
        // What follows a NUL is not read, so it neither decides nor counts.
        {"UTF-8 up to a NUL", utf8("Ёж ✓") + std::string("\0\xFF\xFE", 3), win("Ёж ?\r\n"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("book.txt");
        writeBytes(path, c.bytes);
        qsizetype replaced = 0;
        EXPECT_EQ(load(path, &replaced), c.text);
        EXPECT_EQ(replaced, c.replaced);
    }
}

// One FictionBook document, written in either encoding.
std::string fb2Document(const char* encoding) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
           "\"?>\n"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\">\n"
           " <description><title-info><book-title>Заглавие в описании</book-title>"
           "<annotation><p>Аннотация</p></annotation></title-info></description>\n"
           " <body>\n"
           "  <title><p>Лев Толстой</p><p>Война и мир</p></title>\n"
           "  <epigraph><p>Эпиграф</p><text-author>Автор</text-author></epigraph>\n"
           "  <section><title><p>Глава 1</p></title>\n"
           "   <p>Первый   абзац,\n    в две строки,\tс <emphasis>выделением</emphasis> и"
           "<a l:href=\"#n1\" type=\"note\">[1]</a> сноской.</p>\n"
           "   <empty-line/>\n"
           "   <image l:href=\"#pic\"/>\n"
           "   <section><title><p>Глава 1.1</p></title><p>Вложенная часть — "
           "«кавычки»</p></section>\n"
           "   <poem><stanza><v>Мороз и солнце;</v><v>день чудесный!</v></stanza></poem>\n"
           "  </section>\n"
           "  <section><p>Вторая <strong>глава</strong></p></section>\n"
           " </body>\n"
           " <body name=\"notes\"><section id=\"n1\"><p>Текст сноски</p></section></body>\n"
           " <binary id=\"pic\" content-type=\"image/png\">iVBORw0KGgo=</binary>\n"
           "</FictionBook>\n";
}

const std::string kFb2Text = win("Лев Толстой\r\nВойна и мир\r\nЭпиграф\r\nАвтор\r\nГлава 1\r\n"
                                 "Первый абзац, в две строки, с выделением и сноской.\r\n\r\n"
                                 "Глава 1.1\r\nВложенная часть — «кавычки»\r\nМороз и "
                                 "солнце;\r\nдень чудесный!\r\nВторая глава\r\n");

TEST_F(Books, Fb2InEachEncodingGivesTheMainBodyParagraphByParagraph) {
    struct Case {
        const char* encoding;
        std::string bytes;
    };
    const std::string doc = fb2Document("utf-8");
    const Case cases[] = {
        {"utf-8", doc},
        {"windows-1251", win(fb2Document("windows-1251").c_str())},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + doc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const QString path = dir.filePath("book.fb2");
        writeBytes(path, c.bytes);
        qsizetype replaced = -1;
        EXPECT_EQ(load(path, &replaced), kFb2Text);
        EXPECT_EQ(replaced, 0);
    }
}

TEST_F(Books, Fb2CountsWhatWindows1251CannotHoldAndDropsInvisibleMarks) {
    const QString path = dir.filePath("book.fb2");
    // A soft hyphen, a zero-width space and a thin space are typesetting, not text; the
    // Greek letter and the emoji are text the code page lacks; &#160; stays a no-break space.
    writeBytes(path,
               utf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section>"
                    "<p>при\u00ADмер\u200B α\u2009😀&#160;x</p></section></body></FictionBook>"));
    qsizetype replaced = 0;
    EXPECT_EQ(load(path, &replaced), win("пример ? ?") + "\xA0x\r\n");
    EXPECT_EQ(replaced, 2);
}

TEST_F(Books, ZippedFb2ReadsTheBookInside) {
    const QString path = dir.filePath(QString::fromUtf8("Война и мир.fb2.zip"));
    writeZip(path, {{"Война и мир.fb2", fb2Document("utf-8")}});
    EXPECT_EQ(load(path), kFb2Text);
}

TEST_F(Books, OnlyTheExactExtensionsAreBooks) {
    // ".zip" alone, capitals and look-alikes are not read, without a message, as for
    // every other unknown extension.
    for (const char* name :
         {"book.zip", "book.FB2", "book.fb2.ZIP", "book.Epub", "book.fb2.zip.bak", "book.fb3"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        writeZip(path, {{"book.fb2", fb2Document("utf-8")}});
        EXPECT_EQ(load(path), "");
        QFile::remove(path);
    }
}

// A content document of a test EPUB: its name in the manifest, its XHTML, and its member
// name in the archive when that differs (the manifest's name is percent-encoded).
struct Doc {
    std::string href, body, member = {};
};

// A small EPUB 2 package holding `documents` in spine order, and a notes document
// outside the reading order.
std::vector<ZipMember> epub(const std::vector<Doc>& documents, std::vector<ZipMember> extra = {}) {
    std::string manifest, spine;
    int n = 0;
    for (const Doc& d : documents) {
        const std::string id = "d" + std::to_string(++n);
        manifest += "<item id=\"" + id + "\" href=\"" + d.href +
                    "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    std::vector<ZipMember> m = {
        {"mimetype", "application/epub+zip", 0, true},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
         "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>"},
        {"OEBPS/content.opf",
         "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
         "<metadata/><manifest>" +
             manifest +
             "<item id=\"notes\" href=\"notes.xhtml\" "
             "media-type=\"application/xhtml+xml\"/></manifest>"
             "<spine>" +
             spine + "<itemref idref=\"notes\" linear=\"no\"/></spine></package>"},
        {"OEBPS/notes.xhtml",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Сноска</p></body></html>"},
    };
    for (const Doc& d : documents)
        m.push_back({"OEBPS/" + (d.member.empty() ? d.href : d.member), d.body});
    for (ZipMember& e : extra) m.push_back(std::move(e));
    return m;
}

std::string xhtml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
           "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\">"
           "<head><title>Заголовок окна</title><style>p { margin: 0 }</style></head><body>" +
           body + "</body></html>";
}

TEST_F(Books, EpubGivesTheSpineInOrderEachBlockAParagraph) {
    const QString path = dir.filePath("book.epub");
    writeZip(path,
             epub({
                 {"text/ch%201.xhtml",
                  xhtml("<h1>Глава&nbsp;первая</h1><div><p>Абзац <i>с</i> <span>курсивом</span>"
                        "<a epub:type=\"noteref\" href=\"notes.xhtml#n1\">1</a>.</p>"
                        "<p>Строка&#160;стихов<br/>вторая строка &mdash; конец</p></div>"
                        "<ul><li>один</li><li>два</li></ul><div>Текст прямо в div</div>"
                        "<aside epub:type=\"footnote\"><p>Сноска внутри</p></aside>"),
                  "text/ch 1.xhtml"},
                 {"ch2.xhtml", xhtml("<h2>Глава вторая</h2><p>Последний абзац</p>")},
             }));
    EXPECT_EQ(load(path), win("Глава\u00A0первая\r\nАбзац с курсивом.\r\nСтрока\u00A0стихов\r\n"
                              "вторая строка — конец\r\nодин\r\nдва\r\nТекст прямо в div\r\n"
                              "Глава вторая\r\nПоследний абзац\r\n"));
}

// A book's stress marks (combining accents after the vowel) are kept as the stress mark
// "`" after the letter, and letters and typographic characters the code page lacks take
// their near form, in a UTF-8 text as in FB2 and EPUB; neither counts as replaced.
TEST_F(Books, StressMarksAndFoldedCharactersInEachKindOfBook) {
    // The accents as characters and as character references (XML may hand those over
    // on their own, apart from the letter).
    const std::string line = utf8("За\u0301мок и замо\u0300к: café, Straße — ‘x’ 5″ 2−1 中 😀");
    const std::string refs = utf8("дома&#769; и &#x301;");
    const std::string expected = win("За`мок и замо`к: cafe, Strasse — ‘x’ 5\" 2-1 ? ?");
    const std::string expectedRefs = win("дома` и `");
    struct Case {
        const char* name;
        std::string bytes, text;
    };
    const std::string fb2Head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><body><section><p>";
    const std::string fb2Tail = "</p></section></body></FictionBook>";
    const Case cases[] = {
        {"book.txt", line + "\n", expected + "\r\n"},
        {"book.fb2", fb2Head + line + "</p><p>" + refs + fb2Tail,
         expected + "\r\n" + expectedRefs + "\r\n"},
        {"book.epub", "", expected + "\r\n" + expectedRefs + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.bytes.empty())
            writeZip(path, epub({{"ch1.xhtml", xhtml("<p>" + line + "</p><p>" + refs + "</p>")}}));
        else
            writeBytes(path, c.bytes);
        qsizetype replaced = -1;
        EXPECT_EQ(load(path, &replaced), c.text);
        EXPECT_EQ(replaced, 2);  // the Chinese letter and the emoji
    }
}

TEST_F(Books, DamagedBooksAreRefusedNamingTheFile) {
    const std::string goodDoc = xhtml("<p>Текст</p>");
    struct Case {
        const char* what;
        const char* name;
        std::vector<ZipMember> zip;  // empty: `bytes` is the file
        std::string bytes;
        const char* part;
    };
    const std::vector<Case> cases = {
        {"an empty FB2", "empty.fb2", {}, "", "пуст"},
        {"an empty zipped FB2", "empty.fb2.zip", {}, "", "пуст"},
        {"an empty EPUB", "empty.epub", {}, "", "пуст"},
        {"FB2 that is not well-formed",
         "bad.fb2",
         {},
         "<?xml version=\"1.0\"?><FictionBook><body><p>Текст</body></FictionBook>",
         "повреждена"},
        {"FB2 cut off", "cut.fb2", {}, fb2Document("utf-8").substr(0, 400), "повреждена"},
        {"XML that is no FB2",
         "other.fb2",
         {},
         "<?xml version=\"1.0\"?><html><p>x</p></html>",
         "не является книгой FB2"},
        {"a zipped FB2 that is no zip",
         "nozip.fb2.zip",
         {},
         "PK\x03\x04 this is not a zip at all",
         "не является архивом ZIP"},
        {"an EPUB that is no zip",
         "nozip.epub",
         {},
         fb2Document("utf-8"),
         "не является архивом ZIP"},
        {"a zip without an FB2", "nofb2.fb2.zip", {{"readme.txt", "x"}}, "", "нет книги FB2"},
        {"a zipped FB2 not well-formed",
         "bad.fb2.zip",
         {{"b.fb2", "<FictionBook><body>"}},
         "",
         "повреждена"},
        {"a zip that is no EPUB",
         "plain.epub",
         {{"readme.txt", "x"}},
         "",
         "не является книгой EPUB"},
        {"an EPUB whose spine names a missing file", "missing.epub",
         [&] {
             auto m = epub({{"ch1.xhtml", goodDoc}, {"ch2.xhtml", goodDoc}});
             m.pop_back();  // OEBPS/ch2.xhtml
             return m;
         }(),
         "", "нет файла «OEBPS/ch2.xhtml», указанного в порядке чтения"},
        {"an EPUB with a broken document", "broken.epub",
         epub({{"ch1.xhtml", "<html><body><p>x</body>"}}), "", "файл «OEBPS/ch1.xhtml»"},
        {"an EPUB protected by DRM", "drm.epub",
         epub({{"ch1.xhtml", goodDoc}},
              {{"META-INF/encryption.xml",
                "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                "<enc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
                "<enc:CipherData><enc:CipherReference URI=\"OEBPS/ch1.xhtml\"/></enc:CipherData>"
                "</enc:EncryptedData></encryption>"}}),
         "", "DRM"},
        {"an EPUB with Adobe's rights file", "adept.epub",
         epub({{"ch1.xhtml", goodDoc}}, {{"META-INF/rights.xml", "<rights/>"}}), "", "DRM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.name);
        if (c.zip.empty())
            writeBytes(path, c.bytes);
        else
            writeZip(path, c.zip);
        expectRefused(path, QString::fromUtf8(c.part));
    }
}

TEST_F(Books, ObfuscatedFontsAreNoDrm) {
    const QString path = dir.filePath("fonts.epub");
    writeZip(path,
             epub({{"ch1.xhtml", xhtml("<p>Текст</p>")}},
                  {{"META-INF/encryption.xml",
                    "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                    "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                    "<enc:EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
                    "<enc:CipherData><enc:CipherReference URI=\"OEBPS/font.otf\"/></enc:CipherData>"
                    "</enc:EncryptedData></encryption>"}}));
    EXPECT_EQ(load(path), win("Текст\r\n"));
}

TEST_F(Books, AZipBombIsRefusedBeforeItFillsTheMemory) {
    // A member of 210 MB of zeros packs into a few hundred kilobytes.
    const zip_uint64_t huge = 210ull * 1024 * 1024;
    const QString fb2 = dir.filePath("bomb.fb2.zip");
    writeZip(fb2, {{"bomb.fb2", "", huge}});
    ASSERT_LT(QFileInfo(fb2).size(), 2 * 1024 * 1024);
    expectRefused(fb2, QString::fromUtf8("«bomb.fb2» в архиве"));
    const QString book = dir.filePath("bomb.epub");
    writeZip(book, epub({{"ch1.xhtml", xhtml("<p>x</p>")}}, {{"OEBPS/ch2.xhtml", "", huge}}));
    // Only a member that is read counts: the bomb beside the spine is never inflated.
    EXPECT_EQ(load(book), "x\r\n");
    writeZip(book, [&] {
        auto m = epub({{"ch1.xhtml", xhtml("<p>x</p>")}});
        m.back() = {"OEBPS/ch1.xhtml", "", huge};
        return m;
    }());
    expectRefused(book, QString::fromUtf8("после распаковки больше 200 МБ"));
}

}  // namespace
