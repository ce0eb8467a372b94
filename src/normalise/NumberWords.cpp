/*
 * Spells whole numbers as Russian words in Windows-1251 by looking up declined forms and appending
 * them to the caller's string. The tables are built once, on first use, from UTF-8 literals, and
 * everything afterwards reads that shared constant copy. A cardinal is cut into groups of three
 * digits: each group goes through belowThousand, and agreeing picks the matching form of thousand,
 * million or milliard. An ordinal sends its higher groups through cardinal and builds an adjective
 * from the last non-zero part. The nouns handed out to callers point into the same tables.
 */
#include "NumberWords.h"

#include "Cp1251.h"

#include <array>
#include <map>
#include <vector>

namespace zv::numwords {

namespace {

using Forms = std::array<std::string, CaseCount>;

// Takes one word per case in the order of the Case enum, because the position in the list becomes
// the index. A shorter list leaves empty strings in the remaining cases.
Forms forms(std::initializer_list<const char*> utf8) {
    Forms f;
    size_t i = 0;
    for (const char* w : utf8) f[i++] = cp1251(w);
    return f;
}
// The declension of "пять": "пяти" in the genitive, dative and prepositional, "пятью".
Forms softForms(const char* utf8) {
    // Converting comes first because the next step cuts one byte: in Windows-1251 that is exactly
    // the final "ь", while in UTF-8 it would be half a letter.
    const std::string nom = cp1251(utf8);
    const std::string stem = nom.substr(0, nom.size() - 1);
    const std::string i = stem + cp1251("и");
    return {nom, i, i, nom, nom + cp1251("ю"), i};
}

// The values index Tables::endings, so they must stay 0 to 2 and in step with its first dimension.
enum Adjective { Hard, Stressed, Third };

// The Noun entries hold pointers into the map nodes of nouns. Those survive a move of the struct,
// but a copied Tables would still point into the original's nodes, so hand it on by reference.
struct Tables {
    std::array<std::array<Forms, 4>, 3> oneTwo;  // [1, 2][gender] (index 0 unused)
    std::array<Forms, 20> units;                 // 0, 3..19
    std::array<Forms, 10> tens;                  // 20..90
    std::array<Forms, 10> hundreds;              // 100..900
    // Copies of the entries in nouns, smallest scale first, so that cardinal needs no map lookup.
    std::array<Noun, 3> scales;                  // тысяча, миллион, миллиард
    std::array<Forms, 3> scaleSg, scalePl;
    // Ordinal stems.
    std::array<std::pair<std::string, Adjective>, 20> unitOrd;
    std::array<std::pair<std::string, Adjective>, 10> tenOrd, hundredOrd;
    std::array<std::string, 3> scaleOrd;  // тысячн, миллионн, миллиардн
    // Endings [type][gender][case].
    std::array<std::array<Forms, 4>, 3> endings;
    std::array<std::string, 10> digitNames;
    struct NounForms {
        Forms sg, pl;
        // The form after five and more in the nominative and accusative. It is kept apart from pl
        // because some nouns use another word there.
        std::string counted;
        Noun noun;
    };
    std::map<std::string, NounForms> nouns;  // by UTF-8 lemma
};

// Stores the forms under the UTF-8 lemma. The pointers in n.noun stay null here; addCountedNouns
// sets them for the whole map at its end.
void addNoun(Tables& t, const char* lemma, Gender g, std::initializer_list<const char*> sg,
             std::initializer_list<const char*> pl, const char* counted = nullptr) {
    Tables::NounForms& n = t.nouns[lemma];
    n.noun.gender = g;
    n.sg = forms(sg);
    n.pl = forms(pl);
    // Without an explicit counted form the genitive plural serves, so pl has to be filled before
    // this line. "год" passes "лет" instead: 5 gives "лет", not "годов".
    n.counted = counted ? cp1251(counted) : n.pl[Gen];
}

void addCountedNouns(Tables& t);

// The order matters: addCountedNouns copies scaleSg and scalePl, so it runs after they are filled.
// Nothing called from here may use tables(), whose static is still being initialised at this
// point.
Tables makeTables() {
    Tables t;
    t.oneTwo[1][Masc] = forms({"один", "одного", "одному", "один", "одним", "одном"});
    t.oneTwo[1][Fem] = forms({"одна", "одной", "одной", "одну", "одной", "одной"});
    t.oneTwo[1][Neut] = forms({"одно", "одного", "одному", "одно", "одним", "одном"});
    t.oneTwo[2][Masc] = forms({"два", "двух", "двум", "два", "двумя", "двух"});
    t.oneTwo[2][Fem] = forms({"две", "двух", "двум", "две", "двумя", "двух"});
    t.oneTwo[2][Neut] = t.oneTwo[2][Masc];
    // A noun without a singular: "одни сутки", "двадцать одни ножницы".
    t.oneTwo[1][Plural] = forms({"одни", "одних", "одним", "одни", "одними", "одних"});
    t.oneTwo[2][Plural] = t.oneTwo[2][Masc];
    t.units[0] = forms({"ноль", "ноля", "нолю", "ноль", "нолём", "ноле"});
    t.units[3] = forms({"три", "трёх", "трём", "три", "тремя", "трёх"});
    t.units[4] = forms({"четыре", "четырёх", "четырём", "четыре", "четырьмя", "четырёх"});
    // Entry i - 5 holds the word for i. The null slot is 8, which drops a vowel in its stem
    // ("восьми"), so softForms would misspell it and it is written out separately.
    const char* soft[] = {"пять",         "шесть",        "семь",        nullptr,
                          "девять",       "десять",       "одиннадцать", "двенадцать",
                          "тринадцать",   "четырнадцать", "пятнадцать",  "шестнадцать",
                          "семнадцать",   "восемнадцать", "девятнадцать"};
    for (int i = 5; i < 20; ++i)
        if (soft[i - 5]) t.units[size_t(i)] = softForms(soft[i - 5]);
    t.units[8] = forms({"восемь", "восьми", "восьми", "восемь", "восемью", "восьми"});
    t.tens[2] = softForms("двадцать");
    t.tens[3] = softForms("тридцать");
    t.tens[4] = forms({"сорок", "сорока", "сорока", "сорок", "сорока", "сорока"});
    t.tens[5] = forms({"пятьдесят", "пятидесяти", "пятидесяти", "пятьдесят", "пятьюдесятью",
                       "пятидесяти"});
    t.tens[6] = forms({"шестьдесят", "шестидесяти", "шестидесяти", "шестьдесят",
                       "шестьюдесятью", "шестидесяти"});
    t.tens[7] = forms({"семьдесят", "семидесяти", "семидесяти", "семьдесят", "семьюдесятью",
                       "семидесяти"});
    t.tens[8] = forms({"восемьдесят", "восьмидесяти", "восьмидесяти", "восемьдесят",
                       "восемьюдесятью", "восьмидесяти"});
    t.tens[9] = forms({"девяносто", "девяноста", "девяноста", "девяносто", "девяноста",
                       "девяноста"});
    t.hundreds[1] = forms({"сто", "ста", "ста", "сто", "ста", "ста"});
    t.hundreds[2] = forms({"двести", "двухсот", "двумстам", "двести", "двумястами", "двухстах"});
    t.hundreds[3] = forms({"триста", "трёхсот", "трёмстам", "триста", "тремястами", "трёхстах"});
    t.hundreds[4] = forms({"четыреста", "четырёхсот", "четырёмстам", "четыреста",
                           "четырьмястами", "четырёхстах"});
    t.hundreds[5] = forms({"пятьсот", "пятисот", "пятистам", "пятьсот", "пятьюстами", "пятистах"});
    t.hundreds[6] = forms({"шестьсот", "шестисот", "шестистам", "шестьсот", "шестьюстами",
                           "шестистах"});
    t.hundreds[7] = forms({"семьсот", "семисот", "семистам", "семьсот", "семьюстами", "семистах"});
    t.hundreds[8] = forms({"восемьсот", "восьмисот", "восьмистам", "восемьсот", "восемьюстами",
                           "восьмистах"});
    t.hundreds[9] = forms({"девятьсот", "девятисот", "девятистам", "девятьсот", "девятьюстами",
                           "девятистах"});
    t.scaleSg[0] = forms({"тысяча", "тысячи", "тысяче", "тысячу", "тысячей", "тысяче"});
    t.scalePl[0] = forms({"тысячи", "тысяч", "тысячам", "тысячи", "тысячами", "тысячах"});
    t.scaleSg[1] = forms({"миллион", "миллиона", "миллиону", "миллион", "миллионом", "миллионе"});
    t.scalePl[1] = forms({"миллионы", "миллионов", "миллионам", "миллионы", "миллионами",
                          "миллионах"});
    t.scaleSg[2] = forms({"миллиард", "миллиарда", "миллиарду", "миллиард", "миллиардом",
                          "миллиарде"});
    t.scalePl[2] = forms({"миллиарды", "миллиардов", "миллиардам", "миллиарды", "миллиардами",
                          "миллиардах"});
    const char* unitOrd[] = {"нулев",       "перв",         "втор",         "трет",
                             "четвёрт",     "пят",          "шест",         "седьм",
                             "восьм",       "девят",        "десят",        "одиннадцат",
                             "двенадцат",   "тринадцат",    "четырнадцат",  "пятнадцат",
                             "шестнадцат",  "семнадцат",    "восемнадцат",  "девятнадцат"};
    for (size_t i = 0; i < 20; ++i) t.unitOrd[i] = {cp1251(unitOrd[i]), Hard};
    // These take the stressed ending "ой" in the masculine: "нулевой", "второй", "шестой",
    // "седьмой", "восьмой".
    for (int i : {0, 2, 6, 7, 8}) t.unitOrd[size_t(i)].second = Stressed;
    // "трет" needs its own endings with the soft sign: "трет" + "ьего" gives "третьего".
    t.unitOrd[3].second = Third;
    const char* tenOrd[] = {nullptr,       nullptr,       "двадцат",      "тридцат",
                            "сороков",     "пятидесят",   "шестидесят",   "семидесят",
                            "восьмидесят", "девяност"};
    // The null entries keep the index equal to the tens digit, so the loop starts at 2; 10 to 19
    // are found in unitOrd.
    for (size_t i = 2; i < 10; ++i) t.tenOrd[i] = {cp1251(tenOrd[i]), Hard};
    t.tenOrd[4].second = Stressed;
    const char* hundredOrd[] = {nullptr,     "сот",      "двухсот",  "трёхсот",  "четырёхсот",
                                "пятисот",   "шестисот", "семисот",  "восьмисот", "девятисот"};
    for (size_t i = 1; i < 10; ++i) t.hundredOrd[i] = {cp1251(hundredOrd[i]), Hard};
    t.scaleOrd = {cp1251("тысячн"), cp1251("миллионн"), cp1251("миллиардн")};
    t.endings[Hard][Masc] = forms({"ый", "ого", "ому", "ый", "ым", "ом"});
    t.endings[Hard][Fem] = forms({"ая", "ой", "ой", "ую", "ой", "ой"});
    t.endings[Hard][Neut] = forms({"ое", "ого", "ому", "ое", "ым", "ом"});
    t.endings[Hard][Plural] = forms({"ые", "ых", "ым", "ые", "ыми", "ых"});
    // Copied once the Hard rows are complete; the two types differ just in the masculine
    // nominative and accusative, replaced next.
    t.endings[Stressed] = t.endings[Hard];
    t.endings[Stressed][Masc][Nom] = t.endings[Stressed][Masc][Acc] = cp1251("ой");
    t.endings[Third][Masc] = forms({"ий", "ьего", "ьему", "ий", "ьим", "ьем"});
    t.endings[Third][Fem] = forms({"ья", "ьей", "ьей", "ью", "ьей", "ьей"});
    t.endings[Third][Neut] = forms({"ье", "ьего", "ьему", "ье", "ьим", "ьем"});
    t.endings[Third][Plural] = forms({"ьи", "ьих", "ьим", "ьи", "ьими", "ьих"});
    const char* digitNames[] = {"ноль", "один", "два",    "три",    "четыре",
                                "пять", "шесть", "семь", "восемь", "девять"};
    for (size_t i = 0; i < 10; ++i) t.digitNames[i] = cp1251(digitNames[i]);
    // Last, since it reads the scale forms filled above.
    addCountedNouns(t);
    return t;
}

// The nouns that numbers count, in every form.
void addCountedNouns(Tables& t) {
    addNoun(t, "год", Masc, {"год", "года", "году", "год", "годом", "году"},
            {"годы", "годов", "годам", "годы", "годами", "годах"}, "лет");
    addNoun(t, "век", Masc, {"век", "века", "веку", "век", "веком", "веке"},
            {"века", "веков", "векам", "века", "веками", "веках"});
    addNoun(t, "рубль", Masc, {"рубль", "рубля", "рублю", "рубль", "рублём", "рубле"},
            {"рубли", "рублей", "рублям", "рубли", "рублями", "рублях"});
    addNoun(t, "копейка", Fem, {"копейка", "копейки", "копейке", "копейку", "копейкой", "копейке"},
            {"копейки", "копеек", "копейкам", "копейки", "копейками", "копейках"});
    addNoun(t, "доллар", Masc, {"доллар", "доллара", "доллару", "доллар", "долларом", "долларе"},
            {"доллары", "долларов", "долларам", "доллары", "долларами", "долларах"});
    addNoun(t, "евро", Masc, {"евро", "евро", "евро", "евро", "евро", "евро"},
            {"евро", "евро", "евро", "евро", "евро", "евро"});
    addNoun(t, "процент", Masc,
            {"процент", "процента", "проценту", "процент", "процентом", "проценте"},
            {"проценты", "процентов", "процентам", "проценты", "процентами", "процентах"});
    addNoun(t, "страница", Fem,
            {"страница", "страницы", "странице", "страницу", "страницей", "странице"},
            {"страницы", "страниц", "страницам", "страницы", "страницами", "страницах"});
    addNoun(t, "город", Masc, {"город", "города", "городу", "город", "городом", "городе"},
            {"города", "городов", "городам", "города", "городами", "городах"});
    for (const char* m : {"метр", "километр", "сантиметр", "миллиметр", "килограмм", "литр",
                          "грамм", "градус", "параграф", "экземпляр", "фунт", "пункт"}) {
        const std::string s = m;
        // The list holds pointers into temporary strings. They live until the end of this call,
        // which is long enough because forms converts them into strings of its own.
        addNoun(t, m, Masc,
                {m, (s + "а").c_str(), (s + "у").c_str(), m, (s + "ом").c_str(),
                 (s + "е").c_str()},
                {(s + "ы").c_str(), (s + "ов").c_str(), (s + "ам").c_str(), (s + "ы").c_str(),
                 (s + "ами").c_str(), (s + "ах").c_str()});
    }
    addNoun(t, "час", Masc, {"час", "часа", "часу", "час", "часом", "часе"},
            {"часы", "часов", "часам", "часы", "часами", "часах"});
    addNoun(t, "номер", Masc, {"номер", "номера", "номеру", "номер", "номером", "номере"},
            {"номера", "номеров", "номерам", "номера", "номерами", "номерах"});
    addNoun(t, "месяц", Masc, {"месяц", "месяца", "месяцу", "месяц", "месяцем", "месяце"},
            {"месяцы", "месяцев", "месяцам", "месяцы", "месяцами", "месяцах"});
    addNoun(t, "юань", Masc, {"юань", "юаня", "юаню", "юань", "юанем", "юане"},
            {"юани", "юаней", "юаням", "юани", "юанями", "юанях"});
    // An animate noun: its accusative repeats the genitive in both numbers. The explicit counted
    // form makes 5 read "человек" rather than "людей".
    addNoun(t, "человек", Masc, {"человек", "человека", "человеку", "человека", "человеком",
                                 "человеке"},
            {"люди", "людей", "людям", "людей", "людьми", "людях"}, "человек");
    addNoun(t, "штука", Fem, {"штука", "штуки", "штуке", "штуку", "штукой", "штуке"},
            {"штуки", "штук", "штукам", "штуки", "штуками", "штуках"});
    addNoun(t, "промилле", Neut, {"промилле", "промилле", "промилле", "промилле", "промилле",
                                  "промилле"},
            {"промилле", "промилле", "промилле", "промилле", "промилле", "промилле"});
    for (const char* f : {"минута", "секунда", "тонна", "иена"}) {
        std::string s = f;
        // Two bytes go here, not one as in softForms, because the text is not yet converted.
        s.resize(s.size() - 2);  // the UTF-8 "а"
        // The bare stem is the genitive plural ("минут"), and addNoun reuses it as the counted
        // form.
        addNoun(t, f, Fem,
                {f, (s + "ы").c_str(), (s + "е").c_str(), (s + "у").c_str(), (s + "ой").c_str(),
                 (s + "е").c_str()},
                {(s + "ы").c_str(), s.c_str(), (s + "ам").c_str(), (s + "ы").c_str(),
                 (s + "ами").c_str(), (s + "ах").c_str()});
    }
    const char* scaleNames[] = {"тысяча", "миллион", "миллиард"};
    for (size_t i = 0; i < 3; ++i) {
        // The index creates the entry. addNoun is bypassed because these forms are already in
        // Windows-1251 and must not be converted again; the gender keeps its default, Masc, for
        // now.
        Tables::NounForms& n = t.nouns[scaleNames[i]];
        n.sg = t.scaleSg[i];
        n.pl = t.scalePl[i];
        n.counted = n.pl[Gen];
    }
    // Map nodes stay where they are on later insertions and when the map is moved, so these
    // addresses remain valid after makeTables returns.
    for (auto& [lemma, n] : t.nouns) {
        n.noun.singular = n.sg.data();
        n.noun.plural = n.pl.data();
        n.noun.countedPlural = &n.counted;
    }
    // Both the pointers and this gender must be set before the next loop, since scales receives
    // copies that later changes to nouns would not reach. The gender is what makes 2000 "две
    // тысячи" while 2000000 is "два миллиона".
    t.nouns["тысяча"].noun.gender = Fem;
    for (size_t i = 0; i < 3; ++i) t.scales[i] = t.nouns[scaleNames[i]].noun;
}

// The local static is built on the first call, and C++ makes other threads wait until it is
// finished. References and pointers into it stay valid while the program runs.
const Tables& tables() {
    static const Tables t = makeTables();
    return t;
}

// Called before a word, never after one, so the result has no trailing space and text already in
// out is kept apart from the first word.
void space(std::string& out) {
    if (!out.empty() && out.back() != ' ') out.push_back(' ');
}

// 1..999 in a case and gender.
void belowThousand(std::string& out, unsigned n, Case c, Gender g) {
    // n must be below 1000, as n / 100 indexes ten entries; zero writes nothing. Every part is
    // declined: 342 in the genitive gives "трёхсот", then "сорока", then "двух".
    const Tables& t = tables();
    if (n >= 100) {
        space(out);
        out += t.hundreds[n / 100][c];
    }
    n %= 100;
    // 10 to 19 are single words and fall through to units: 119 is hundreds[1] and then units[19].
    if (n >= 20) {
        space(out);
        out += t.tens[n / 10][c];
        n %= 10;
    }
    // Round numbers such as 300 or 40 end here, before space could leave a blank behind.
    if (n == 0) return;
    space(out);
    // 1 and 2 alone change with gender, so they live in a table of their own and their slots in
    // units are empty.
    if (n <= 2)
        out += t.oneTwo[n][g][c];
    else
        out += t.units[n][c];
}

// Adds no space, so that the stem can follow a compound's first part directly: "двух" + "тысячн" +
// "ого".
void ordinalEnding(std::string& out, const std::string& stem, Adjective type, Case c, Gender g) {
    out += stem;
    out += tables().endings[type][g][c];
}

// The genitive of a count as the first part of a compound ("двух" of "двухтысячный").
void compoundCount(std::string& out, unsigned n) {
    // The parts are joined without spaces: 145 gives "стосорокапяти", as in
    // "стосорокапятитысячный". 100 and 90 keep the nominative ("сто", "девяносто") and a final 1
    // becomes "одно", while the rest take the genitive.
    const Tables& t = tables();
    if (n >= 100) {
        out += n / 100 == 1 ? t.hundreds[1][Nom] : t.hundreds[n / 100][Gen];
    }
    n %= 100;
    if (n >= 20) {
        out += n / 10 == 9 ? t.tens[9][Nom] : t.tens[n / 10][Gen];
        n %= 10;
    }
    if (n == 1)
        out += t.oneTwo[1][Neut][Nom];
    else if (n == 2)
        out += t.oneTwo[2][Masc][Gen];
    else if (n > 0)
        out += t.units[n][Gen];
}

}  // namespace

const std::string& agreeing(const Noun& noun, std::uint64_t n, Case c, bool fraction) {
    // A decimal count overrides both the case and n: "рубля" whatever the phrase asks for.
    if (fraction) return noun.singular[Gen];
    // The last two digits decide, as 11 to 14 break the pattern of their last digit: 21 counts as
    // one and 22 as few, but 11, 12 and 112 are neither and take countedPlural. So does 0.
    const unsigned last = unsigned(n % 100), unit = last % 10;
    const bool one = unit == 1 && last != 11;
    const bool few = unit >= 2 && unit <= 4 && (last < 12 || last > 14);
    if (c == Nom || c == Acc) {
        if (one) return noun.singular[c];
        if (few) return noun.singular[Gen];
        return *noun.countedPlural;
    }
    // In the other cases few and many no longer differ: both 3 and 5 in the instrumental give
    // "рублями".
    return one ? noun.singular[c] : noun.plural[c];
}

void cardinal(std::string& out, std::uint64_t n, Case c, Gender g) {
    const Tables& t = tables();
    if (n == 0) {
        space(out);
        out += t.units[0][c];
        return;
    }
    // Largest group first, while scales is stored smallest first, hence the reversed scaleIndex.
    const std::uint64_t scale[] = {1'000'000'000ull, 1'000'000ull, 1000ull};
    const size_t scaleIndex[] = {2, 1, 0};
    for (int k = 0; k < 3; ++k) {
        // The remainder also drops anything above the milliards, so a number beyond kLargest would
        // lose its leading digits.
        const unsigned count = unsigned(n / scale[k] % 1000);
        if (count == 0) continue;
        const Noun& noun = t.scales[scaleIndex[k]];
        // A group of exactly one thousand is left without its numeral, even after millions:
        // 2001005 reads "два миллиона тысяча пять". 21000 still says "двадцать одна тысяча". The
        // group takes the gender of its scale word, not g.
        if (!(count == 1 && scaleIndex[k] == 0)) belowThousand(out, count, c, noun.gender);
        space(out);
        out += agreeing(noun, count, c);
    }
    const unsigned rest = unsigned(n % 1000);
    // The caller's gender matters in this last group alone: 2002 is "две тысячи два" in the
    // masculine and "две тысячи две" in the feminine.
    if (rest) belowThousand(out, rest, c, g);
}

void ordinal(std::string& out, std::uint64_t n, Case c, Gender g) {
    const Tables& t = tables();
    // Zero has to leave here, because it is divisible by every power of 1000 and the loop below
    // would find no group to stop at.
    if (n == 0) {
        space(out);
        ordinalEnding(out, t.unitOrd[0].first, t.unitOrd[0].second, c, g);
        return;
    }
    // The last group that is not zero decides the form.
    int level = 0;
    std::uint64_t unit = 1;
    // Counts the empty groups at the end. 2000000 stops with level 2 and unit 1000000, so group is
    // 2; 1812 stops at once with level 0 and group 812. Up to kLargest the level is at most 3,
    // which fits scaleOrd.
    while (n % (unit * 1000) == 0) {
        unit *= 1000;
        ++level;
    }
    const unsigned group = unsigned(n / unit % 1000);
    // Everything over the deciding group: 1000 for 1812, 0 for 2000000. It is a multiple of 1000,
    // so the gender passed to cardinal has no effect.
    const std::uint64_t above = n - n % (unit * 1000);
    if (above) cardinal(out, above, Nom, Masc);
    space(out);
    if (level > 0) {
        // One is not spelled out: 1000 is "тысячный", 2000 is "двухтысячный".
        if (group != 1) compoundCount(out, group);
        ordinalEnding(out, t.scaleOrd[size_t(level - 1)], Hard, c, g);
        return;
    }
    unsigned rest = group;
    // The group is not zero, so this means a round hundred from 100 to 900: 1500 ends in
    // "пятисотый".
    if (rest % 100 == 0) {
        ordinalEnding(out, t.hundredOrd[rest / 100].first, Hard, c, g);
        return;
    }
    if (rest >= 100) {
        out += t.hundreds[rest / 100][Nom];
        space(out);
    }
    rest %= 100;
    // Tens followed by a unit stay cardinal and the unit becomes the ordinal: 42 is "сорок
    // второй". A round 40 keeps its value for the lookup below.
    if (rest >= 20 && rest % 10 != 0) {
        out += t.tens[rest / 10][Nom];
        space(out);
        rest %= 10;
    }
    // By now rest is either 1 to 19 or a round ten, so one stem finishes the word: 12 takes
    // unitOrd[12], 40 takes tenOrd[4] and gives "сороковой".
    const auto& stem = rest >= 20 ? t.tenOrd[rest / 10] : t.unitOrd[rest];
    ordinalEnding(out, stem.first, stem.second, c, g);
}

void digits(std::string& out, std::string_view digitText) {
    for (const char d : digitText) {
        // Other characters are skipped without a trace: "12-0" reads "один два ноль", and text
        // without digits adds nothing.
        if (d < '0' || d > '9') continue;
        space(out);
        out += tables().digitNames[size_t(d - '0')];
    }
}

const Noun* noun(const char* lemma) {
    const auto& n = tables().nouns;
    // The key is compared as UTF-8, so a word already in Windows-1251 will not match. lemma must
    // not be null, as it is turned into a std::string.
    const auto it = n.find(lemma);
    // Points into the static tables: the caller must not free it and may keep it.
    return it == n.end() ? nullptr : &it->second.noun;
}

}  // namespace zv::numwords
