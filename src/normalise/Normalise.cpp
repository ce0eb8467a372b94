#include "Normalise.h"

#include "Cp1251.h"
#include "NumberWords.h"
#include "SentenceEnds.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace zv {

using namespace numwords;

namespace {

using Forms = std::array<std::string, CaseCount>;

using uchar = unsigned char;

bool isDigit(uchar c) { return c >= '0' && c <= '9'; }
bool isCyrillic(uchar c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; }
bool isLatin(uchar c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isLetter(uchar c) { return isCyrillic(c) || isLatin(c); }
bool isUpper(uchar c) { return (c >= 0xC0 && c <= 0xDF) || c == 0xA8 || (c >= 'A' && c <= 'Z'); }
bool isWordByte(uchar c) { return isLetter(c) || c == uchar(kStressMarkByte); }
bool isBlank(uchar c) { return c == ' ' || c == 0xA0 || c == '\t'; }
uchar lower(uchar c) {
    if ((c >= 0xC0 && c <= 0xDF) || (c >= 'A' && c <= 'Z')) return uchar(c + 0x20);
    return c == 0xA8 ? 0xB8 : c;
}
constexpr uchar kEnDash = 0x96, kEmDash = 0x97, kNumero = 0xB9;

struct Word {
    int start = -1, end = -1;
    std::string lower;  // without stress marks
    bool marked = false;
    explicit operator bool() const { return start >= 0; }
};

// The small vocabulary the rules look for, in Windows-1251.
struct Vocabulary {
    std::unordered_map<std::string, int> months;  // genitive name -> month
    std::unordered_map<std::string, Case> genPreps, datPreps, prePreps;
    std::unordered_map<std::string, Case> yearForms, centuryForms;  // form -> its case
    std::unordered_map<std::string, bool> yearPlural, centuryPlural;
    struct NounHint {
        Gender gender = Masc;
        Case hint = CaseCount;  // Dat, Ins or Pre when the form says so
    };
    std::unordered_map<std::string, NounHint> nouns;
    struct Unit {
        const Noun* noun = nullptr;
        bool needsDot = false;
    };
    std::unordered_map<std::string, Unit> units;
    std::unordered_map<std::string, std::pair<Gender, Case>> chapterWords;
    std::unordered_map<std::string, Gender> feminineSoft;
    std::unordered_map<std::string, std::pair<Gender, Case>> suffixes;
    std::array<std::string, 32> letterNames;  // А..Я
    std::string vowels;
    std::string toEst, takDalee, tomuPodobnoe, takKak, drugie, smotri, nasheyEry, nomer,
        tysyach, millionov, milliardov, minus, nolNol, nol, dash;
    Forms whole, wholes;
    const Noun *year, *century, *ruble, *kopeck, *dollar, *percent, *page, *city, *thousand,
        *million, *billion;
};

Forms formsOf(std::initializer_list<const char*> utf8) {
    Forms f;
    size_t i = 0;
    for (const char* w : utf8) f[i++] = cp1251(w);
    return f;
}

Vocabulary makeVocabulary() {
    Vocabulary v;
    const char* months[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                            "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    for (int i = 0; i < 12; ++i) v.months[cp1251(months[i])] = i + 1;
    for (const char* p : {"до", "от", "из", "без", "для", "около", "после", "у", "из-за", "кроме",
                          "с", "со", "более", "менее", "свыше", "вместо", "среди", "против",
                          "ради", "возле", "вокруг", "мимо", "напротив", "начиная", "середины",
                          "начала", "конца", "весной", "летом", "осенью", "зимой", "ранее",
                          "позднее", "позже", "раньше", "старше", "младше", "больше", "меньше"})
        v.genPreps[cp1251(p)] = Gen;
    for (const char* p : {"к", "ко", "по", "благодаря", "согласно"}) v.datPreps[cp1251(p)] = Dat;
    for (const char* p : {"о", "об", "обо", "при"}) v.prePreps[cp1251(p)] = Pre;
    const Noun* year = noun("год");
    const Noun* century = noun("век");
    v.year = year;
    v.century = century;
    for (int c = CaseCount - 1; c >= 0; --c) {
        v.yearForms[year->plural[c]] = Case(c);
        v.yearPlural[year->plural[c]] = true;
        v.centuryForms[century->plural[c]] = Case(c);
        v.centuryPlural[century->plural[c]] = true;
    }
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
    v.ruble = noun("рубль");
    v.kopeck = noun("копейка");
    v.dollar = noun("доллар");
    v.percent = noun("процент");
    v.page = noun("страница");
    v.city = noun("город");
    v.thousand = noun("тысяча");
    v.million = noun("миллион");
    v.billion = noun("миллиард");
    auto unit = [&](const char* abbreviation, const char* lemma, bool needsDot) {
        v.units[cp1251(abbreviation)] = {noun(lemma), needsDot};
    };
    unit("руб", "рубль", false);
    unit("коп", "копейка", false);
    unit("долл", "доллар", true);
    unit("тыс", "тысяча", false);
    unit("млн", "миллион", false);
    unit("млрд", "миллиард", false);
    unit("кг", "килограмм", false);
    unit("км", "километр", false);
    unit("м", "метр", false);
    unit("см", "сантиметр", false);
    unit("мм", "миллиметр", false);
    unit("л", "литр", false);
    unit("ч", "час", false);
    unit("мин", "минута", false);
    unit("сек", "секунда", false);
    // The nouns the rules know in every form: their gender, and the case a form shows.
    for (const char* lemma : {"год", "век", "рубль", "копейка", "доллар", "процент", "страница",
                              "город", "метр", "километр", "сантиметр", "миллиметр", "килограмм",
                              "литр", "час", "минута", "секунда", "тысяча", "миллион",
                              "миллиард"}) {
        const Noun* n = noun(lemma);
        for (const std::string* f : {n->singular, n->plural}) {
            for (int c = 0; c < CaseCount; ++c) {
                Vocabulary::NounHint& h = v.nouns[f[c]];
                h.gender = n->gender;
                if (c == Dat || c == Ins || c == Pre) h.hint = Case(c);
            }
        }
        for (const std::string* f : {n->singular, n->plural})
            for (int c : {Nom, Gen, Acc}) v.nouns[f[c]].hint = CaseCount;
        v.nouns[*n->countedPlural].gender = n->gender;
    }
    for (const char* f : {"ночь", "часть", "дверь", "тетрадь", "площадь", "лошадь", "мышь", "вещь",
                          "печь", "речь", "мысль", "жизнь", "смерть", "кровать", "роль", "боль",
                          "соль", "цель", "модель", "мать", "дочь", "степь", "осень", "тень",
                          "сеть", "кость", "новость", "область", "очередь", "ступень"})
        v.feminineSoft[cp1251(f)] = Fem;
    auto chapter = [&](const char* w, Gender g, Case c) {
        v.chapterWords.emplace(cp1251(w), std::pair<Gender, Case>{g, c});
    };
    for (const char* stem : {"глав", "част", "книг", "картин"}) {
        const std::string s = stem;
        const bool soft = s == "част";
        chapter((s + (soft ? "ь" : "а")).c_str(), Fem, Nom);
        chapter((s + (soft ? "и" : "ы")).c_str(), Fem, Gen);
        chapter((s + (soft ? "и" : "е")).c_str(), Fem, Pre);
        chapter((s + (soft ? "ь" : "у")).c_str(), Fem, Acc);
        chapter((s + (soft ? "ью" : "ой")).c_str(), Fem, Ins);
    }
    // After "г" the genitive ends in "и": "книги", not "книгы".
    v.chapterWords.erase(cp1251("книгы"));
    chapter("книги", Fem, Gen);
    for (const char* stem : {"том", "раздел", "акт", "урок", "параграф", "выпуск"}) {
        const std::string s = stem;
        chapter(stem, Masc, Nom);
        chapter((s + "а").c_str(), Masc, Gen);
        chapter((s + "у").c_str(), Masc, Dat);
        chapter((s + "е").c_str(), Masc, Pre);
        chapter((s + "ом").c_str(), Masc, Ins);
    }
    chapter("действие", Neut, Nom);
    chapter("действия", Neut, Gen);
    chapter("действии", Neut, Pre);
    // Ordinal suffixes after a hyphen: the gender and case they show.
    auto suffix = [&](const char* s, Gender g, Case c) { v.suffixes[cp1251(s)] = {g, c}; };
    suffix("й", Masc, Nom);
    suffix("ый", Masc, Nom);
    suffix("ий", Masc, Nom);
    suffix("ой", Masc, Nom);
    suffix("го", Masc, Gen);
    suffix("ого", Masc, Gen);
    suffix("его", Masc, Gen);
    suffix("му", Masc, Dat);
    suffix("ому", Masc, Dat);
    suffix("ему", Masc, Dat);
    suffix("м", Masc, Pre);  // or instrumental: settled by the preposition
    suffix("ом", Masc, Pre);
    suffix("ем", Masc, Pre);
    suffix("ым", Masc, Ins);
    suffix("им", Masc, Ins);
    suffix("я", Fem, Nom);
    suffix("ая", Fem, Nom);
    suffix("ья", Fem, Nom);
    suffix("ю", Fem, Acc);
    suffix("ую", Fem, Acc);
    suffix("е", Neut, Nom);
    suffix("ое", Neut, Nom);
    suffix("ье", Neut, Nom);
    suffix("х", Plural, Gen);
    suffix("ых", Plural, Gen);
    suffix("их", Plural, Gen);
    suffix("ые", Plural, Nom);
    suffix("ие", Plural, Nom);
    suffix("ми", Plural, Ins);
    suffix("ыми", Plural, Ins);
    const char* names[] = {"а",  "бэ", "вэ",  "гэ", "дэ", "е",  "жэ", "зэ",
                           "и",  "й",  "ка",  "эл", "эм", "эн", "о",  "пэ",
                           "эр", "эс", "тэ",  "у",  "эф", "ха", "цэ", "че",
                           "ша", "ща", "твёрдый знак", "ы", "мягкий знак", "э", "ю", "я"};
    for (size_t i = 0; i < 32; ++i) v.letterNames[i] = cp1251(names[i]);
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
    v.dash = std::string(" \x97 ");
    v.whole = formsOf({"целая", "целой", "целой", "целую", "целой", "целой"});
    v.wholes = formsOf({"целых", "целых", "целым", "целых", "целыми", "целых"});
    return v;
}

// A literal word in Windows-1251, converted once per thread.
const std::string& W(const char* utf8) {
    thread_local std::unordered_map<const char*, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, cp1251(utf8)).first;
    return it->second;
}

const Vocabulary& vocabulary() {
    static const Vocabulary v = makeVocabulary();
    return v;
}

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

// A Roman numeral in its canonical form, or 0.
int roman(std::string_view w) {
    if (w.empty() || w.size() > 15) return 0;
    int total = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const int v = romanValue(uchar(w[i]));
        if (!v) return 0;
        const int next = i + 1 < w.size() ? romanValue(uchar(w[i + 1])) : 0;
        total += next > v ? -v : v;
    }
    if (total <= 0 || total >= 4000) return 0;
    // Only the canonical spelling counts: "IIII" or "VX" is no numeral.
    static const std::pair<int, const char*> parts[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},   {4, "IV"},  {1, "I"}};
    std::string canonical;
    int rest = total;
    for (const auto& [value, text] : parts)
        while (rest >= value) {
            canonical += text;
            rest -= value;
        }
    if (canonical.size() != w.size()) return 0;
    for (size_t i = 0; i < w.size(); ++i) {
        uchar c = uchar(w[i]);
        c = c == 0xB2 ? 'I' : c == 0xD5 ? 'X' : c == 0xD1 ? 'C' : c == 0xCC ? 'M' : c;
        if (c != uchar(canonical[i])) return 0;
    }
    return total;
}

}  // namespace

// ----- the position map -----

std::pair<int, int> SpokenText::rangeOf(int position) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), position,
                               [](int p, const Segment& s) { return p < s.spokenStart; });
    if (it != segments_.begin()) {
        const Segment& s = *(it - 1);
        if (position < s.spokenEnd) return {s.originalStart, s.originalEnd};
        const int o = s.originalEnd + (position - s.spokenEnd);
        return {o, o + 1};
    }
    return {position, position + 1};
}

int SpokenText::originalOf(int position) const {
    if (position >= int(text_.size())) return originalLength_;
    return rangeOf(std::max(position, 0)).first;
}

void SpokenText::toOriginal(int start, int length, int& outStart, int& outLength) const {
    outStart = originalOf(start);
    if (length <= 0 || start >= int(text_.size())) {
        outLength = 0;
        return;
    }
    const int last = std::min(start + length, int(text_.size())) - 1;
    outLength = std::max(std::min(rangeOf(last).second, originalLength_) - outStart, 0);
}

class SpokenBuilder {
public:
    SpokenBuilder(std::string_view in, const std::vector<std::pair<int, int>>& keep)
        : s_(in), keep_(keep) {
        out_.text_.reserve(in.size() + in.size() / 8);
        out_.originalLength_ = int(in.size());
    }

    SpokenText run();

private:
    uchar at(int i) const { return i >= 0 && i < int(s_.size()) ? uchar(s_[size_t(i)]) : 0; }
    int size() const { return int(s_.size()); }
    bool kept(int from, int to);
    void flushTo(int position) {
        if (position > copied_) out_.text_.append(s_.substr(size_t(copied_), size_t(position - copied_)));
        copied_ = std::max(copied_, position);
    }
    void replace(int from, int to, const std::string& words) {
        flushTo(from);
        SpokenText::Segment seg;
        seg.spokenStart = int(out_.text_.size());
        out_.text_ += words;
        seg.spokenEnd = int(out_.text_.size());
        seg.originalStart = from;
        seg.originalEnd = to;
        if (seg.spokenEnd > seg.spokenStart || to > from) out_.segments_.push_back(seg);
        copied_ = to;
    }
    Word wordAt(int start) const;
    Word wordAfter(int position) const;   // past blanks
    Word wordBefore(int position) const;  // before blanks
    int skipBlanks(int i) const {
        int k = 0;
        while (k < 3 && isBlank(at(i))) ++i, ++k;
        return i;
    }
    // Whether the stop just before i, which the words replace, ends the sentence.
    bool sentenceEndsAfter(int i) const { return endsSentence(s_, size_t(i - 1)); }

    struct Integer {
        int start = 0, end = 0;
        std::uint64_t value = 0;
        bool inRange = false;
    };
    Integer integerAt(int i) const;
    Case prepositionCase(const std::string& prep, Case hint, bool accusative) const;
    Case periodCase(const Word& before) const;
    int number(int i);
    int word(int start);
    int romanNumeral(const Word& w);

    std::string_view s_;
    const std::vector<std::pair<int, int>>& keep_;
    size_t keepIndex_ = 0;
    int copied_ = 0;
    SpokenText out_;
};

bool SpokenBuilder::kept(int from, int to) {
    while (keepIndex_ < keep_.size() && keep_[keepIndex_].first + keep_[keepIndex_].second <= from)
        ++keepIndex_;
    return keepIndex_ < keep_.size() && keep_[keepIndex_].first < to;
}

Word SpokenBuilder::wordAt(int start) const {
    Word w;
    if (!isLetter(at(start))) return w;
    w.start = start;
    int i = start;
    while (i < size() && isWordByte(at(i))) {
        if (at(i) == uchar(kStressMarkByte))
            w.marked = true;
        else
            w.lower.push_back(char(lower(at(i))));
        ++i;
    }
    // "из-за": the one hyphenated word the rules know.
    if (at(i) == '-' && w.lower == W("из") && lower(at(i + 1)) == 0xE7 &&
        lower(at(i + 2)) == 0xE0 && !isWordByte(at(i + 3))) {
        w.lower = W("из-за");
        i += 3;
    }
    w.end = i;
    return w;
}

Word SpokenBuilder::wordAfter(int position) const { return wordAt(skipBlanks(position)); }

Word SpokenBuilder::wordBefore(int position) const {
    int i = position;
    int k = 0;
    while (k < 3 && i > 0 && isBlank(at(i - 1))) --i, ++k;
    int end = i;
    while (i > 0 && isWordByte(at(i - 1)) && end - i < 40) --i;
    if (i == end || (i > 0 && isWordByte(at(i - 1)))) return {};
    Word w = wordAt(i);
    if (w.end != end) return {};
    return w;
}

SpokenBuilder::Integer SpokenBuilder::integerAt(int i) const {
    Integer n;
    n.start = i;
    int e = i;
    while (isDigit(at(e))) ++e;
    // Digit groups: "10 000", "10 000 000".
    std::string digitsText(s_.substr(size_t(i), size_t(e - i)));
    if (e - i <= 3)
        while (isBlank(at(e)) && isDigit(at(e + 1)) && isDigit(at(e + 2)) && isDigit(at(e + 3)) &&
               !isDigit(at(e + 4))) {
            digitsText.append(s_.substr(size_t(e + 1), 3));
            e += 4;
        }
    n.end = e;
    n.inRange = digitsText.size() <= 12 && (digitsText.size() == 1 || digitsText[0] != '0');
    if (n.inRange)
        for (const char d : digitsText) n.value = n.value * 10 + std::uint64_t(d - '0');
    return n;
}

// The case a count takes from the preposition before it and the form of the noun after.
Case SpokenBuilder::prepositionCase(const std::string& prep, Case hint, bool accusative) const {
    const Vocabulary& v = vocabulary();
    if (v.prePreps.count(prep)) return Pre;
    if (prep == W("к") || prep == W("ко")) return Dat;
    if (prep == W("по")) return hint == Dat ? Dat : accusative ? Acc : Nom;
    if (prep == W("с") || prep == W("со")) return hint == Ins ? Ins : Gen;
    if (v.genPreps.count(prep)) return Gen;
    if (hint == Dat || hint == Ins || hint == Pre) return hint;
    for (const char* a : {"за", "через", "на", "в", "во", "про", "под", "сквозь"})
        if (prep == cp1251(a)) return accusative ? Acc : Nom;
    return Nom;
}

// The case of a period noun ("г.", "в.") that the text leaves to the preposition.
Case SpokenBuilder::periodCase(const Word& before) const {
    if (!before) return Nom;
    const Vocabulary& v = vocabulary();
    if (v.months.count(before.lower)) return Gen;
    const std::string& p = before.lower;
    if (p == W("в") || p == W("во") || v.prePreps.count(p)) return Pre;
    if (p == W("к") || p == W("ко")) return Dat;
    if (p == W("по") || p == W("за") || p == W("на") || p == W("через")) return Acc;
    for (const char* a : {"под", "над", "перед", "между"})
        if (p == cp1251(a)) return Ins;
    if (v.genPreps.count(p)) return Gen;
    return Nom;
}

int SpokenBuilder::number(int i) {
    const Vocabulary& v = vocabulary();
    const int start = i;
    bool minus = false, dollar = false;
    if (at(i) == '-') minus = true, ++i;
    if (at(i) == '$') dollar = true, ++i;
    const Integer a = integerAt(i);
    int j = a.end;
    const Word before = wordBefore(start);
    const std::string prep = before ? before.lower : std::string();
    std::string words;
    if (minus) words = v.minus;
    if (!a.inRange) {
        digits(words, s_.substr(size_t(a.start), size_t(a.end - a.start)));
        replace(start, a.end, words);
        return a.end;
    }
    // An ordinal with its ending: "1-й", "2-го", "1990-х".
    if (at(j) == '-' && isCyrillic(at(j + 1)) && !minus && !dollar) {
        int k = j + 1;
        while (isCyrillic(at(k)) && k - j <= 4) ++k;
        std::string suffix;
        for (int m = j + 1; m < k; ++m) suffix.push_back(char(lower(at(m))));
        const auto it = v.suffixes.find(suffix);
        if (it != v.suffixes.end() && !isWordByte(at(k))) {
            auto [g, c] = it->second;
            std::uint64_t n = a.value;
            const bool decade = n % 10 == 0 && n >= 20 && (g == Plural || (g == Neut && c == Nom));
            if (decade) {
                g = Plural;
                if (n >= 1000 && n % 100 != 0) n %= 100;
            } else if (g == Plural) {
                g = Masc;
            }
            const bool locative = v.prePreps.count(prep) || prep == W("в") ||
                                  prep == W("во") || prep == W("на");
            if (c == Gen && g == Plural && locative) c = Pre;
            if (c == Pre && g == Masc && !locative && suffix == W("м")) c = Ins;
            ordinal(words, n, c, g);
            replace(start, k, words);
            return k;
        }
    }
    // Time: "10:30".
    if (at(j) == ':' && a.value <= 24 && a.end - a.start <= 2 && isDigit(at(j + 1)) &&
        isDigit(at(j + 2)) && !isDigit(at(j + 3)) && !minus && !dollar) {
        const int minutes = (at(j + 1) - '0') * 10 + (at(j + 2) - '0');
        if (minutes < 60) {
            const Case c = prepositionCase(prep, CaseCount, false);
            cardinal(words, a.value, c, Masc);
            words.push_back(' ');
            if (minutes == 0) {
                words += v.nolNol;
            } else {
                if (minutes < 10) words += v.nol;
                cardinal(words, std::uint64_t(minutes), c, Fem);
            }
            replace(start, j + 3, words);
            return j + 3;
        }
    }
    // A decimal: "3,5".
    int fractionEnd = -1;
    std::uint64_t fraction = 0;
    if (at(j) == ',' && isDigit(at(j + 1)) && !(at(start - 1) == ',' && isDigit(at(start - 2)))) {
        int k = j + 1;
        while (isDigit(at(k))) ++k;
        if (k - j - 1 <= 6 && !(at(k) == ',' && isDigit(at(k + 1)))) {
            fractionEnd = k;
            for (int m = j + 1; m < k; ++m) fraction = fraction * 10 + std::uint64_t(at(m) - '0');
        }
    }
    // A range: "1941–1945", "5-10".
    Integer b;
    bool range = false;
    int dashFrom = j, dashTo = j;
    if (fractionEnd < 0 && !dollar) {
        int k = j;
        const bool spaced = isBlank(at(k)) && (at(k + 1) == kEnDash || at(k + 1) == kEmDash);
        if (spaced) ++k;
        if (at(k) == '-' || at(k) == kEnDash || at(k) == kEmDash) {
            int m = k + 1;
            if (spaced && isBlank(at(m))) ++m;
            if (isDigit(at(m))) {
                b = integerAt(m);
                if (b.inRange && at(b.end) != ':' && !(at(b.end) == ',' && isDigit(at(b.end + 1))) &&
                    !(at(b.end) == '-' && isCyrillic(at(b.end + 1)))) {
                    range = true;
                    dashFrom = j;
                    dashTo = m;
                }
            }
        }
    }
    const int last = fractionEnd >= 0 ? fractionEnd : range ? b.end : a.end;
    const std::uint64_t count = range ? b.value : a.value;

    // What follows: the noun, the abbreviation, the sign.
    int after = skipBlanks(last);
    if (after == last && isLetter(at(last))) {
        // "5abc" is no number of the text, "5км" is.
        const Word glued = wordAt(last);
        const auto unit = v.units.find(glued.lower);
        if (unit == v.units.end() || fractionEnd >= 0 || range) return glued.end;
    }
    const bool percent = at(after) == '%';
    Word next = percent ? Word() : wordAt(after);
    if (next.marked) next = Word();
    const bool dotAfter = next && at(next.end) == '.';

    auto emitNumbers = [&](auto&& say) {
        std::string first = words;
        say(first, a.value, false);
        if (fractionEnd >= 0) {
            replace(start, fractionEnd, first);
            return;
        }
        replace(start, a.end, first);
        if (range) {
            replace(dashFrom, dashTo, v.dash);
            std::string second;
            say(second, b.value, true);
            replace(b.start, b.end, second);
        }
    };
    // A decimal's count: "три целых пять десятых".
    auto sayDecimal = [&](std::string& out, Case c) {
        cardinal(out, a.value, c, Fem);
        const bool oneWhole = a.value % 10 == 1 && a.value % 100 != 11;
        out.push_back(' ');
        out += oneWhole ? v.whole[c] : v.wholes[c];
        const bool oneFraction = fraction % 10 == 1 && fraction % 100 != 11;
        cardinal(out, fraction, c, Fem);
        std::uint64_t denominator = 1;
        for (int m = j + 1; m < fractionEnd; ++m) denominator *= 10;
        out.push_back(' ');
        ordinal(out, denominator, oneFraction ? c : (c == Nom || c == Acc ? Gen : c),
                oneFraction ? Fem : Plural);
    };
    // A count with the noun it agrees with.
    auto sayCount = [&](const Noun* unit, Case c, Gender g, int unitFrom, int unitTo,
                        bool restoreDot) {
        emitNumbers([&](std::string& out, std::uint64_t n, bool) {
            if (fractionEnd >= 0)
                sayDecimal(out, c);
            else
                cardinal(out, n, c, g);
        });
        if (unit) {
            std::string noun = agreeing(*unit, count, c, fractionEnd >= 0);
            if (restoreDot) noun.push_back('.');
            if (unitFrom == last) noun.insert(noun.begin(), ' ');
            replace(unitFrom, unitTo, noun);
        }
        return std::max(copied_, last);
    };

    if (dollar) {
        const Case c = prepositionCase(prep, CaseCount, true);
        if (fractionEnd >= 0)
            sayDecimal(words, c);
        else
            cardinal(words, count, c, Masc);
        words.push_back(' ');
        words += agreeing(*v.dollar, count, c, fractionEnd >= 0);
        replace(start, last, words);
        return last;
    }
    if (percent)
        return sayCount(v.percent, prepositionCase(prep, CaseCount, true), Masc, last, after + 1,
                        false);
    if (next) {
        // Units and money: "5 км", "100 руб.", "5 тыс.".
        const std::string& w = next.lower;
        const auto unit = v.units.find(w);
        if (unit != v.units.end() && (dotAfter || !unit->second.needsDot) &&
            !isLetter(at(next.end + (dotAfter ? 1 : 0)))) {
            const Noun* n = unit->second.noun;
            const int to = next.end + (dotAfter ? 1 : 0);
            Case c = prepositionCase(prep, CaseCount, true);
            // A distance from something: "в 10 км от города", "в десяти километрах".
            if (prep == W("в") || prep == W("во")) {
                const Word from = wordAfter(to);
                if (from && from.lower == W("от")) c = Pre;
            }
            const bool restore = dotAfter && sentenceEndsAfter(to);
            return sayCount(n, c, n->gender, next.start, to, restore);
        }
    }
    if (fractionEnd < 0 && next) {
        const std::string& w = next.lower;
        // Years: "1812 г.", "1941–1945 гг.", "в 1812 году".
        const bool yearAbbr = dotAfter && (w == W("г") || w == W("гг"));
        const bool centuryAbbr = dotAfter && (w == W("в") || w == W("вв"));
        if (yearAbbr || centuryAbbr) {
            const Case c = periodCase(before);
            emitNumbers([&](std::string& out, std::uint64_t n, bool) { ordinal(out, n, c, Masc); });
            const bool plural = w.size() == 2 || range;
            const Noun* n = yearAbbr ? v.year : v.century;
            std::string noun = plural ? n->plural[c] : n->singular[c];
            if (sentenceEndsAfter(next.end + 1)) noun.push_back('.');
            replace(next.start, next.end + 1, noun);
            return next.end + 1;
        }
        auto yearForm = v.yearForms.find(w);
        auto centuryForm = v.centuryForms.find(w);
        if (yearForm != v.yearForms.end() || centuryForm != v.centuryForms.end()) {
            const bool isYear = yearForm != v.yearForms.end();
            Case c = isYear ? yearForm->second : centuryForm->second;
            const bool plural = isYear ? v.yearPlural.at(w) : v.centuryPlural.at(w);
            if (c == Pre && !plural &&
                (prep == W("к") || prep == W("ко") || prep == W("по")))
                c = Dat;
            const unsigned last2 = unsigned(count % 100), unit = last2 % 10;
            const bool one = unit == 1 && last2 != 11;
            const bool few = unit >= 2 && unit <= 4 && (last2 < 12 || last2 > 14);
            bool ordinalReading;
            if (w == W("лет") || (!isYear && c == Gen && plural) ||
                (isYear && plural && count < 1000 && !range))
                ordinalReading = false;
            else if (isYear)
                ordinalReading = count >= 1000 || (c == Nom && !plural && !one) ||
                                 (c == Gen && !plural && !few) || c == Dat || c == Ins ||
                                 (c == Pre && !plural) || v.months.count(prep);
            else
                ordinalReading = !(c == Gen && !plural && few && !range);
            if (ordinalReading) {
                if (c == Gen && plural && (prep == W("в") || prep == W("во"))) c = Pre;
                emitNumbers([&](std::string& out, std::uint64_t n, bool) { ordinal(out, n, c, Masc); });
                return last;
            }
        }
        // Dates: "1 января", "с 1 мая", "к 9 мая".
        if (v.months.count(w) && a.value >= 1 && a.value <= 31) {
            Case c = prepositionCase(prep, CaseCount, true);
            emitNumbers([&](std::string& out, std::uint64_t n, bool) { ordinal(out, n, c, Neut); });
            return last;
        }
    }
    // A range of dates: "с 1 по 5 мая" reads "с первого по пятое мая".
    if (next && next.lower == W("по") && (prep == W("с") || prep == W("со")) && !range &&
        fractionEnd < 0 && a.value >= 1 && a.value <= 31) {
        const int k = skipBlanks(next.end);
        if (isDigit(at(k)) && k > next.end) {
            const Integer second = integerAt(k);
            const Word month = wordAfter(second.end);
            if (second.end > k && month && second.end < month.start && v.months.count(month.lower)) {
                emitNumbers([&](std::string& out, std::uint64_t n, bool) { ordinal(out, n, Gen, Neut); });
                return last;
            }
        }
    }
    // A year after a month: "1 января 2020".
    if (before && v.months.count(before.lower) && a.value >= 1000 && !range && fractionEnd < 0) {
        emitNumbers([&](std::string& out, std::uint64_t n, bool) { ordinal(out, n, Gen, Masc); });
        return last;
    }
    // A count and the noun after it, or no noun.
    Case hint = CaseCount;
    Gender g = Masc;
    if (next) {
        const std::string& w = next.lower;
        const auto known = v.nouns.find(w);
        auto ends = [&](const char* e) {
            const std::string ending = cp1251(e);
            return w.size() > ending.size() + 1 &&
                   w.compare(w.size() - ending.size(), ending.size(), ending) == 0;
        };
        if (known != v.nouns.end()) {
            hint = known->second.hint;
            g = known->second.gender;
        } else if (w.size() >= 4) {
            if (ends("ами") || ends("ями") || ends("ыми") || ends("ими"))
                hint = Ins;
            else if (ends("ах") || ends("ях"))
                hint = Pre;
            else if (ends("ам") || ends("ям") || ends("ым") || ends("им"))
                hint = Dat;
            else if ((ends("ых") || ends("их")) &&
                     (v.prePreps.count(prep) || prep == W("в") || prep == W("на")))
                hint = Pre;
        }
        if (known == v.nouns.end()) {
            const unsigned last2 = unsigned(count % 100), unit = last2 % 10;
            const uchar e = uchar(w.back());
            const uchar e2 = w.size() > 1 ? uchar(w[w.size() - 2]) : 0;
            const auto isA = [](uchar c) { return c == 0xE0 || c == 0xFF; };  // а, я
            if (v.feminineSoft.count(w)) {
                g = Fem;
            } else if (unit == 1 && last2 != 11) {
                if (e == 0xFB || e == 0xE8 || (e == 0xE9 && (e2 == 0xEE || e2 == 0xE5)))
                    g = Fem;  // "у 1 девочки", "с 1 девочкой"
                if ((isA(e) && !(isA(e2) && false)) || (isA(e2) && e == 0xFF))
                    g = Fem;
                else if (e == 0xEE || e == 0xE5 || e == 0xB8)  // о, е, ё
                    g = Neut;
                if (w.size() >= 2 && (w.compare(w.size() - 2, 2, W("ая")) == 0 ||
                                      w.compare(w.size() - 2, 2, W("яя")) == 0))
                    g = Fem;
                if (w.size() >= 2 && (w.compare(w.size() - 2, 2, W("ое")) == 0 ||
                                      w.compare(w.size() - 2, 2, W("ее")) == 0))
                    g = Neut;
                if (w.size() >= 2 && (w.compare(w.size() - 2, 2, W("ый")) == 0 ||
                                      w.compare(w.size() - 2, 2, W("ий")) == 0 ||
                                      w.compare(w.size() - 2, 2, W("ой")) == 0))
                    g = Masc;
            } else if (unit == 2 && last2 != 12) {
                if (e == 0xFB || e == 0xE8)  // ы, и
                    g = Fem;
                if (w.size() >= 3 && (w.compare(w.size() - 2, 2, W("ых")) == 0 ||
                                      w.compare(w.size() - 2, 2, W("их")) == 0))
                    g = Masc;
            }
        }
    }
    Case c = prepositionCase(prep, hint, true);
    // Two, three or four with a plural genitive after it count people or animals in the
    // accusative: "вижу 2 друзей" reads "двух друзей" (a thing takes the singular: "2 дома").
    if ((c == Nom || c == Acc) && next && count >= 2 && count <= 4 && !range &&
        fractionEnd < 0 && !v.nouns.count(next.lower) && next.lower.size() >= 4) {
        const std::string& w = next.lower;
        for (const char* e : {"ей", "ов", "ев", "ёв"})
            if (w.compare(w.size() - 2, 2, W(e)) == 0) c = Gen;
    }
    return sayCount(nullptr, c, g, last, last, false);
}

// Roman numerals of centuries and chapters: "XIX век", "в XIX в.", "Глава IV".
int SpokenBuilder::romanNumeral(const Word& w) {
    const Vocabulary& v = vocabulary();
    std::string_view text = s_.substr(size_t(w.start), size_t(w.end - w.start));
    const int value = roman(text);
    if (!value) return -1;
    const Word before = wordBefore(w.start);
    // Chapter numbers agree with the word before.
    if (before) {
        const auto ch = v.chapterWords.find(before.lower);
        if (ch != v.chapterWords.end()) {
            std::string words;
            ordinal(words, std::uint64_t(value), ch->second.second, ch->second.first);
            replace(w.start, w.end, words);
            return w.end;
        }
    }
    // A century, or a range of them.
    int last = w.end;
    int second = 0;
    int secondStart = -1, dashFrom = w.end;
    {
        int k = w.end;
        if (isBlank(at(k)) && (at(k + 1) == kEnDash || at(k + 1) == kEmDash)) ++k;
        if (at(k) == '-' || at(k) == kEnDash || at(k) == kEmDash) {
            int m = k + 1;
            if (isBlank(at(m))) ++m;
            const Word r = wordAt(m);
            if (r && !r.marked) {
                second = roman(s_.substr(size_t(r.start), size_t(r.end - r.start)));
                if (second) {
                    secondStart = m;
                    last = r.end;
                }
            }
        }
    }
    const Word next = wordAfter(last);
    if (!next || next.marked) return -1;
    const bool dot = at(next.end) == '.';
    Case c = Nom;
    bool plural = false;
    bool abbreviation = false;
    const auto form = v.centuryForms.find(next.lower);
    if (dot && (next.lower == W("в") || next.lower == W("вв"))) {
        c = periodCase(before);
        plural = next.lower.size() == 2 || second;
        abbreviation = true;
    } else if (form != v.centuryForms.end()) {
        c = form->second;
        if (c == Gen && second && (before.lower == W("в") || before.lower == W("во")))
            c = Pre;
    } else {
        return -1;
    }
    std::string words;
    ordinal(words, std::uint64_t(value), c, Masc);
    replace(w.start, w.end, words);
    if (second) {
        replace(dashFrom, secondStart, v.dash);
        std::string more;
        ordinal(more, std::uint64_t(second), c, Masc);
        replace(secondStart, last, more);
    }
    if (abbreviation) {
        std::string noun = plural ? v.century->plural[c] : v.century->singular[c];
        if (sentenceEndsAfter(next.end + 1)) noun.push_back('.');
        replace(next.start, next.end + 1, noun);
        return next.end + 1;
    }
    return last;
}

int SpokenBuilder::word(int start) {
    const Vocabulary& v = vocabulary();
    const Word w = wordAt(start);
    if (w.marked) return w.end;
    const std::string& lw = w.lower;
    const bool capital = isUpper(at(start));
    auto say = [&](int to, std::string words, bool dotEnds) {
        if (capital && !words.empty()) {
            const uchar c = uchar(words[0]);
            if (c >= 0xE0) words[0] = char(c - 0x20);
        }
        if (dotEnds && sentenceEndsAfter(to)) words.push_back('.');
        replace(start, to, words);
        return to;
    };
    const bool dot = at(w.end) == '.';
    // Two-letter abbreviations: "т. е.", "т. д.", "и т. п.", "т. к.", "н. э.".
    if (dot && (lw == W("т") || lw == W("н"))) {
        const int k = skipBlanks(w.end + 1);
        const uchar second = lower(at(k));
        if (at(k + 1) == '.' && !isWordByte(at(k + 2)) && isCyrillic(second)) {
            const std::string* words = nullptr;
            if (lw == W("т")) {
                if (second == 0xE5) words = &v.toEst;         // е
                if (second == 0xE4) words = &v.takDalee;      // д
                if (second == 0xEF) words = &v.tomuPodobnoe;  // п
                if (second == 0xEA) words = &v.takKak;        // к
            } else if (second == 0xFD) {                      // э
                words = &v.nasheyEry;
            }
            if (words) return say(k + 2, *words, true);
        }
    }
    if (dot && lw == W("др")) {
        const Word before = wordBefore(start);
        if (before && before.lower == W("и")) return say(w.end + 1, v.drugie, true);
    }
    if (dot && lw == W("см")) return say(w.end + 1, v.smotri, false);
    if (dot && lw == W("стр")) {
        const Word before = wordBefore(start);
        Case c = before ? periodCase(before) : Nom;
        if (before && before.lower == W("на")) c = Pre;
        int k = start;
        while (k > 0 && isBlank(at(k - 1))) --k;
        if (at(k - 1) == '.') {
            const Word see = wordBefore(k - 1);
            if (see && see.lower == W("см")) c = Acc;
        }
        return say(w.end + 1, v.page->singular[c], false);
    }
    if (lw == W("тыс") || lw == W("млн") || lw == W("млрд")) {
        const std::string& words =
            lw == W("тыс") ? v.tysyach : lw == W("млн") ? v.millionov : v.milliardov;
        return say(w.end + (dot ? 1 : 0), words, dot);
    }
    // "г. Москва": the city.
    if (dot && lw == W("г")) {
        const Word next = wordAfter(w.end + 1);
        if (next && isUpper(at(next.start)) && next.start > w.end + 1) {
            const Word before = wordBefore(start);
            Case c = periodCase(before);
            if (c == Ins && before && before.lower == W("с")) c = Gen;
            const uchar e = uchar(next.lower.back());
            if (c == Pre && before && before.lower != W("о") && (e == 0xF3 || e == 0xFE))
                c = Acc;  // the accusative of the name: "в г. Москву"
            return say(w.end + 1, v.city->singular[c], false);
        }
    }
    // Roman numerals in context.
    if (isUpper(at(start))) {
        const int r = romanNumeral(w);
        if (r >= 0) return r;
    }
    // Acronyms without a vowel: by the names of their letters.
    if (w.end - w.start >= 2 && w.end - w.start <= 8) {
        bool acronym = true;
        for (int k = w.start; k < w.end && acronym; ++k) {
            const uchar c = at(k);
            acronym = c >= 0xC0 && c <= 0xDF && v.vowels.find(char(c)) == std::string::npos;
        }
        if (acronym) {
            std::string words;
            for (int k = w.start; k < w.end; ++k) {
                if (k > w.start) words.push_back('-');
                words += v.letterNames[size_t(at(k) - 0xC0)];
            }
            replace(start, w.end, words);
            return w.end;
        }
    }
    return w.end;
}

SpokenText SpokenBuilder::run() {
    const int n = size();
    int i = 0;
    while (i < n) {
        const uchar c = at(i);
        const uchar prev = i > 0 ? at(i - 1) : 0;
        const bool freeStart = !isWordByte(prev) && !isDigit(prev);
        int next = i + 1;
        if (isDigit(c) && freeStart) {
            int e = i;
            while (isDigit(at(e))) ++e;
            next = kept(i, e) ? e : number(i);
        } else if (c == '-' && isDigit(at(i + 1)) && (i == 0 || isBlank(prev) || prev == '(' ||
                                                      prev == '\n')) {
            next = kept(i, i + 2) ? i + 1 : number(i);
        } else if (c == '$' && isDigit(at(i + 1)) && freeStart) {
            next = number(i);
        } else if (c == kNumero) {
            std::string words = vocabulary().nomer;
            if (isDigit(at(i + 1))) words.push_back(' ');
            replace(i, i + 1, words);
        } else if (isLetter(c) && freeStart) {
            const Word w = wordAt(i);
            next = kept(w.start, w.end) ? w.end : word(i);
        } else if (isDigit(c) || isWordByte(c)) {
            // Inside a word or a number that the rules leave: to its end at once.
            while (next < n && (isDigit(at(next)) || isWordByte(at(next)))) ++next;
        }
        i = std::max(next, i + 1);
    }
    flushTo(n);
    return std::move(out_);
}

SpokenText normaliseRussian(std::string_view cp1251Text, const std::vector<std::pair<int, int>>& keep) {
    return SpokenBuilder(cp1251Text, keep).run();
}

}  // namespace zv
