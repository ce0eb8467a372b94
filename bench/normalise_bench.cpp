// The Russian normaliser: its throughput over a 5 MB book with numbers, dates,
// abbreviations and phrases that ask for the noun lexicon mixed in (the lexicon loaded
// before the clock starts), beside a plain scan of the same bytes for line ends (the anchor);
// and its share of a chunk's time in a recording: a paragraph of the book normalised as
// an engine receives it, against espeak-ng synthesising that paragraph, in the same run.
// Each row gives the median of 5 rounds, its goal and its verdict.
#include "GeneratedBook.h"

#include "Cp1251.h"
#include "EspeakEngine.h"
#include "Normalise.h"
#include "SpokenInput.h"
#include "Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The generated book's words with a number, a date or an abbreviation in every few.
std::string bookWithNumbers(std::size_t bytes) {
    const std::string words = zv::bench::makeBook(bytes, 1812, 20, 80);
    const char* inserts[] = {
        "в 1812 году",      "1 января 2020 года", "т. е.",       "и т. д.",  "5 км",
        "100 руб. 50 коп.", "в XIX веке",         "в 10:30",     "на 5%",    "ФСБ",
        "21 000 человек",   "с 5 до 10 лет",      "в 1941–1945 гг.", "3,5",  "№ 7",
        "2-го",             "Глава IV",           "$5",          "к 9 мая",  "А. С. Пушкин",
        "между 5 и 6 часами", "не хватило 200 рублей", "с 1918 по 1920 год", "уехал 3 июня",
        "для 21 пассажира", "3 суток",            "у 2 или 3 соседей", "на 21 полке",
        "+7 (812) 123-45-67", "20 €",             "90 км/ч",     "03.11.1999", "Екатерина II",
        "ЦРУ",              "-12 °C",             "2/3",         "версия 2.5", "§ 4",
        "на ул. Садовой",   "проф. Иванов",       "см. рис. 3",  "ок. 300 лет", "в т. ч."};
    std::vector<std::string> cp;
    for (const char* s : inserts) cp.push_back(zv::cp1251(s));
    std::mt19937 rng(1945);
    std::string out;
    out.reserve(bytes + bytes / 4);
    std::size_t wordsSince = 0;
    for (std::size_t i = 0; i < words.size() && out.size() < bytes; ++i) {
        out.push_back(words[i]);
        if (words[i] == ' ' && ++wordsSince >= 4 + rng() % 8) {
            out += cp[rng() % cp.size()];
            out.push_back(' ');
            wordsSince = 0;
        }
    }
    return out;
}

struct NullSink final : zv::SynthesisSink {
    std::size_t samples = 0;
    bool audio(const std::int16_t*, std::size_t count) override {
        samples += count;
        return true;
    }
    void mark(const zv::WordMark&) override {}
    bool cancelled() const override { return false; }
    bool changedParams(zv::EngineParams&) override { return false; }
};

void row(const char* name, double value, const char* unit, const char* goal, const char* verdict) {
    std::printf("%-44s %10.2f %-6s %10s  %s\n", name, value, unit, goal, verdict);
}

}  // namespace

int main() {
    constexpr int kRounds = 5;
    const std::string book = bookWithNumbers(5'000'000);
    const double mb = double(book.size()) / 1e6;

    zv::normaliseRussian(zv::cp1251("для 21 пассажира"));  // the lexicon read at start
    std::vector<double> normaliseRate, scanRate;
    std::size_t spokenBytes = 0, lines = 0;
    for (int r = 0; r < kRounds; ++r) {
        auto t0 = Clock::now();
        const zv::SpokenText spoken = zv::normaliseRussian(book);
        auto t1 = Clock::now();
        spokenBytes = spoken.text().size();
        normaliseRate.push_back(mb / std::chrono::duration<double>(t1 - t0).count());
        t0 = Clock::now();
        std::size_t n = 0;
        for (const char* p = book.data(), *end = p + book.size();
             (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))); ++p)
            ++n;
        t1 = Clock::now();
        lines = n;
        scanRate.push_back(mb / std::chrono::duration<double>(t1 - t0).count());
    }

    // A typical chunk: paragraphs of the book up to some 2,000 characters, as a recording's
    // piece holds.
    std::size_t from = book.find('\n', book.size() / 3) + 1;
    std::size_t to = from;
    while (to - from < 2000) to = book.find('\n', to) + 1;
    const std::string chunk = book.substr(from, to - from);
    std::u32string chars;
    for (const char c : chunk) chars.push_back(zv::cp1251ToUnicode(static_cast<unsigned char>(c)));
    std::string utf8;
    for (const char32_t c : chars) zv::appendUtf8(utf8, c);

    zv::EspeakEngine engine;
    engine.connect();
    engine.setVoice(0);  // a Russian voice comes first
    std::vector<double> normaliseMs, synthMs, share;
    std::size_t samples = 0;
    for (int r = 0; r < kRounds; ++r) {
        // The normaliser as the engine runs it: the text in, the UTF-8 it speaks out.
        constexpr int kRepeat = 20;
        auto t0 = Clock::now();
        std::size_t said = 0;
        for (int k = 0; k < kRepeat; ++k) said += zv::SpokenInput(chars, nullptr).utf8().size();
        auto t1 = Clock::now();
        const double n = std::chrono::duration<double, std::milli>(t1 - t0).count() / kRepeat;
        if (said == 0) return 1;
        zv::setNormalisedSpeech(false);
        NullSink sink;
        t0 = Clock::now();
        engine.synthesize(utf8, sink);
        t1 = Clock::now();
        zv::setNormalisedSpeech(true);
        samples = sink.samples;
        const double s = std::chrono::duration<double, std::milli>(t1 - t0).count();
        normaliseMs.push_back(n);
        synthMs.push_back(s);
        share.push_back(100 * n / s);
    }

    std::printf("book %.1f MB, %zu lines, spoken %zu bytes; chunk %zu characters, %zu samples; "
                "median of %d rounds\n\n",
                mb, lines, spokenBytes, chunk.size(), samples, kRounds);
    std::printf("%-44s %10s %-6s %10s  %s\n", "row", "median", "unit", "goal", "verdict");
    row("scan for line ends, memchr (anchor)", median(scanRate), "MB/s", "-", "anchor");
    const double rate = median(normaliseRate);
    row("normaliseRussian over the book", rate, "MB/s", ">= 20", rate >= 20 ? "met" : "MISSED");
    row("espeak-ng synthesising the chunk (anchor)", median(synthMs), "ms", "-", "anchor");
    row("normalising the chunk", median(normaliseMs), "ms", "-", "-");
    const double part = median(share);
    row("normalising's share of the chunk's time", part, "%", "<= 5", part <= 5 ? "met" : "MISSED");
    return 0;
}
