// Opening a 50 MB book through the open command, shown in a window: the book on one
// single line against the same bytes in lines of about 70 bytes (the anchor). Run as
//   open_long_line_bench make DIR      writes DIR/line.txt and DIR/lines.txt
//   open_long_line_bench open FILE [N] opens FILE (N times, default once), prints the time
//                                      and the longest stall of each opening
// and time the two "open" runs against each other with farm-bench, which gives the peak
// memory too. The longest stall is the longest gap between two ticks of a 10 ms timer
// while the book is opened: how long the window could not paint.
#include "Form1.h"
#include "Memo.h"
#include "Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {
std::string makeBook(std::size_t size, bool inLines) {
    // Russian words in Windows-1251: "утро", "солнце", "над", "рекой", "медленно", "туман".
    const std::string words[] = {
        "\xF3\xF2\xF0\xEE",      "\xF1\xEE\xEB\xED\xF6\xE5",         "\xED\xE0\xE4",
        "\xF0\xE5\xEA\xEE\xE9,", "\xEC\xE5\xE4\xEB\xE5\xED\xED\xEE", "\xF2\xF3\xEC\xE0\xED."};
    std::mt19937 rng(11);
    std::string book;
    book.reserve(size + 16);
    std::size_t lineStart = 0;
    while (book.size() < size) {
        book += words[rng() % std::size(words)];
        if (inLines && book.size() - lineStart > 68) {
            book += "\r\n";
            lineStart = book.size();
        } else {
            book += ' ';
        }
    }
    return book;
}

bool write(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 ||
        (std::strcmp(argv[1], "make") != 0 && std::strcmp(argv[1], "open") != 0)) {
        std::fprintf(stderr, "usage: %s make DIR | open FILE [TIMES]\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "make") == 0) {
        const QString dir = QFile::decodeName(argv[2]);
        const std::size_t size = 50u * 1000 * 1000;
        return write(dir + "/line.txt", makeBook(size, false)) &&
                       write(dir + "/lines.txt", makeBook(size, true))
                   ? 0
                   : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = QFile::decodeName(argv[2]);
    zv::setMessageSink([](const zv::MessageRecord& m) {
        std::printf("message: %s\n", m.text.toUtf8().constData());
        return QMessageBox::Ok;
    });
    zv::TForm1 form;
    form.resize(900, 700);
    form.show();
    app.processEvents();
    form.ExecuteFileDialog = [&](QFileDialog*) { return path; };

    const int times = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
    for (int round = 1; round <= times; ++round) {
        QElapsedTimer clock, sinceTick;
        qint64 longestStall = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, sinceTick.elapsed());
            sinceTick.restart();
        });
        ticker.start(10);
        clock.start();
        sinceTick.start();
        QTimer::singleShot(0, [&] {
            form.Open_FileExecute();
            // The text painted, not only handed over.
            form.MemoMane->viewport()->repaint();
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        });
        app.exec();
        longestStall = std::max(longestStall, sinceTick.elapsed());
        std::printf("%s, round %d: opened in %.2f s, %d bytes in MemoMane, longest stall %lld ms\n",
                    argv[2], round, double(clock.nsecsElapsed()) / 1e9, form.MemoMane->Length(),
                    longestStall);
    }
    zv::setMessageSink({});
    return 0;
}
