// Reading FB2 books whose structure is extreme, each paired in the same round with its
// anchor, an ordinary book of as much text:
//   deep: 200,000 sections each inside the one before, every one titled, against the same
//         sections side by side (goal: within 2x of the flat book);
//   cover: a 100 MB base64 cover, which is over the limit and dropped, against the book
//         without it; measured as the reading process's peak resident memory (goal: the
//         cover adds no more than the document's own bytes).
// Prints each round and the median of the rounds.
//   fb2_structure_bench                 both, 5 rounds
//   fb2_structure_bench --peak FILE     read FILE once and print the peak memory in MB
#include "BookFormats.h"
#include "BookInfo.h"
#include "Measures.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

QByteArray book(const QByteArray& body, const QByteArray& binaries) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
           "<book-title>B</book-title><coverpage><image l:href=\"#c\"/></coverpage>"
           "</title-info></description><body>" +
           body + "</body>" + binaries + "</FictionBook>";
}

QByteArray sections(int n, bool nested) {
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        out += "<section><title><p>T" + QByteArray::number(i) + "</p></title><p>text</p>";
        if (!nested) out += "</section>";
    }
    if (nested)
        for (int i = 0; i < n; ++i) out += "</section>";
    return out;
}

double secondsToRead(const QByteArray& doc) {
    zv::BookInfo info;
    const auto t0 = Clock::now();
    const std::string text = zv::fb2Text(doc, QStringLiteral("bench"), nullptr, &info, nullptr);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (text.empty() || info.chapters.empty()) std::fprintf(stderr, "nothing read\n");
    return s;
}

double peakMb(const QString& program, const QString& file) {
    QProcess p;
    p.start(program, {QStringLiteral("--peak"), file});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed().toDouble();
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::ReadOnly)) return 1;
        secondsToRead(f.readAll());
        std::printf("%.0f\n", zv::bench::peakResidentMb());
        return 0;
    }
    constexpr int kRounds = 5;
    const QByteArray deep = book(sections(200000, true), {});
    const QByteArray flat = book(sections(200000, false), {});
    std::vector<double> ratios;
    for (int r = 0; r < kRounds; ++r) {
        const double d = secondsToRead(deep), f = secondsToRead(flat);
        ratios.push_back(d / f);
        std::printf("deep round %d: nested %.2f s, flat %.2f s, ratio %.2f\n", r + 1, d, f, d / f);
    }
    std::printf("deep: median ratio %.2f (goal: under 2)\n", zv::bench::median(ratios));

    QTemporaryDir dir;
    const QByteArray base64 = QByteArray(75 * 1024 * 1024, '\x5a').toBase64();
    const QByteArray text = sections(1000, false);
    const QString withCover = dir.filePath(QStringLiteral("cover.fb2"));
    const QString without = dir.filePath(QStringLiteral("plain.fb2"));
    for (const auto& [path, doc] :
         {std::pair{withCover, book(text, "<binary id=\"c\" content-type=\"image/jpeg\">" + base64 +
                                              "</binary>")},
          std::pair{without, book(text, {})}}) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(doc);
    }
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> covers, plains;
    for (int r = 0; r < kRounds; ++r) {
        covers.push_back(peakMb(self, withCover));
        plains.push_back(peakMb(self, without));
        std::printf("cover round %d: %.0f MB with the cover, %.0f MB without\n", r + 1,
                    covers.back(), plains.back());
    }
    std::printf("cover: median peak %.0f MB against %.0f MB (the file is %.0f MB)\n",
                zv::bench::median(covers), zv::bench::median(plains),
                double(base64.size()) / (1024 * 1024));
    return 0;
}
