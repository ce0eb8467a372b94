/*
 * Builds the Russian word tables that number reading relies on and hands them out as one shared
 * read-only object. The literals are UTF-8, and cp1251() turns them into Windows-1251 as they are
 * stored, so text has to be in that encoding before it is looked up. The first call of
 * vocabulary() runs makeVocabulary(), which fills the maps here and calls three more builders
 * declared in the header; later calls return the same object. W() and roman() stand apart from it:
 * one caches converted literals, the other checks and evaluates Roman numerals.
 */
#include "Vocabulary.h"

#include "Chars.h"

namespace zv::norm {

using namespace numwords;

namespace {

// ----- the tables (UTF-8) -----

const char* const kMonths[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};

// Prepositions: the case a count after them takes, and the other case they govern when the
// noun's form shows it ("в 5 домах", "за 3 рекой", "с 8 друзьями", "по 2 рублям").
struct PrepositionEntry {
    const char* word;
    Case first;
    Case second;
};
// Look-up is by whole word, so variants such as "в" and "во" need a row each. Where a preposition
// governs one case, both columns hold it; "по" has two, accusative for the count and dative for
// the noun. A word entered twice would keep its last row, because makeVocabulary() assigns through
// operator[].
const PrepositionEntry kPrepositions[] = {
    {"без", Gen, Gen},       {"безо", Gen, Gen},       {"для", Gen, Gen},
    {"до", Gen, Gen},        {"из", Gen, Gen},         {"изо", Gen, Gen},
    {"из-за", Gen, Gen},     {"из-под", Gen, Gen},     {"от", Gen, Gen},
    {"ото", Gen, Gen},       {"у", Gen, Gen},          {"около", Gen, Gen},
    {"после", Gen, Gen},     {"кроме", Gen, Gen},      {"вместо", Gen, Gen},
    {"среди", Gen, Gen},     {"против", Gen, Gen},     {"ради", Gen, Gen},
    {"возле", Gen, Gen},     {"вокруг", Gen, Gen},     {"мимо", Gen, Gen},
    {"напротив", Gen, Gen},  {"помимо", Gen, Gen},     {"вне", Gen, Gen},
    {"внутри", Gen, Gen},    {"вдоль", Gen, Gen},      {"близ", Gen, Gen},
    {"позади", Gen, Gen},    {"впереди", Gen, Gen},    {"сверх", Gen, Gen},
    {"свыше", Gen, Gen},     {"накануне", Gen, Gen},   {"посреди", Gen, Gen},
    {"вследствие", Gen, Gen}, {"ввиду", Gen, Gen},     {"насчёт", Gen, Gen},
    {"относительно", Gen, Gen}, {"путём", Gen, Gen},   {"порядка", Gen, Gen},
    {"течение", Gen, Gen},   {"продолжение", Gen, Gen}, {"начиная", Gen, Gen},
    {"к", Dat, Dat},         {"ко", Dat, Dat},         {"благодаря", Dat, Dat},
    {"согласно", Dat, Dat},  {"вопреки", Dat, Dat},    {"навстречу", Dat, Dat},
    {"подобно", Dat, Dat},   {"по", Acc, Dat},         {"про", Acc, Acc},
    {"через", Acc, Acc},     {"сквозь", Acc, Acc},     {"спустя", Acc, Acc},
    {"в", Acc, Pre},         {"во", Acc, Pre},         {"на", Acc, Pre},
    {"за", Acc, Ins},        {"под", Acc, Ins},        {"подо", Acc, Ins},
    {"с", Gen, Ins},         {"со", Gen, Ins},         {"над", Ins, Ins},
    {"надо", Ins, Ins},      {"перед", Ins, Ins},      {"передо", Ins, Ins},
    {"между", Ins, Gen},     {"меж", Ins, Gen},        {"о", Pre, Pre},
    {"об", Pre, Pre},        {"обо", Pre, Pre},        {"при", Pre, Pre},
};

// Words that are no prepositions but ask for the genitive of the count after them:
// comparisons, "нет", "не хватает" and its forms, and the parts of a season or a year.
const char* const kGenitiveWords[] = {
    "нет",      "больше",   "меньше",   "более",    "менее",     "старше",   "младше",
    "ранее",    "позднее",  "позже",    "раньше",   "дороже",    "дешевле",  "выше",
    "ниже",     "длиннее",  "короче",   "тяжелее",  "легче",     "дальше",   "ближе",
    "хватает",  "хватало",  "хватило",  "хватит",   "недостаёт", "недоставало", "середины",
    "начала",   "конца",    "весной",   "летом",    "осенью",    "зимой"};
// Verbs that ask for the genitive after "не": "не было 5 рублей", "не осталось 3 спичек".
const char* const kNegatedGenitiveWords[] = {"было", "будет", "стало", "осталось",
                                              "оставалось", "нашлось", "набралось"};
// Words after which a date stands as a name of the day, in the nominative ("сегодня
// 5 марта"); elsewhere in running text a date is in the genitive ("родился 5 марта").
const char* const kNominativeDateWords[] = {
    "сегодня", "вчера",  "завтра",   "было",    "будет", "есть",     "это",   "наступило",
    "наступит", "настало", "наступает", "стояло", "шло",   "был",      "была",  "дата"};

// Abbreviations are lowercase because SpokenBuilder::word() searches with the lowercased word.
// Several may share a lemma: "руб" and "rub" both lead to "рубль". The lemma goes to noun(), so it
// has to be spelled as that function knows it.
struct UnitEntry {
    const char* abbreviation;
    const char* lemma;
    // Copied unchanged into Vocabulary::Unit; "долл" is the one row that sets it.
    bool needsDot;
};
const UnitEntry kUnits[] = {
    {"руб", "рубль", false},     {"коп", "копейка", false},   {"долл", "доллар", true},
    {"тыс", "тысяча", false},    {"млн", "миллион", false},   {"млрд", "миллиард", false},
    {"кг", "килограмм", false},  {"км", "километр", false},   {"м", "метр", false},
    {"см", "сантиметр", false},  {"мм", "миллиметр", false},  {"л", "литр", false},
    {"ч", "час", false},         {"мин", "минута", false},    {"сек", "секунда", false},
    {"т", "тонна", false},       {"шт", "штука", false},      {"экз", "экземпляр", false},
    {"чел", "человек", false},   {"мес", "месяц", false},     {"гр", "грамм", false},
    {"usd", "доллар", false},    {"eur", "евро", false},      {"rub", "рубль", false},
    {"gbp", "фунт", false},      {"jpy", "иена", false},      {"cny", "юань", false},
};

// The nouns the rules know in every form: their gender, and the case a form shows.
const char* const kDeclinedNouns[] = {
    "год",      "век",       "рубль",     "копейка",   "доллар", "процент", "страница",
    "город",    "метр",      "километр",  "сантиметр", "миллиметр", "килограмм", "литр",
    "час",      "минута",    "секунда",   "тысяча",    "миллион", "миллиард"};

// Nouns in "ь" do not show their gender by the ending: "ночь" is feminine but "рубль" masculine.
// The feminine ones are therefore listed, in the nominative singular only.
const char* const kFeminineSoft[] = {
    "ночь",  "часть",  "дверь", "тетрадь", "площадь", "лошадь", "мышь",    "вещь",
    "печь",  "речь",   "мысль", "жизнь",   "смерть",  "кровать", "роль",   "боль",
    "соль",  "цель",   "модель", "мать",   "дочь",    "степь",  "осень",   "тень",
    "сеть",  "кость",  "новость", "область", "очередь", "ступень"};

// Words before a chapter number, by stem: the feminine ones and the masculine ones.
const char* const kFeminineChapterStems[] = {"глав", "част", "книг", "картин"};
// Unlike the feminine stems these are complete nominatives, so addChapterWords() stores the stem
// itself as a form and adds endings for the other cases.
const char* const kMasculineChapterStems[] = {"том", "раздел", "акт", "урок", "параграф",
                                              "выпуск"};

// Ordinal suffixes after a hyphen: the gender and case they show.
struct SuffixEntry {
    const char* suffix;
    Gender gender;
    Case c;
};
// One reading per suffix, since the map holds a single pair for each key: "ой" is taken as
// masculine nominative, though feminine oblique cases end so too. Plural fills the gender column
// because Russian adjectives do not distinguish gender in the plural.
const SuffixEntry kSuffixes[] = {
    {"й", Masc, Nom},    {"ый", Masc, Nom},    {"ий", Masc, Nom},  {"ой", Masc, Nom},
    {"го", Masc, Gen},   {"ого", Masc, Gen},   {"его", Masc, Gen}, {"му", Masc, Dat},
    {"ому", Masc, Dat},  {"ему", Masc, Dat},
    {"м", Masc, Pre},  // or instrumental: settled by the preposition
    {"ом", Masc, Pre},   {"ем", Masc, Pre},    {"ым", Masc, Ins},  {"им", Masc, Ins},
    {"я", Fem, Nom},     {"ая", Fem, Nom},     {"ья", Fem, Nom},   {"ю", Fem, Acc},
    {"ую", Fem, Acc},    {"е", Neut, Nom},     {"ое", Neut, Nom},  {"ье", Neut, Nom},
    {"х", Plural, Gen},  {"ых", Plural, Gen},  {"их", Plural, Gen}, {"ые", Plural, Nom},
    {"ие", Plural, Nom}, {"ми", Plural, Ins},  {"ыми", Plural, Ins},
};

// The order is the contract: SpokenBuilder::acronym() indexes by the letter's Windows-1251 byte
// minus 0xC0, so "С" (0xD1) is entry 17, "эс". Ё lies outside that block at 0xA8 and has no entry;
// acronym() sends it to Е, entry 5.
const char* const kLetterNames[32] = {
    "а",  "бэ", "вэ", "гэ", "дэ", "е",  "жэ", "зэ", "и",  "й",  "ка",           "эл",
    "эм", "эн", "о",  "пэ", "эр", "эс", "тэ", "у",  "эф", "ха", "цэ",           "че",
    "ша", "ща", "твёрдый знак", "ы", "мягкий знак", "э", "ю", "я"};

// The collective numerals: "двое" to "десятеро".
const char* const kCollectiveStems[] = {"дво", "тро", "четвер", "пятер", "шестер", "семер",
                                        "восьмер", "девятер", "десятер"};

// Words must come in the order of the Case values, at most CaseCount of them, as nothing stops the
// index from running past the array. With fewer, the remaining cases stay empty.
Forms formsOf(std::initializer_list<const char*> utf8) {
    Forms f;
    size_t i = 0;
    for (const char* w : utf8) f[i++] = cp1251(w);
    return f;
}

// Maps each spelling of "год" and "век" back to one case and one number. Many spellings serve
// several cases, so the result depends on the order of writing: a later assignment replaces an
// earlier one. The noun pointers are dereferenced at once, so noun() must know both lemmas.
void addPeriodNouns(Vocabulary& v) {
    const Noun* year = noun("год");
    const Noun* century = noun("век");
    v.year = year;
    v.century = century;
    // Counting down lets the lowest case win a shared spelling: where accusative and nominative
    // look alike, the accusative is written first and the nominative replaces it.
    for (int c = CaseCount - 1; c >= 0; --c) {
        v.yearForms[year->plural[c]] = Case(c);
        v.yearPlural[year->plural[c]] = true;
        v.centuryForms[century->plural[c]] = Case(c);
        v.centuryPlural[century->plural[c]] = true;
    }
    // The singular has to follow the plural, so that a spelling found in both ends up singular:
    // "века" is nominative plural and genitive singular, and is kept as the latter with its plural
    // flag false.
    for (int c = CaseCount - 1; c >= 0; --c) {
        v.yearForms[year->singular[c]] = Case(c);
        v.yearPlural[year->singular[c]] = false;
        v.centuryForms[century->singular[c]] = Case(c);
        v.centuryPlural[century->singular[c]] = false;
    }
    // "году", "веке" are prepositional first; "года", "века" genitive singular.
    v.yearForms[year->singular[Pre]] = Pre;
    v.centuryForms[century->singular[Gen]] = Gen;
    v.centuryPlural[century->singular[Gen]] = false;
    v.yearForms[year->singular[Gen]] = Gen;
    v.yearPlural[year->singular[Gen]] = false;
}

// "двое, двоих, двоим, двое, двоими, двоих" to "десятеро".
void addCollectives(Vocabulary& v) {
    // Index i stands for the number i + 2: entry 0 is "двое" and entry 8 "десятеро".
    for (size_t i = 0; i < std::size(kCollectiveStems); ++i) {
        const std::string stem = cp1251(kCollectiveStems[i]);
        // The first two stems take soft endings, the rest hard ones: "дво" + "их" gives "двоих",
        // "четвер" + "ых" gives "четверых". The accusative repeats the nominative, the form used
        // with inanimate nouns.
        const bool soft = i < 2;
        const char* endings[] = {soft ? "е" : "о", soft ? "их" : "ых", soft ? "им" : "ым",
                                 soft ? "е" : "о", soft ? "ими" : "ыми", soft ? "их" : "ых"};
        for (int c = 0; c < CaseCount; ++c) v.collectives[i][size_t(c)] = stem + cp1251(endings[c]);
    }
}

// Records the gender of each form, and a case only where the spelling settles it. It works in two
// passes per noun: the first sets hints for dative, instrumental and prepositional, the second
// withdraws those that are ambiguous.
void addDeclinedNouns(Vocabulary& v) {
    for (const char* lemma : kDeclinedNouns) {
        const Noun* n = noun(lemma);
        for (const std::string* f : {n->singular, n->plural}) {
            for (int c = 0; c < CaseCount; ++c) {
                Vocabulary::NounHint& h = v.nouns[f[c]];
                h.gender = n->gender;
                // Dative and prepositional often coincide, and the later write stays: "странице"
                // gets Dat, then Pre, and ends as Pre.
                if (c == Dat || c == Ins || c == Pre) h.hint = Case(c);
            }
        }
        // A spelling that also serves as nominative, genitive or accusative proves nothing about
        // the case, so its hint goes back to CaseCount, meaning none. This has to wait until both
        // singular and plural are written, or a later form could set the hint again.
        for (const std::string* f : {n->singular, n->plural})
            for (int c : {Nom, Gen, Acc}) v.nouns[f[c]].hint = CaseCount;
        // The form used after a count may differ from the declined plural, as "лет" does from the
        // forms of "год". If it is new, operator[] creates it with the default hint, none.
        v.nouns[*n->countedPlural].gender = n->gender;
    }
}

void addChapterWords(Vocabulary& v) {
    // emplace() keeps the first entry for a spelling, so the order of the calls below decides
    // between cases that look alike. Stems and endings are joined in UTF-8 and converted here as a
    // whole.
    auto chapter = [&](const std::string& w, Gender g, Case c) {
        v.chapterWords.emplace(cp1251(w.c_str()), std::pair<Gender, Case>{g, c});
    };
    for (const char* stem : kFeminineChapterStems) {
        const std::string s = stem;
        // "част" declines as a soft noun, and its repeated spellings are dropped: "часть" stays
        // Nom although Acc comes later, and "части" stays Gen although Pre comes next. The other
        // stems give "глава", "главы", "главе", "главу", "главой", where "главе" stands for the
        // dative too but is filed as Pre.
        const bool soft = s == "част";
        chapter(s + (soft ? "ь" : "а"), Fem, Nom);
        chapter(s + (soft ? "и" : "ы"), Fem, Gen);
        chapter(s + (soft ? "и" : "е"), Fem, Pre);
        chapter(s + (soft ? "ь" : "у"), Fem, Acc);
        chapter(s + (soft ? "ью" : "ой"), Fem, Ins);
    }
    // After "г" the genitive ends in "и": "книги", not "книгы".
    v.chapterWords.erase(cp1251("книгы"));
    chapter("книги", Fem, Gen);
    for (const char* stem : kMasculineChapterStems) {
        const std::string s = stem;
        // The accusative of these nouns equals the nominative, so it gets no call of its own.
        chapter(s, Masc, Nom);
        chapter(s + "а", Masc, Gen);
        chapter(s + "у", Masc, Dat);
        chapter(s + "е", Masc, Pre);
        chapter(s + "ом", Masc, Ins);
    }
    chapter("действие", Neut, Nom);
    chapter("действия", Neut, Gen);
    chapter("действии", Neut, Pre);
}

void addWords(Vocabulary& v) {
    for (size_t i = 0; i < 32; ++i) v.letterNames[i] = cp1251(kLetterNames[i]);
    // Capitals only: the acronym rules search this string with bytes of the capitalised word, and
    // a lowercase letter would count as a consonant there.
    v.vowels = cp1251("АЕЁИОУЫЭЮЯ");
    v.toEst = cp1251("то есть");
    v.takDalee = cp1251("так далее");
    v.tomuPodobnoe = cp1251("тому подобное");
    v.takKak = cp1251("так как");
    v.drugie = cp1251("другие");
    v.smotri = cp1251("смотри");
    v.nasheyEry = cp1251("нашей эры");
    v.nomer = cp1251("номер");
    v.tysyach = cp1251("тысяч");
    v.millionov = cp1251("миллионов");
    v.milliardov = cp1251("миллиардов");
    v.minus = cp1251("минус");
    v.nolNol = cp1251("ноль-ноль");
    v.nol = cp1251("ноль");
    // Written directly as a Windows-1251 byte, 0x97 being the em dash, so it must not pass through
    // cp1251(), which expects UTF-8. The space after it also ends the hex escape.
    v.dash = std::string(" \x97 ");
    v.whole = formsOf({"целая", "целой", "целой", "целую", "целой", "целой"});
    // The nominative and accusative places hold the genitive "целых", because that is the form a
    // numeral takes after it: "пять целых".
    v.wholes = formsOf({"целых", "целых", "целым", "целых", "целыми", "целых"});
}

// Vocabulary leaves the pointers from year to billion without initial values, so each has to be
// assigned during this function: year and century in addPeriodNouns(), the others below. A pointer
// added to that group needs its assignment here as well.
Vocabulary makeVocabulary() {
    Vocabulary v;
    // Months count from 1 here, while Vocabulary::monthNames counts from 0.
    for (int i = 0; i < 12; ++i) v.months[cp1251(kMonths[i])] = i + 1;
    for (const PrepositionEntry& p : kPrepositions)
        v.prepositions[cp1251(p.word)] = {p.first, p.second};
    for (const char* w : kGenitiveWords) v.governing[cp1251(w)] = Gen;
    for (const char* w : kNegatedGenitiveWords) v.negatedGenitive.insert(cp1251(w));
    for (const char* w : kNominativeDateWords) v.nominativeDate.insert(cp1251(w));
    addCollectives(v);
    addNamesAndAcronyms(v);
    addSigns(v);
    addAbbreviations(v);
    addPeriodNouns(v);
    v.ruble = noun("рубль");
    v.kopeck = noun("копейка");
    v.dollar = noun("доллар");
    v.percent = noun("процент");
    v.page = noun("страница");
    v.city = noun("город");
    v.thousand = noun("тысяча");
    v.million = noun("миллион");
    v.billion = noun("миллиард");
    for (const UnitEntry& u : kUnits) v.units[cp1251(u.abbreviation)] = {noun(u.lemma), u.needsDot};
    addDeclinedNouns(v);
    for (const char* f : kFeminineSoft) v.feminineSoft[cp1251(f)] = Fem;
    addChapterWords(v);
    for (const SuffixEntry& s : kSuffixes) v.suffixes[cp1251(s.suffix)] = {s.gender, s.c};
    addWords(v);
    return v;
}

// The parameter must be unsigned: the Cyrillic look-alikes lie above 0x7F and would not match
// their labels as a negative char. Lowercase letters give 0, which roman() takes as "not a
// numeral".
int romanValue(uchar c) {
    switch (c) {
    case 'I': case 0xB2: return 1;  // "І" of the Cyrillic page, seen in books
    case 'V': return 5;
    case 'X': case 0xD5: return 10;  // Cyrillic "Х"
    case 'L': return 50;
    case 'C': case 0xD1: return 100;
    case 'D': return 500;
    case 'M': case 0xCC: return 1000;
    default: return 0;
    }
}

}  // namespace

// The cache is keyed by the pointer, not by the text, so the argument has to be a string literal
// or something as lasting and unchanging; a reused buffer would bring back its earlier word. Each
// thread has its own map, hence no lock, and the returned reference survives later insertions
// because unordered_map does not move its elements.
const std::string& W(const char* utf8) {
    thread_local std::unordered_map<const char*, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, cp1251(utf8)).first;
    return it->second;
}

// The language makes the initialisation of a local static run once even when threads race for it.
// The builders must not call vocabulary() themselves, as that would re-enter the unfinished
// initialisation.
const Vocabulary& vocabulary() {
    static const Vocabulary v = makeVocabulary();
    return v;
}

int roman(std::string_view w) {
    // Fifteen letters is the longest canonical numeral below 4000: MMMDCCCLXXXVIII, 3888.
    if (w.empty() || w.size() > 15) return 0;
    int total = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const int v = romanValue(uchar(w[i]));
        if (!v) return 0;
        // A letter before a larger one is subtracted: "XIX" gives 10 - 1 + 10 = 19. This sum alone
        // also accepts misspellings, which is why the numeral is rebuilt and compared below.
        const int next = i + 1 < w.size() ? romanValue(uchar(w[i + 1])) : 0;
        total += next > v ? -v : v;
    }
    if (total <= 0 || total >= 4000) return 0;
    // Only the canonical spelling counts: "IIII" or "VX" is no numeral.
    static const std::pair<int, const char*> parts[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},   {4, "IV"},  {1, "I"}};
    // The total is spelled anew, largest part first; 900, 400, 90 and the like sit between the
    // plain letters so that the subtractive pairs come out: 1994 becomes M, CM, XC, IV.
    std::string canonical;
    int rest = total;
    for (const auto& [value, text] : parts)
        while (rest >= value) {
            canonical += text;
            rest -= value;
        }
    // Equal length also makes canonical[i] valid in the loop below. "VX" adds up to 5, whose
    // spelling "V" is shorter, so it ends here.
    if (canonical.size() != w.size()) return 0;
    for (size_t i = 0; i < w.size(); ++i) {
        uchar c = uchar(w[i]);
        // Look-alikes are folded to Latin before comparing; one added to romanValue() has to be
        // added here too, or its numerals would be refused. The comparison catches errors of equal
        // length: "IXX" sums to 19 but differs from "XIX".
        c = c == 0xB2 ? 'I' : c == 0xD5 ? 'X' : c == 0xD1 ? 'C' : c == 0xCC ? 'M' : c;
        if (c != uchar(canonical[i])) return 0;
    }
    return total;
}

}  // namespace zv::norm
