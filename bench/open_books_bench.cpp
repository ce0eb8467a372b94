// Opening books through the open command, from the handler to the text shown in MemoMane:
// a 5 MB FB2 (UTF-8), a 5 MB zipped FB2 and a 5 MB EPUB, each paired in the same round with
// the anchor, a 5 MB ".txt" (Windows-1251), whose opening is what the program does today.
// Every file is 5 MB on the disk; the zipped ones therefore hold several times more text.
// One more EPUB, whose XHTML is 5 MB, shows the cost for as much text as the FB2.
// Prints each round and the median of the rounds (goal: under 0.5 s each).
//   open_books_bench               make the books in a scratch folder and time them
//   open_books_bench --make DIR    only make them (book.txt, book.fb2, book.fb2.zip, book.epub,
//                                  xhtml5mb.epub)
//   open_books_bench FILE          open FILE once and print the time (for farm-bench)
#include "Form1.h"
#include "FormatText.h"
#include "Memo.h"
#include "Messages.h"
#include "StatusBar.h"
#include "TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>
#include <zip.h>

namespace {
using Clock = std::chrono::steady_clock;
constexpr qint64 kSize = 5 * 1000 * 1000;

// Russian-looking paragraphs of random syllables: they compress about as ordinary prose does.
class Prose {
public:
    QString paragraph() {
        static const QString consonants = QString::fromUtf8("бвгджзклмнпрстфхцчшщ");
        static const QString vowels = QString::fromUtf8("аеиоуыэюяё");
        QString p;
        const int words = 20 + int(rng_() % 80);
        for (int w = 0; w < words; ++w) {
            if (w) p += rng_() % 9 ? QStringLiteral(" ") : QStringLiteral(", ");
            const int syllables = 1 + int(rng_() % 4);
            for (int s = 0; s < syllables; ++s) {
                p += consonants[int(rng_() % consonants.size())];
                p += vowels[int(rng_() % vowels.size())];
            }
        }
        return p + QStringLiteral(".");
    }

private:
    std::mt19937 rng_{5};
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

bool writeZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& members) {
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    if (!z) return false;
    for (const auto& [name, bytes] : members) {
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src || zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) return false;
    }
    return zip_close(z) == 0;
}

QByteArray fb2(Prose& prose, qint64 size) {
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook xmlns="
                     "\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body>\n";
    for (int chapter = 1; doc.size() < size; ++chapter) {
        doc += "<section><title><p>" + QString::fromUtf8("Глава %1").arg(chapter).toUtf8() +
               "</p></title>\n";
        for (int i = 0; i < 40 && doc.size() < size; ++i)
            doc += "<p>" + prose.paragraph().toUtf8() + (i % 7 ? "</p>\n" : "</p><empty-line/>\n");
        doc += "</section>\n";
    }
    return doc + "</body></FictionBook>\n";
}

// An EPUB whose chapters hold `textSize` bytes of XHTML in all.
std::vector<std::pair<QByteArray, QByteArray>> epubMembers(Prose& prose, qint64 textSize) {
    std::vector<std::pair<QByteArray, QByteArray>> m = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", "<?xml version=\"1.0\"?><container version=\"1.0\" "
                                   "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                                   "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                                   "media-type=\"application/oebps-package+xml\"/>"
                                   "</rootfiles></container>"}};
    QByteArray manifest, spine;
    qint64 total = 0;
    for (int chapter = 1; total < textSize; ++chapter) {
        QByteArray doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?><html "
                         "xmlns=\"http://www.w3.org/1999/xhtml\">"
                         "<head><title>x</title></head><body><h2>" +
                         QString::fromUtf8("Глава %1").arg(chapter).toUtf8() + "</h2>\n";
        while (doc.size() < 100000)
            doc += "<p class=\"text\">" + prose.paragraph().toUtf8() + "</p>\n";
        doc += "</body></html>";
        total += doc.size();
        const QByteArray id = "c" + QByteArray::number(chapter);
        manifest += "<item id=\"" + id + "\" href=\"" + id +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        m.emplace_back("OEBPS/" + id + ".xhtml", doc);
    }
    m.emplace_back("OEBPS/content.opf",
                   "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                   "version=\"2.0\"><metadata/><manifest>" +
                       manifest + "</manifest><spine>" + spine + "</spine></package>");
    return m;
}

void makeBooks(const QString& dir) {
    Prose prose;
    {  // The anchor: plain Windows-1251 text, LF line ends.
        QByteArray txt;
        while (txt.size() < kSize) {
            const QString p = prose.paragraph();
            QByteArray line(p.size(), '\0');
            for (qsizetype i = 0; i < p.size(); ++i) {
                const char16_t c = p[i].unicode();
                line[i] = c >= 0x0430 && c <= 0x044F ? char(0xE0 + (c - 0x0430))
                          : c == 0x0451              ? char(0xB8)
                                                     : char(c);
            }
            txt += "    " + line + "\n";
        }
        writeFile(dir + "/book.txt", txt);
    }
    writeFile(dir + "/book.fb2", fb2(prose, kSize));
    // Zipped books: grow the text until the file itself is 5 MB.
    for (double scale = 3;;) {
        if (!writeZip(dir + "/book.fb2.zip", {{"book.fb2", fb2(prose, qint64(kSize * scale))}}))
            std::exit(1);
        const double got = double(QFileInfo(dir + "/book.fb2.zip").size());
        if (got >= 0.97 * kSize) break;
        scale *= kSize / got * 1.01;
    }
    // For comparison: an EPUB whose XHTML, not its file, is 5 MB.
    if (!writeZip(dir + "/xhtml5mb.epub", epubMembers(prose, kSize))) std::exit(1);
    for (double scale = 3;;) {
        const auto members = epubMembers(prose, qint64(kSize * scale));
        if (!writeZip(dir + "/book.epub", members)) std::exit(1);
        const double got = double(QFileInfo(dir + "/book.epub").size());
        if (got >= 0.97 * kSize) break;
        scale *= kSize / got * 1.01;
    }
}

double openOnce(zv::TForm1& form, QApplication& app, const QString& path) {
    form.ExecuteFileDialog = [&](QFileDialog*) { return path; };
    const auto t0 = Clock::now();
    form.Open_FileExecute();
    app.processEvents();  // the text painted, not only handed over
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct NoOverlay final : zv::ProgressOverlay {
    void setCaption(const QString&) override {}
    void setVisible(bool) override {}
    void setProgress(int) override {}
    void processPendingMessages() override {}
};

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "--make") {
        makeBooks(args[2]);
        return 0;
    }
    zv::setMessageSink([](const zv::MessageRecord& m) {
        std::printf("message: %s\n", m.text.toUtf8().constData());
        return QMessageBox::Ok;
    });
    zv::TForm1 form;
    form.show();
    if (args.size() == 2) {
        const double t = openOnce(form, app, QFileInfo(args[1]).absoluteFilePath());
        std::printf("open %s: %.3f s; %d bytes in MemoMane\n", qPrintable(args[1]), t,
                    form.MemoMane->Length());
        return 0;
    }

    QTemporaryDir dir;
    makeBooks(dir.path());
    const QStringList kinds = {"book.txt", "book.fb2", "book.fb2.zip", "book.epub",
                               "xhtml5mb.epub"};
    std::vector<std::vector<double>> times(size_t(kinds.size()));
    std::vector<int> lengths(size_t(kinds.size()));
    constexpr int kRounds = 7;
    for (int round = 1; round <= kRounds; ++round) {
        std::printf("round %d:", round);
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            const double t = openOnce(form, app, dir.filePath(kinds[k]));
            times[size_t(k)].push_back(t);
            lengths[size_t(k)] = form.MemoMane->Length();
            std::printf("  %s %.3f s", qPrintable(kinds[k]), t);
        }
        std::printf("\n");
    }
    std::printf("median of %d rounds (goal < 0.5 s each):\n", kRounds);
    for (qsizetype k = 0; k < kinds.size(); ++k)
        std::printf("  %-13s %.3f s  (file %.2f MB, %d characters shown)%s\n", qPrintable(kinds[k]),
                    median(times[size_t(k)]),
                    double(QFileInfo(dir.filePath(kinds[k])).size()) / 1e6, lengths[size_t(k)],
                    k == 0 ? "  <- anchor" : "");
    std::printf("of which, once each:\n");
    for (const QString& kind : kinds) {
        auto t0 = Clock::now();
        const std::string loaded = zv::LoadTextFile(dir.filePath(kind), {});
        const double load = since(t0);
        NoOverlay overlay;
        t0 = Clock::now();
        const std::string formatted = zv::FormatText(overlay, loaded);
        std::printf("  %-13s load %.3f s, format %.3f s\n", qPrintable(kind), load, since(t0));
    }
    zv::setMessageSink({});
    return 0;
}
