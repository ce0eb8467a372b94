// FormatText throughput on generated Windows-1251 books of 1 MB and 10 MB: typographic
// dashes and quotes, no-break spaces, untidy blanks and blank lines. Prints MB/s.
#include "FormatText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {
// Takes the progress reports without drawing anything, so that no window work enters the timing.
struct SilentOverlay final : zv::ProgressOverlay {
    long long updates = 0;
    void setCaption(const QString&) override {}
    void setVisible(bool) override {}
    void setProgress(int) override { ++updates; }
    void processPendingMessages() override {}
};

// The fixed seed gives the same book on each run. The words are already bytes in the target
// encoding, so nothing is converted.
std::string makeBook(std::size_t size) {
    std::mt19937 rng(1251);
    const std::string words[] = {"\xEC\xEE\xF0\xEE\xE7",
                                 "\xF1\xEE\xEB\xED\xF6\xE5",
                                 "\xE4\xE5\xED\xFC",
                                 "\xF7\xF3\xE4\xE5\xF1\xED\xFB\xE9",
                                 "\x97",
                                 "\xAB\xC5\xF9\xE5\xBB",
                                 "\x84\xE4\xE0\x93",
                                 "\xEA\xED\xE8\xAD\xE3\xE0",
                                 "\x96",
                                 "\xA0\xA0",
                                 "\xF2\xFB\x85",
                                 "\x91\xE0\x92"};
    std::string book;
    book.reserve(size + 256);
    while (book.size() < size) {
        const int kind = static_cast<int>(rng() % 10);
        if (kind == 0) {
            book += "\r\n";
            continue;
        }  // blank line
        if (kind == 1) {
            book += "  \t \r\n";
            continue;
        }                                       // line of blanks
        // Kinds 2 and 3 only add an indent and go on to the words, while 0 and 1 have already
        // finished their line.
        if (kind == 2) book += "\xA0\xA0\xA0";  // indented by no-break spaces
        if (kind == 3) book += "   ";
        const int n = 5 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            book += words[rng() % std::size(words)];
            // The blank follows the last word too, so a line of words ends in one or two spaces
            // before its CR LF.
            book += (rng() % 8 == 0) ? "  " : " ";
        }
        book += "\r\n";
    }
    return book;
}

// Returns the rate of the fastest round, which other load on the machine disturbs least, in
// millions of input bytes a second. The book must not be empty, since its size is a divisor.
double mbPerSecond(const std::string& book) {
    double best = 0;
    std::size_t outSize = 0;
    // Enough rounds for about 100 MB in all, so that both sizes are timed alike.
    const int rounds = std::max<int>(5, static_cast<int>(100e6 / book.size()));
    for (int round = 0; round < rounds; ++round) {
        SilentOverlay overlay;
        const auto t0 = std::chrono::steady_clock::now();
        const std::string out = zv::FormatText(overlay, book);
        // The result is released after the second clock reading, so the time covers building it
        // but not freeing it.
        const auto t1 = std::chrono::steady_clock::now();
        outSize = out.size();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        best = std::max(best, book.size() / 1e6 / s);
    }
    std::printf("  (result %zu bytes)\n", outSize);
    return best;
}
}  // namespace

int main() {
    for (std::size_t mb : {1, 10}) {
        // Megabytes are decimal here, to match the 1e6 in the rate.
        const std::string book = makeBook(mb * 1000 * 1000);
        const double rate = mbPerSecond(book);
        std::printf("FormatText %2zu MB: %.0f MB/s (goal >= 200)\n", mb, rate);
    }
    return 0;
}
