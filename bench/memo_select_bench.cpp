// Cost of the text control's per-chunk and per-word work near the end of a big book:
// select a range and scroll to it, map offsets, type a character; and the cost of
// setting the whole text. None of the per-chunk figures may grow with the text.
#include "Cp1251.h"
#include "Memo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <cstdio>
#include <random>
#include <string>

using namespace zv;

namespace {

// A Russian book: paragraphs of `shortest` to `shortest` + `spread` bytes, CR LF after each.
std::string book(std::size_t bytes, std::size_t shortest = 50, std::size_t spread = 650) {
    const std::string words[] = {cp1251("солнце"),   cp1251("над"),          cp1251("рекой"),
                                 cp1251("медленно"), cp1251("поднималось,"), cp1251("и"),
                                 cp1251("туман"),    cp1251("таял."),        cp1251("Ёжик"),
                                 cp1251("—"),        cp1251("«сказал"),      cp1251("он»")};
    std::mt19937 rng(7);
    std::string text;
    text.reserve(bytes + 800);
    while (text.size() < bytes) {
        const std::size_t paragraph = shortest + rng() % spread;
        const std::size_t start = text.size();
        while (text.size() - start < paragraph) {
            text += words[rng() % 12];
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

struct Figures {
    double setTextMs, setLinesMs, selectUs, mapNs, typeUs;
    int paragraphs;
};

Figures measure(std::size_t size) {
    const std::string text = book(size);
    TMemo memo;
    memo.resize(800, 600);
    memo.show();
    QApplication::processEvents();
    Figures f{};

    QElapsedTimer t;
    t.start();
    memo.setText(text);
    f.setTextMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    QApplication::processEvents();
    f.paragraphs = memo.document()->blockCount();

    // Select ranges spread over the last 20 KB, as a run does chunk after chunk.
    const int n = 2000;
    const int base = memo.Length() - 20000;
    t.restart();
    for (int i = 0; i < n; ++i) memo.Select(base + (i * 9973) % 19000, 300);
    f.selectUs = static_cast<double>(t.nsecsElapsed()) / 1e3 / n;

    // Offsets back from the widget near the end (SelStart and SelLength map both ends).
    long long sum = 0;
    const int m = 200000;
    t.restart();
    for (int i = 0; i < m; ++i) {
        if (i % 1000 == 0) memo.Select(base + (i / 1000) * 97, 50);
        sum += memo.SelStart() + memo.SelLength();
    }
    f.mapNs = static_cast<double>(t.nsecsElapsed()) / m / 2;
    if (sum == 42) std::puts("");

    // Typing near the end goes through the incremental update of the bytes.
    memo.Select(memo.Length() - 100, 0);
    const int k = 500;
    t.restart();
    for (int i = 0; i < k; ++i) memo.textCursor().insertText(QStringLiteral("ж"));
    f.typeUs = static_cast<double>(t.nsecsElapsed()) / 1e3 / k;
    if (memo.Length() != static_cast<int>(text.size()) + k) std::puts("length out of step!");

    // The same size hard-wrapped into lines of about 70 bytes: ten times the paragraphs.
    const std::string lines = book(size, 60, 20);
    t.restart();
    memo.setText(lines);
    f.setLinesMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    measure(512 * 1024);  // warm-up: first use of fonts, layout and allocator
    const Figures small = measure(512 * 1024);
    const Figures big = measure(5 * 1024 * 1024);
    std::printf("%-44s %12s %12s\n", "", "0.5 MB", "5 MB");
    std::printf("%-44s %12d %12d\n", "paragraphs", small.paragraphs, big.paragraphs);
    std::printf("%-44s %12.1f %12.1f\n", "setText, whole text (ms)", small.setTextMs,
                big.setTextMs);
    std::printf("%-44s %12.1f %12.1f\n", "setText, lines of 60-80 bytes (ms)", small.setLinesMs,
                big.setLinesMs);
    std::printf("%-44s %12.2f %12.2f\n", "Select near the end, with scrolling (us)", small.selectUs,
                big.selectUs);
    std::printf("%-44s %12.1f %12.1f\n", "offset mapping near the end (ns)", small.mapNs,
                big.mapNs);
    std::printf("%-44s %12.2f %12.2f\n", "typing one character near the end (us)", small.typeUs,
                big.typeUs);
    return 0;
}
