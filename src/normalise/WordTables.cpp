// The tables of names, acronyms, signs and the words around numbers with points or
// telephones.
#include "Vocabulary.h"

#include "Cp1251.h"

namespace zv::norm {

using namespace numwords;

namespace {

// January first, in the genitive: addSigns() copies entry i to monthNames[i], so month 3 is found
// at index 2. The list mirrors kMonths of Vocabulary.cpp, which serves the opposite direction from
// name to number; the two have to keep the same spelling and order.
const char* const kMonthNames[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};

// Rulers' names that a Roman numeral follows, lowercase; "пётр/петр": the stem of the
// other cases where a vowel drops or changes.
const char* const kMasculineNames[] = {
    "пётр/петр", "павел/павл", "лев/льв", "иван", "иоанн", "николай", "александр", "алексей",
    "фёдор/федор", "василий", "дмитрий", "михаил", "борис", "владимир", "ярослав", "всеволод",
    "мстислав", "святослав", "изяслав", "юрий", "андрей", "константин", "карл", "людовик",
    "генрих", "эдуард", "георг", "вильгельм", "фридрих", "филипп", "ричард", "яков", "густав",
    "франциск", "франц", "леопольд", "максимилиан", "рудольф", "фердинанд", "альфонс",
    "педро", "хуан", "оттон", "конрад", "сигизмунд", "стефан", "владислав", "казимир",
    "болеслав", "мехмед", "сулейман", "селим", "мурад", "рамсес", "тутмос", "птолемей",
    "аменхотеп", "олаф", "кнуд", "эрик", "хакон", "кристиан", "вацлав", "пий", "бенедикт",
    "григорий", "иннокентий", "климент", "урбан", "бонифаций", "юстиниан", "феодосий",
    "лжедмитрий", "павлин", "ираклий", "роберт", "джеймс", "карлос", "жуан", "виктор", "умберто",
    "наполеон", "дарий", "кир", "ксеркс", "артаксеркс", "антиох", "селевк", "пипин", "лотарь",
    "хлодвиг", "иоганн", "альбрехт", "эммануил", "амадей", "мешко", "харальд", "магнус", "кнут",
    "вальдемар", "фредерик"};
// No slash is needed here, since only the endings of these names change. They go into the same map
// as the masculine names and are added after them, so a nominative present in both lists would end
// up feminine.
const char* const kFeminineNames[] = {
    "екатерина", "елизавета", "анна", "мария", "виктория", "изабелла", "елена", "ольга",
    "софья", "маргарита", "жанна", "кристина", "беатриса", "тереза", "луиза", "александра",
    "клеопатра", "иоанна", "хатшепсут", "юлиана"};
// Acronyms read as words though the syllable rule would spell them, and readings that are
// not the letters' names.
const char* const kAcronymWords[] = {"НАТО", "ООН", "МИД", "ВУЗ", "ГОСТ", "МХАТ", "ТАСС",
                                     "ГАИ", "СПИД", "ЗАГС", "ГУМ", "ЦУМ", "ОМОН", "ВАК",
                                     "НЭП", "ВТУЗ", "РОНО", "ЖЭК", "ЮНЕСКО", "ЮНИСЕФ", "ЮАР"};
// SpokenBuilder::acronym() looks here before it tries the syllable rule and the letters' names.
// "США" would otherwise be spelled "эс-ша-а", and "ЕГЭ", with one consonant between two vowels,
// would pass as pronounceable and stay a word. The reading is inserted as it stands, hyphens
// included.
const char* const kAcronymReadings[][2] = {{"США", "сэ-шэ-а"}, {"ЕГЭ", "е-гэ-э"},
                                           {"ФРГ", "эф-эр-гэ"}, {"ЦСКА", "цэ-эс-ка-а"}};

// Signs after a number, by their Windows-1251 byte, and the noun they read as.
const std::pair<unsigned char, const char*> kSignsAfter[] = {
    {'%', "процент"}, {0x89, "промилле"}, {'$', "доллар"}, {0x88, "евро"}, {0xB0, "градус"}};

// What a unit after "/" reads as: "км/ч" "километров в час".
const char* const kPerUnits[][2] = {
    {"ч", "в час"},       {"час", "в час"},      {"с", "в секунду"},  {"сек", "в секунду"},
    {"мин", "в минуту"},  {"мес", "в месяц"},    {"год", "в год"},    {"г", "в год"},
    {"сут", "в сутки"},   {"день", "в день"},    {"дн", "в день"},    {"нед", "в неделю"},
    {"м", "на метр"},     {"км", "на километр"}, {"кг", "на килограмм"}, {"т", "на тонну"},
    {"л", "на литр"},     {"чел", "на человека"}, {"шт", "за штуку"}, {"га", "с гектара"}};

// Words after which "2.5" is a version or a section ("версия", "п."), not a decimal:
// stems of the words, and abbreviations with their stop.
const char* const kSectionStems[] = {"верси", "пункт", "раздел", "параграф", "глав",
                                     "стать", "рисун", "таблиц", "част", "релиз", "сборк"};
// Keys are stored without the stop and matched whole, as they go into a set, while the stems above
// are kept in a vector.
const char* const kSectionAbbreviations[] = {"п", "пп", "разд", "гл", "рис", "табл", "ст",
                                             "ч", "вер", "v", "версия"};
// Words after which digits are a number to call.
const char* const kCallWords[] = {
    "телефон", "телефону", "телефона", "тел",      "звоните",  "звони",     "позвоните",
    "позвони", "позвонить", "позвонил", "позвонила", "позвонили", "набрал", "набрала",
    "наберите", "набери",   "набрать",  "звонить",  "факс"};

// Abbreviations with one reading: the abbreviation, its words, the word it must follow
// (or none), and whether its stop may end the sentence.
struct FixedEntry {
    const char* abbreviation;
    const char* words;
    const char* after;
    bool mayEnd;
};
// The same letters may appear in other tables with other readings: "пр" is also "проспект" among
// the noun abbreviations, and "см" is also the centimetre among the units. The maps are separate,
// so nothing is overwritten; the choice falls to the code that reads them.
const FixedEntry kFixedAbbreviations[] = {
    {"напр", "например", "", false}, {"ср", "сравни", "", false}, {"им", "имени", "", false},
    {"ок", "около", "", false},      {"пр", "прочее", "и", true}, {"проч", "прочее", "и", true},
    {"см", "смотри", "", false},     {"др", "другие", "и", true}};

// Nouns abbreviated before a number, before a name, and in an address after a house
// number; each reading its six cases, "-" where it does not read so.
const char* const kNounAbbreviations[][4] = {
    {"ул", "улица улицы улице улицу улицей улице", "улица улицы улице улицу улицей улице", "-"},
    {"пр", "проспект проспекта проспекту проспект проспектом проспекте",
     "проспект проспекта проспекту проспект проспектом проспекте", "-"},
    {"просп", "проспект проспекта проспекту проспект проспектом проспекте",
     "проспект проспекта проспекту проспект проспектом проспекте", "-"},
    {"пер", "переулок переулка переулку переулок переулком переулке",
     "переулок переулка переулку переулок переулком переулке", "-"},
    {"пл", "площадь площади площади площадь площадью площади",
     "площадь площади площади площадь площадью площади", "-"},
    {"наб", "-", "набережная набережной набережной набережную набережной набережной", "-"},
    {"д", "дом дома дому дом домом доме", "-", "-"},
    {"корп", "корпус корпуса корпусу корпус корпусом корпусе", "-", "-"},
    {"кв", "квартира квартиры квартире квартиру квартирой квартире", "-", "-"},
    {"стр", "страница страницы странице страницу страницей странице", "-",
     "строение строения строению строение строением строении"},
    {"с", "страница страницы странице страницу страницей странице",
     "село села селу село селом селе", "-"},
    {"ст", "статья статьи статье статью статьёй статье",
     "станция станции станции станцию станцией станции", "-"},
    {"обл", "-", "область области области область областью области", "-"},
    {"р-н", "-", "район района району район районом районе", "-"},
    {"пос", "-", "посёлок посёлка посёлку посёлок посёлком посёлке", "-"},
    {"п", "пункт пункта пункту пункт пунктом пункте",
     "посёлок посёлка посёлку посёлок посёлком посёлке", "-"},
    {"пп", "пункты пунктов пунктам пункты пунктами пунктах", "-", "-"},
    {"дер", "-", "деревня деревни деревне деревню деревней деревне", "-"},
    {"оз", "-", "озеро озера озеру озеро озером озере", "-"},
    {"р", "-", "река реки реке реку рекой реке", "-"},
    {"проф", "-", "профессор профессора профессору профессора профессором профессоре", "-"},
    {"доц", "-", "доцент доцента доценту доцента доцентом доценте", "-"},
    {"акад", "-", "академик академика академику академика академиком академике", "-"},
    {"д-р", "-", "доктор доктора доктору доктора доктором докторе", "-"},
    {"г-н", "-", "господин господина господину господина господином господине", "-"},
    {"г-жа", "-", "госпожа госпожи госпоже госпожу госпожой госпоже", "-"},
    {"тов", "-", "товарищ товарища товарищу товарища товарищем товарище", "-"},
    {"рис", "рисунок рисунка рисунку рисунок рисунком рисунке", "-", "-"},
    {"табл", "таблица таблицы таблице таблицу таблицей таблице", "-", "-"},
    {"гл", "глава главы главе главу главой главе", "-", "-"},
    {"ч", "часть части части часть частью части", "-", "-"},
    {"т", "том тома тому том томом томе", "-", "-"},
    {"изд", "издание издания изданию издание изданием издании", "-", "-"},
    {"прим", "примечание примечания примечанию примечание примечанием примечании", "-", "-"},
};

// Splits one cell of the noun table into its case forms. A "-" leaves all of them empty, which is
// how a reading that does not exist is marked. Words are separated by exactly one space: a doubled
// space would yield an empty form and shift the cases after it.
Forms formsFrom(const char* utf8) {
    Forms f;
    if (std::string_view(utf8) == "-") return f;
    const std::string text = cp1251(utf8);
    size_t from = 0;
    for (size_t c = 0; c < f.size(); ++c) {
        // For "улица улицы ..." the first space is at 5, so the first form takes bytes 0 to 4 and
        // the next search starts at 6. After the last word find() gives npos, and substr() then
        // simply takes the rest.
        const size_t space = text.find(' ', from);
        f[c] = text.substr(from, space - from);
        // Stopping at text.size() keeps the next substr() valid: it returns an empty string there,
        // whereas a larger start would throw. A cell with too few words therefore leaves the last
        // cases empty.
        from = space == std::string::npos ? text.size() : space + 1;
    }
    return f;
}

}  // namespace

// Fills the two abbreviation maps, then marks some of the nouns. The order matters: each row is
// assigned as a whole structure with both flags at false, so marking a noun before its row is
// stored would lose the mark.
void addAbbreviations(Vocabulary& v) {
    for (const FixedEntry& f : kFixedAbbreviations)
        v.fixedAbbreviations[cp1251(f.abbreviation)] = {cp1251(f.words), cp1251(f.after), f.mayEnd};
    // The columns after the key are the readings before a number, before a name and in an address,
    // in the order of the structure's fields. "стр" uses two of them: "страница" at a number and
    // "строение" in an address.
    for (const auto& n : kNounAbbreviations)
        v.nounAbbreviations[cp1251(n[0])] = {formsFrom(n[1]), formsFrom(n[2]), formsFrom(n[3])};
    // These abbreviations must have a row in the table above; operator[] would otherwise create an
    // entry with the flag set and no words. The same holds for the next loop.
    for (const char* t : {"проф", "доц", "акад", "д-р", "г-н", "г-жа", "тов"})
        v.nounAbbreviations[cp1251(t)].title = true;
    for (const char* p : {"обл", "р-н", "наб", "пл", "ул", "пер", "просп", "пр"})
        v.nounAbbreviations[cp1251(p)].afterAdjective = true;
    v.takimObrazom = cp1251("таким образом");
    v.tomChisle = cp1251("том числе");
}

// Names are stored in the nominative, and a separate stem only where the entry has one. Acronyms
// are stored in capitals, because acronym() searches with the word as written in capitals.
void addNamesAndAcronyms(Vocabulary& v) {
    auto add = [&](const char* entry, Gender g) {
        const std::string text = cp1251(entry);
        // For "пётр/петр" the slash is at 4: "пётр" goes to names and "петр" to nameStems. Without
        // a slash find() gives npos, so substr() takes the whole entry and no stem is stored.
        // Searching after the conversion is sound because "/" is one and the same byte in both
        // encodings.
        const size_t slash = text.find('/');
        v.names[text.substr(0, slash)] = g;
        if (slash != std::string::npos) v.nameStems[text.substr(slash + 1)] = g;
    };
    for (const char* n : kMasculineNames) add(n, Masc);
    for (const char* n : kFeminineNames) add(n, Fem);
    for (const char* a : kAcronymWords) v.acronymWords.insert(cp1251(a));
    for (const auto& r : kAcronymReadings) v.acronymReadings[cp1251(r[0])] = cp1251(r[1]);
}

// Fills the members for signs, units after "/", sections, calls, month names and currencies. None
// of them is touched by the other builders, so its place among the calls in makeVocabulary() is
// free.
void addSigns(Vocabulary& v) {
    // The key is an unsigned byte, as "€", "‰" and "°" lie above 0x7F; a plain char has to be cast
    // before the look-up where char is signed.
    for (const auto& [sign, lemma] : kSignsAfter) v.signsAfter[sign] = noun(lemma);
    // The value carries its preposition and case, "в час" or "с гектара", so it can stand after
    // the unit without being declined.
    for (const auto& p : kPerUnits) v.perUnits[cp1251(p[0])] = cp1251(p[1]);
    for (const char* s : kSectionStems) v.sectionStems.push_back(cp1251(s));
    for (const char* s : kSectionAbbreviations) v.sectionAbbreviations.insert(cp1251(s));
    for (const char* s : kCallWords) v.callWords.insert(cp1251(s));
    for (int i = 0; i < 12; ++i) v.monthNames[size_t(i)] = cp1251(kMonthNames[i]);
    v.celsius = cp1251("Цельсия");
    v.fahrenheit = cp1251("Фаренгейта");
    v.point = cp1251("точка");
    v.plus = cp1251("плюс");
    v.euro = noun("евро");
    // Holds the nouns behind the currency codes of kUnits, so that a code written before its
    // amount is recognised: for "GBP 5" word() finds "gbp", sees the noun "фунт" in this set and
    // passes the text to number(). Nouns are compared by address, so this relies on noun()
    // returning the same object for the same lemma. A code with a new noun needs that noun here
    // too.
    for (const char* c : {"доллар", "евро", "рубль", "фунт", "иена", "юань"}) v.currencies.insert(noun(c));
    v.number = noun("номер");
    v.paragraph = noun("параграф");
}

}  // namespace zv::norm
