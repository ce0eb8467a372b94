// Who speaks each part of a paragraph: the author, a character's speech, or the author's
// remark inside it, as Russian books mark dialogue with dashes and quotes.
#include "Cp1251.h"
#include "DialogueRoles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zv;

namespace {

// The text with each speech segment in {} and each remark in [], the author's bare; the
// blanks that end a segment stay outside its brackets.
std::string marked(const std::string& utf8) {
    // Segment offsets count bytes of this converted text, where a Cyrillic letter or a dash is one
    // byte, so the slicing below must use it and never the UTF-8 argument, which serves only for
    // failure messages.
    const std::string text = cp1251(utf8.c_str());
    const std::vector<DialogueSegment> segments = dialogueSegments(text);
    std::string out;
    // End of the segment before. Each segment has to start exactly here and be longer than zero,
    // so the list runs from the first byte with no gap, overlap or empty piece. Empty text must
    // therefore give no segments at all.
    int covered = 0;
    for (const DialogueSegment& s : segments) {
        // These are EXPECT, not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The loop goes on after a failure and still builds the string.
        EXPECT_EQ(s.start, covered) << utf8;
        EXPECT_GT(s.length, 0) << utf8;
        covered = s.start + s.length;
        // A length that runs past the end is clipped by substr and would not show in the
        // rendering. It shows in the running end, which the next start or the final check
        // compares.
        std::string part = text.substr(size_t(s.start), size_t(s.length));
        // \xA0 is the no-break space of Windows-1251.
        const char* blanks = " \t\r\n\xA0";
        // A part of nothing but blanks gives npos here, and min turns that into the part's size,
        // so the whole part is written as leading blanks.
        const std::size_t first = std::min(part.find_first_not_of(blanks), part.size());
        const std::size_t last = part.find_last_not_of(blanks);
        out += part.substr(0, first);
        // For an all-blank part the tail must be empty, since the blanks are already out. Without
        // the test, last + 1 would wrap to 0 and write them a second time.
        const std::string tail = last == std::string::npos ? "" : part.substr(last + 1);
        part = last == std::string::npos ? "" : part.substr(first, last + 1 - first);
        // An all-blank part reaches this point empty. As the author's it adds nothing, but as
        // speech or a remark it would leave "{}" or "[]" in the result and fail the comparison.
        switch (s.role) {
        // With no brackets, two author segments in a row look the same as one. Two speech segments
        // in a row would show as two pairs of braces, so the row "— Да.\n— Нет." also requires
        // that speech running over a line break comes back as one segment.
        case DialogueRole::Author: out += part; break;
        case DialogueRole::Speech: out += "{" + part + "}"; break;
        case DialogueRole::Remark: out += "[" + part + "]"; break;
        }
        out += tail;
    }
    // Text after the last segment would be missing from the result, and this says so directly.
    EXPECT_EQ(covered, int(text.size())) << utf8;
    return fromCp1251(out).toStdString();
}

TEST(DialogueRoles, RussianLines) {
    struct Case {
        const char* text;
        const char* segments;
    };
    // Many rows differ in one sign that decides the role. "— Да, конечно." is speech, but "—
    // Груши," with a comma at its end stays the author's. In "— Приходи, — сказал он" the comma
    // and dash open a remark, while in "— Страницы 5, — 7 и 9" the number after the dash keeps it
    // speech. Change a rule with both rows of such a pair in view.
    const Case cases[] = {
        // Plain narration.
        {"Был тихий вечер.", "Был тихий вечер."},
        {"Москва — столица России.", "Москва — столица России."},
        {"Он шёл по улице, — и вдруг остановился.", "Он шёл по улице, — и вдруг остановился."},
        {"Дождь — не помеха, решил он.", "Дождь — не помеха, решил он."},
        {"В 1941 — 1945 годах город держался.", "В 1941 — 1945 годах город держался."},
        {"Приём с 9–18 часов, обед с 13 - 14.", "Приём с 9–18 часов, обед с 13 - 14."},
        {"Кто-то постучал в дверь.", "Кто-то постучал в дверь."},
        {"", ""},
        {"   ", "   "},
        // A line of speech.
        {"— Ты придёшь?", "{— Ты придёшь?}"},
        {"— Я буду ждать.", "{— Я буду ждать.}"},
        {"– Да, конечно.", "{– Да, конечно.}"},
        {"- Нет, не сегодня.", "{- Нет, не сегодня.}"},
        {"  — Здравствуйте!", "  {— Здравствуйте!}"},
        {"— …Не знаю.", "{— …Не знаю.}"},
        {"— «Правда» пишет иное.", "{— «Правда» пишет иное.}"},
        {"— Москва — столица, а Тверь — нет.", "{— Москва — столица, а Тверь — нет.}"},
        {"— В 1941 — 1945 годах мы жили здесь.", "{— В 1941 — 1945 годах мы жили здесь.}"},
        {"— Кто-то стучит.", "{— Кто-то стучит.}"},
        // Speech and the author's remark between dashes.
        {"— Ты придёшь? — спросила она. — Я буду ждать.",
         "{— Ты придёшь?} [— спросила она.] {— Я буду ждать.}"},
        {"— Ты придёшь? — спросила она.", "{— Ты придёшь?} [— спросила она.]"},
        {"— Приходи, — сказал он, — я жду.", "{— Приходи,} [— сказал он,] {— я жду.}"},
        {"— Стой! — крикнул сторож. — Куда?", "{— Стой!} [— крикнул сторож.] {— Куда?}"},
        {"— Я… — она замолчала.", "{— Я…} [— она замолчала.]"},
        {"— Не знаю... — протянул Иван.", "{— Не знаю...} [— протянул Иван.]"},
        {"— Ну, — сказал он и добавил: — Пойдём.", "{— Ну,} [— сказал он и добавил:] {— Пойдём.}"},
        {"- Ты где? - спросил отец.", "{- Ты где?} [- спросил отец.]"},
        {"– Иду, – ответил сын, – иду.", "{– Иду,} [– ответил сын,] {– иду.}"},
        {"— Нет, — Маша покачала головой.", "{— Нет,} [— Маша покачала головой.]"},
        {"— Нет, — Маша покачала головой, — не пойду.",
         "{— Нет,} [— Маша покачала головой,] {— не пойду.}"},
        {"— Ты придёшь? — Она улыбнулась.", "{— Ты придёшь?} [— Она улыбнулась.]"},
        {"— Я пришёл. — Он помолчал. — А ты?", "{— Я пришёл.} [— Он помолчал.] {— А ты?}"},
        {"— Вот, — он показал на карту, — Москва — столица.",
         "{— Вот,} [— он показал на карту,] {— Москва — столица.}"},
        {"— Да, — сказал он 5 — 7 раз подряд.", "{— Да,} [— сказал он 5 — 7 раз подряд.]"},
        {"— Мы жили там, — вспоминал дед, — с 1941 — 1945 годы.",
         "{— Мы жили там,} [— вспоминал дед,] {— с 1941 — 1945 годы.}"},
        {"— Страницы 5, — 7 и 9 вырваны.", "{— Страницы 5, — 7 и 9 вырваны.}"},
        {"— Всё! — Хватит, — сказала мать.", "{— Всё! — Хватит,} [— сказала мать.]"},
        {"— Он сказал: «Нет», — ответила она.", "{— Он сказал: «Нет»,} [— ответила она.]"},
        {"— Да. — Он кивнул. — Иду. — Она вздохнула.",
         "{— Да.} [— Он кивнул.] {— Иду.} [— Она вздохнула.]"},
        {"— Слушай, — шепнул он, — тише, — и приложил палец к губам.",
         "{— Слушай,} [— шепнул он,] {— тише,} [— и приложил палец к губам.]"},
        // A dash that begins a list's item or a number is no speech.
        {"— молоко;", "— молоко;"},
        {"— хлеб, масло, сыр;", "— хлеб, масло, сыр;"},
        {"- первый пункт,", "- первый пункт,"},
        {"— Яблоки;", "— Яблоки;"},
        {"— Груши,", "— Груши,"},
        {"— 5 кг муки.", "— 5 кг муки."},
        {"– 10 — 15 минут на огне.", "– 10 — 15 минут на огне."},
        {"-5 градусов ночью.", "-5 градусов ночью."},
        {"—", "—"},
        // Quoted speech with a remark after it or a colon before it.
        {"«Ты придёшь?» — спросила она.", "{«Ты придёшь?»} [— спросила она.]"},
        {"«Приходи», — сказала она.", "{«Приходи»,} [— сказала она.]"},
        {"«Приходи», — сказала она. Он промолчал.",
         "{«Приходи»,} [— сказала она.] Он промолчал."},
        {"Она спросила: «Ты придёшь?»", "[Она спросила:] {«Ты придёшь?»}"},
        {"Был вечер. Она спросила: «Ты придёшь?» Он кивнул.",
         "Был вечер. [Она спросила:] {«Ты придёшь?»} Он кивнул."},
        {"«Да», — сказал он. «Нет», — ответила она.",
         "{«Да»,} [— сказал он.] {«Нет»,} [— ответила она.]"},
        {"«Я приду», — сказал он и добавил: «Жди».",
         "{«Я приду»,} [— сказал он и добавил:] {«Жди».}"},
        {"«Приходи, — сказала она, — я жду».", "{«Приходи,} [— сказала она,] {— я жду».}"},
        {"Он крикнул: „Стой!“ — и побежал.", "[Он крикнул:] {„Стой!“} [— и побежал.]"},
        {"Она сказала: «Он ответил мне: „Нет“, и ушёл».",
         "[Она сказала:] {«Он ответил мне: „Нет“, и ушёл».}"},
        {"Она сказала: «Это «Правда», а не «Известия»».",
         "[Она сказала:] {«Это «Правда», а не «Известия»».}"},
        // Quotes that are no speech: names, titles, quoting a word.
        {"Он читал «Войну и мир» всю зиму.", "Он читал «Войну и мир» всю зиму."},
        {"«Война и мир» — роман Толстого.", "«Война и мир» — роман Толстого."},
        {"Газета «Правда» вышла утром.", "Газета «Правда» вышла утром."},
        {"Слово „авось“ он не любил.", "Слово „авось“ он не любил."},
        {"Завод «Серп и молот» — старейший в Москве.", "Завод «Серп и молот» — старейший в Москве."},
        {"Надпись: «вход воспрещён».", "Надпись: «вход воспрещён»."},
        // A quote left open ends with its paragraph.
        {"Она спросила: «Ты придёшь? Я жду.", "[Она спросила:] {«Ты придёшь? Я жду.}"},
        {"Он сказал: «Иди. Сейчас же.\r\nОна ушла.",
         "[Он сказал:] {«Иди. Сейчас же.}\r\nОна ушла."},
        {"Он закрыл «книгу и ушёл.", "Он закрыл «книгу и ушёл."},
        // Each paragraph on its own.
        {"Она вошла.\r\n— Ты придёшь? — спросила она.\r\nОн кивнул.",
         "Она вошла.\r\n{— Ты придёшь?} [— спросила она.]\r\nОн кивнул."},
        {"— Да.\n— Нет.\rОни помолчали.", "{— Да.\n— Нет.}\rОни помолчали."},
        {"— Куда? — спросил он.\r\n\r\n— Домой, — ответила она.",
         "{— Куда?} [— спросил он.]\r\n\r\n{— Домой,} [— ответила она.]"},
    };
    for (const Case& c : cases) EXPECT_EQ(marked(c.text), c.segments) << c.text;
}

// The byte offsets themselves, not only their rendering.
TEST(DialogueRoles, OffsetsCoverTheText) {
    // The dash, a blank, two letters, the question mark and a blank make the first 6 bytes; the
    // remaining 13 are the remark.
    const std::string text = cp1251("— Да? — спросил он.");
    // The blank between the two belongs to the speech before it. marked() can't tell this, as it
    // moves blanks outside the brackets whichever segment holds them.
    const std::vector<DialogueSegment> expected = {
        {0, 6, DialogueRole::Speech},
        {6, int(text.size()) - 6, DialogueRole::Remark},
    };
    EXPECT_EQ(dialogueSegments(text), expected);
}

// A paragraph of nothing but dashes, quotes and short words: every sentence keeps to its
// bound however long the paragraph is, and a quote opened and never closed is no trouble.
TEST(DialogueRoles, EndlessDashesAndQuotesStayBounded) {
    struct Case {
        const char* start;
        const char* unit;
        // Sentence ends that one repeat adds. With 0 the whole paragraph counts as a single
        // sentence and gets a single sentence's allowance, however often the unit repeats.
        int sentences;  // in one unit
    };
    const Case cases[] = {
        {"— Начали, ", "— а, ", 0},
        {"— Начали, ", "— Да, — сказал он, ", 0},
        {"— Начали, ", "— — «« »» „ “ ", 0},
        {"— Начали, ", "— Да! — крикнул он. ", 2},
        {"Он сказал: ", "«а», — б, ", 0},
        {"Он сказал: ", "«Да», — сказал он. ", 1},
        {"Он сказал: ", ": «", 0},
        {"Он сказал: ", "«Да, — сказал он, — да» ", 0},
        {"Он сказал: ", "- ", 0},
    };
    for (const Case& c : cases) {
        // Converted once, so that its size is in the same bytes as the text's when the repeats are
        // counted.
        const std::string unit = cp1251(c.unit);
        std::string text = cp1251(c.start);
        while (text.size() < 100000) text += unit;
        const std::vector<DialogueSegment> segments = dialogueSegments(text);
        // The opening words are counted in too, so this is never less than the repeats really
        // appended, and the bound can't come out too low.
        const std::size_t units = text.size() / unit.size();
        // The 1 stands for the sentence the opening words begin, and keeps the bound above zero
        // where a unit ends no sentence. For "— Да! — крикнул он. " a 10-byte start and 5000 units
        // of 20 bytes make 100010 bytes, so the bound is 10001 times the limit per sentence.
        const std::size_t bound =
            std::size_t(kMostSegmentsPerSentence) * (1 + units * std::size_t(c.sentences));
        EXPECT_LE(segments.size(), bound) << c.unit;
        // Reaching the limit must not lose text: the segments still have to join up and end at the
        // last byte. Roles are not compared here.
        int covered = 0;
        for (const DialogueSegment& s : segments) {
            EXPECT_EQ(s.start, covered);
            covered = s.start + s.length;
        }
        EXPECT_EQ(covered, int(text.size())) << c.unit;
    }
}

}  // namespace
