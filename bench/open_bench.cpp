// Opening a 5 MB ".txt" book through the open command, from the handler to the text
// shown in MemoMane, the dialog answered at once. Prints the time of each stage too.
#include "Form1.h"
#include "FormatText.h"
#include "Memo.h"
#include "Messages.h"
#include "TextFile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>

namespace {
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The fixed seed gives the same book on every run, so timings compare. The escapes are
// Windows-1251 bytes, one per character, so the size counts characters as well as bytes.
std::string makeBook(std::size_t size) {
    std::mt19937 rng(5);
    const std::string words[] = {"\xEC\xEE\xF0\xEE\xE7", "\xF1\xEE\xEB\xED\xF6\xE5",
                                 "\xE4\xE5\xED\xFC",     "\x97",
                                 "\xAB\xC5\xF9\xE5\xBB", "\xF7\xF3\xE4\xE5\xF1\xED\xFB\xE9,"};
    std::string book;
    // The size is tested only between paragraphs of 20 to 99 words, so the book runs past the size
    // by at most part of one paragraph.
    while (book.size() < size) {
        book += "    ";
        const int n = 20 + static_cast<int>(rng() % 80);
        for (int i = 0; i < n; ++i) book += words[rng() % std::size(words)] + ' ';
        book += rng() % 3 ? "\n" : "\n\n";  // LF line ends, as from another system
    }
    return book;
}

// FormatText takes an overlay to report to; these empty overrides keep painting and event handling
// out of the format time.
struct NoOverlay final : zv::ProgressOverlay {
    void setCaption(const QString&) override {}
    void setVisible(bool) override {}
    void setProgress(int) override {}
    void processPendingMessages() override {}
};
}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor picks the platform plugin. A value already
    // set wins, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("book.txt");
    {
        const std::string book = makeBook(5 * 1000 * 1000);
        // The inner scope ends before the first load: QFile's destructor flushes and closes the
        // book, and the string is freed.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(book.data(), static_cast<qint64>(book.size()));
    }
    zv::setMessageSink([](const zv::MessageRecord& m) {
        std::printf("message: %s\n", m.text.toUtf8().constData());
        return QMessageBox::Ok;
    });

    // The stages alone.
    auto t0 = Clock::now();
    const std::string loaded = zv::LoadTextFile(path, {});
    const double load = since(t0);
    NoOverlay overlay;
    t0 = Clock::now();
    const std::string formatted = zv::FormatText(overlay, loaded);
    const double format = since(t0);

    zv::TForm1 form;
    form.show();
    // The lambda holds path by reference; path is declared before form and so outlives it.
    form.ExecuteFileDialog = [&](QFileDialog*) { return path; };
    for (int round = 1; round <= 3; ++round) {
        t0 = Clock::now();
        form.Open_FileExecute();
        app.processEvents();  // the text painted, not only handed over
        const double open = since(t0);
        std::printf("open 5 MB .txt, round %d: %.3f s (goal < 0.5 s); %d bytes in MemoMane\n",
                    round, open, form.MemoMane->Length());
    }
    // These two figures come from the single run before the window existed, not from the rounds
    // above.
    std::printf("  of which: load %.3f s, format %.3f s\n", load, format);
    zv::setMessageSink({});
    return 0;
}
