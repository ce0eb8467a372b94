/*
 * Builds the synthetic Russian texts the benchmarks feed to the speech engines and to the
 * recorder. Each generator converts its UTF-8 fragments to Windows-1251 once, then appends ready
 * byte strings until the requested size is reached. Size is tested only between paragraphs, so a
 * text ends with a whole paragraph and usually runs a little past the request; zero bytes gives an
 * empty string. No state is shared between calls, and equal arguments give equal text, which keeps
 * runs comparable.
 */
#pragma once
// A generated Russian book in Windows-1251: paragraphs of random words, each ended by
// CR LF, the same for the same seed.
#include "Cp1251.h"

#include <random>
#include <string>
#include <vector>

namespace zv::bench {

// maxWords must not be below minWords: one less would make the divisor of the remainder zero.
inline std::string makeBook(size_t bytes, unsigned seed, int minWords, int maxWords) {
    const char* words[] = {"книга",  "читать", "голос",    "слово", "тихо",    "вечером",
                           "дорога", "лес",    "«Привет»", "—",     "сказал",  "он",
                           "и",      "ушёл",   "домой.",   "Она",   "молчала,"};
    std::vector<std::string> cp;
    for (const char* w : words) cp.push_back(cp1251(w));
    // The standard fixes mt19937's sequence for a given seed, and plain remainders are taken from
    // it because the library distributions may differ between implementations.
    std::mt19937 rng(seed);
    std::string text;
    // The extra 1024 bytes leave room for the last paragraph's overrun, so ordinary paragraph
    // lengths cause no reallocation.
    text.reserve(bytes + 1024);
    while (text.size() < bytes) {
        // Both ends are included: for 10 and 60 the remainder is by 51, giving 10 to 60 words.
        const int n = minWords + int(rng() % unsigned(maxWords - minWords + 1));
        for (int i = 0; i < n; ++i) {
            if (i) text += ' ';
            text += cp[rng() % cp.size()];
        }
        text += "\r\n";
    }
    return text;
}

// Prose: sentences of a novel in random order, a few a paragraph, the same every time (the
// recording benchmarks' book, so that their figures compare).
inline std::string makeProse(size_t bytes) {
    const char* sentences[] = {
        "Утро выдалось тихое и ясное, и над рекой ещё стоял лёгкий туман.",
        "Он долго смотрел в окно, не решаясь начать разговор.",
        "«Ты опять опоздал», — сказала она и улыбнулась.",
        "Дорога шла через лес, мимо старой мельницы и заброшенного сада.",
        "В деревне говорили, что зима в этом году придёт рано.",
        "Книга лежала на столе, раскрытая на середине, будто её только что оставили.",
        "Никто не знал, откуда взялся этот человек и зачем он приехал.",
        "Вечером все собрались у печки, и дед начал свой рассказ.",
        "Поезд отходил в семь часов двадцать минут, и времени оставалось мало.",
        "Она писала письма каждую неделю, но ответа так и не дождалась.",
        "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.",
        "Съешь же ещё этих мягких французских булок, да выпей чаю.",
        "На площади было шумно: торговцы кричали, дети бегали между рядами.",
        "Весной река разливалась так широко, что противоположного берега не было видно.",
        "Он вспомнил мать, её руки и тихий голос, которым она пела по вечерам.",
        "Письмо пришло в среду, и с этого дня всё пошло иначе.",
    };
    std::vector<std::string> cp;
    for (const char* s : sentences) cp.push_back(cp1251(s));
    // The fixed seed makes the text depend on the size alone; changing it, or the sentences,
    // breaks comparison with earlier figures.
    std::mt19937 rng(11);
    std::string text;
    text.reserve(bytes + 1024);
    while (text.size() < bytes) {
        // Two to seven sentences.
        const int n = 2 + int(rng() % 6);
        for (int i = 0; i < n; ++i) {
            if (i) text += ' ';
            text += cp[rng() % cp.size()];
        }
        text += "\r\n";
    }
    return text;
}

// A dialogue-rich book: narration and lines of speech with the author's remarks between
// dashes, quoted speech and short exchanges, the same every time.
inline std::string makeDialogue(size_t bytes) {
    const char* paragraphs[] = {
        "Вечером в дверь постучали, и Маша пошла открывать.",
        "— Кто там? — спросила она. — Уже поздно.",
        "— Это я, Иван, — ответил голос за дверью. — Открой, пожалуйста.",
        "— Не открою, пока не скажешь, зачем пришёл.",
        "Иван помолчал, потом тихо сказал: «Я принёс письмо от отца».",
        "— От отца? — Маша распахнула дверь. — Давай скорее!",
        "Он вошёл, снял шапку и долго стоял у порога, не решаясь сесть.",
        "«Садись», — сказала она и поставила на стол самовар.",
        "— Отец пишет, что весной вернётся, — начал Иван, разворачивая лист. — Просит не ждать раньше.",
        "— Весной… — она вздохнула. — Это ещё так долго.",
        "За окном шёл снег, и в печке тихо потрескивали дрова.",
        "— А ты останешься? — спросила Маша. — Хотя бы до утра.",
        "— Останусь, — кивнул он. — Дорога всё равно замело.",
        "Они пили чай и говорили о деревне, о соседях и о том, что будет летом.",
    };
    std::vector<std::string> cp;
    for (const char* p : paragraphs) cp.push_back(cp1251(p));
    std::string text;
    text.reserve(bytes + 1024);
    // No random numbers here: the paragraphs repeat in their listed order, so replies still follow
    // their questions. With 14 paragraphs, i = 14 starts again at the first.
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += cp[i % cp.size()];
        text += "\r\n";
    }
    return text;
}

}  // namespace zv::bench
