/*
 * Finds dictionary entries in a text and gives their pronunciations, working on the dictionary
 * file's own bytes instead of a record per entry. Both ways of building a Lexicon fill pool_ and
 * then run parse, which stores offsets into pool_ and sorts them by the lower case of each entry's
 * first word. Looking up a text word is a binary search in that order, shared by find and
 * entriesFor. A match names its entry by index in the sorted list, so it is meaningful only to the
 * Lexicon that made it.
 */
#include "Lexicon.h"

#include "Cp1251.h"
#include "Error.h"

#include <QChar>
#include <algorithm>

namespace zv {

namespace {

// Every word of a text is looked at: Latin and Russian letters take a short way.
bool isRussian(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451; }
// Setting bit 0x20 folds the ASCII capitals onto the small letters, so one range test serves both.
// Marks count too, so a combining stress mark does not split a word; a hyphen does, so "кто-то" is
// two words here.
bool isWordChar(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    if (isRussian(c)) return true;
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}
bool isBlank(char32_t c) { return c <= 32 || c == 0xA0; }

}  // namespace

// The capitals А to Я lie 0x20 below their small letters; Ё stands outside that run and needs its
// own line.
char32_t lowerLetter(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c == 0x401) return 0x451;
    if (isRussian(c)) return c;
    return QChar::toLower(c);
}

bool isVowelLetter(char32_t c) {
    static const std::u32string_view vowels = U"аеёиоуыэюяАЕЁИОУЫЭЮЯaeiouyAEIOUY";
    return vowels.find(c) != std::u32string_view::npos;
}

namespace {

// Splits at blanks, dropping empty parts.
std::vector<std::u32string> splitWords(std::u32string_view s) {
    std::vector<std::u32string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !isBlank(s[j])) ++j;
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace

// Accepts "ru" and tags such as "ru-RU"; the hyphen in the test keeps out a longer code such as
// "rue".
bool dictionaryAppliesToLanguage(const QString& language) {
    return language == QLatin1String("ru") || language.startsWith(QLatin1String("ru-"));
}

// Cuts a pronunciation into words and takes the stress signs out. stressedVowel runs parallel to
// words: the 0-based number of the stressed vowel among the word's vowels, or -1. Example: in
// "зам+ок" one vowel has been counted when the plus is met and "о" follows, so the word is "замок"
// and its stressed vowel 1.
PreparedPronunciation preparePronunciation(std::u32string_view pronunciation) {
    PreparedPronunciation out;
    for (const std::u32string& raw : splitWords(pronunciation)) {
        std::u32string word;
        int vowels = 0, stressed = -1;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Every plus is left out of the word, but only the first one directly before a vowel
            // sets the stress.
            if (raw[i] == U'+') {
                if (stressed < 0 && i + 1 < raw.size() && isVowelLetter(raw[i + 1]))
                    stressed = vowels;
                continue;
            }
            if (isVowelLetter(raw[i])) ++vowels;
            word.push_back(raw[i]);
        }
        // A word of plus signs alone leaves nothing; skipping it here keeps the two lists in step.
        if (word.empty()) continue;
        out.words.push_back(std::move(word));
        out.stressedVowel.push_back(stressed);
    }
    return out;
}

namespace {

// Windows-1251 bytes as characters, and their lower case.
struct Letters {
    char32_t plain[256];
    char32_t lower[256];
    Letters() {
        for (int b = 0; b < 256; ++b) {
            plain[b] = cp1251ToUnicode(static_cast<unsigned char>(b));
            lower[b] = lowerLetter(plain[b]);
        }
    }
};
// Built on the first call and shared afterwards, so comparing bytes costs one table look-up per
// character.
const Letters& letters() {
    static const Letters l;
    return l;
}

unsigned char byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
// The same blanks as isBlank, in bytes: 0xA0 is the no-break space in Windows-1251 as in Unicode.
bool isBlankByte(unsigned char b) { return b <= 32 || b == 0xA0; }

// Removes every character with a code of at most 32 from both ends, as the file is read.
std::string_view trimmedLine(std::string_view s) {
    // Narrower than isBlankByte: a no-break space at an end stays, so a trimmed text can be
    // non-empty and still hold no word.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The next blank-separated word of s from pos on (empty at the end); pos moves past it.
std::string_view nextWord(std::string_view s, size_t& pos) {
    while (pos < s.size() && isBlankByte(byteAt(s, pos))) ++pos;
    // Blanks are already skipped, so an empty result can only mean the end of s; the loops over
    // words stop on it.
    const size_t start = pos;
    while (pos < s.size() && !isBlankByte(byteAt(s, pos))) ++pos;
    return s.substr(start, pos - start);
}

std::string_view firstWord(std::string_view s) {
    size_t pos = 0;
    return nextWord(s, pos);
}

size_t wordCount(std::string_view s) {
    size_t n = 0, pos = 0;
    while (!nextWord(s, pos).empty()) ++n;
    return n;
}

// The lower case of a word in bytes against folded characters: <0, 0, >0.
int compareFolded(std::string_view bytes, std::u32string_view folded) {
    const Letters& l = letters();
    const size_t n = std::min(bytes.size(), folded.size());
    for (size_t i = 0; i < n; ++i) {
        const char32_t a = l.lower[byteAt(bytes, i)];
        if (a != folded[i]) return a < folded[i] ? -1 : 1;
    }
    return bytes.size() == folded.size() ? 0 : bytes.size() < folded.size() ? -1 : 1;
}

// Must order words exactly as compareFolded does: parse sorts with this one and range searches
// with the other. In both, a word that is the beginning of a longer one comes first.
int compareFoldedBytes(std::string_view a, std::string_view b) {
    const Letters& l = letters();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char32_t x = l.lower[byteAt(a, i)], y = l.lower[byteAt(b, i)];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The words of a text: runs of word characters.
void textWords(std::u32string_view text, std::vector<Lexicon::WordSpan>& words) {
    words.clear();
    for (size_t i = 0; i < text.size();) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && isWordChar(text[j])) ++j;
        words.push_back({int(i), int(j - i)});
        i = j;
    }
}

}  // namespace

// Records are written out as file text first, so both ways of building go through the same parse.
Lexicon::Lexicon(const std::vector<TRecord>& records) : pool_(formatDictionary(records)) {
    parse();
}

Lexicon Lexicon::fromFileBytes(std::string bytes) {
    Lexicon lexicon;
    lexicon.pool_ = std::move(bytes);
    lexicon.parse();
    return lexicon;
}

void Lexicon::parse() {
    // Read as parseDictionary reads the file: a NUL ends the text, "//" begins a comment
    // line, an entry line is "word :\t<pronunciation> flags".
    if (const size_t nul = pool_.find('\0'); nul != std::string::npos) pool_.resize(nul);
    // Offsets are 32-bit: far beyond the largest file read.
    if (pool_.size() >= kIgnoreCase) pool_.resize(kIgnoreCase - 1);
    // Taken after the two cuts above; from here on pool_ must not change, as the entries hold
    // places in it. They are offsets and not pointers, so they stay right when the Lexicon is
    // moved.
    const std::string_view all(pool_);
    constexpr std::string_view kSeparator = ":\t<";
    // Counts lines to reserve once: at most one entry comes from each. In "a\r\nb\rc" the CR
    // before LF is passed over, giving 3.
    size_t lines = 1;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == '\n' || (all[i] == '\r' && (i + 1 == all.size() || all[i + 1] != '\n')))
            ++lines;
    entries_.reserve(lines);
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(pos, end - pos);
        pos = end;
        if (pos < all.size())
            pos += (all[pos] == '\r' && pos + 1 < all.size() && all[pos + 1] == '\n') ? 2 : 1;
        if (line.substr(0, 2) == "//") continue;
        const size_t sep = line.find(kSeparator);
        if (sep == std::string_view::npos) continue;  // no word
        const std::string_view word = trimmedLine(line.substr(0, sep));
        std::string_view rest = line.substr(sep + kSeparator.size());
        std::string_view pronunciation;
        if (const size_t close = rest.find('>'); close != std::string_view::npos) {
            pronunciation = trimmedLine(rest.substr(0, close));
            rest = rest.substr(close + 1);
        }
        // Catches an empty word and one of no-break spaces alone, so every stored entry has a
        // first word to sort by.
        if (wordCount(word) == 0) continue;
        const bool ignoreCase = trimmedLine(rest) == "/i";
        Entry e;
        e.word = std::uint32_t(word.data() - all.data());
        // The flag shares the field with the length; the pool is kept shorter than kIgnoreCase, so
        // a length cannot reach it.
        e.wordLength = std::uint32_t(word.size()) | (ignoreCase ? kIgnoreCase : 0);
        // An empty pronunciation may be a view that was never set and points nowhere in the pool,
        // so no offset is worked out from it.
        if (!pronunciation.empty()) {
            e.pronunciation = std::uint32_t(pronunciation.data() - all.data());
            e.pronunciationLength = std::uint32_t(pronunciation.size());
        }
        entries_.push_back(e);
    }
    // The order entries are tried in; in place, with no copy of the entries.
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
        const std::string_view wa = wordOf(a), wb = wordOf(b);
        if (const int c = compareFoldedBytes(firstWord(wa), firstWord(wb)); c != 0) return c < 0;
        // More words first: with "до" and "до свидания" in the dictionary, the phrase is tried
        // before the single word that would otherwise hide it.
        const size_t na = wordCount(wa), nb = wordCount(wb);
        if (na != nb) return na > nb;
        // At equal word counts an entry that minds letter case goes before one that ignores it, so
        // the more exact entry wins.
        const bool ia = (a.wordLength & kIgnoreCase) != 0, ib = (b.wordLength & kIgnoreCase) != 0;
        if (ia != ib) return !ia;
        // Offsets differ between entries, so no two compare equal and the result is fixed although
        // std::sort is not stable.
        return a.word < b.word;  // file order
    });
}

// The entries whose first word folds to the given text, as a half-open range of indices, empty
// when there are none. It relies on parse's order, where such entries stand side by side; folded
// must already be in lower case.
std::pair<size_t, size_t> Lexicon::range(std::u32string_view folded) const {
    const auto key = [&](const Entry& e) { return compareFolded(firstWord(wordOf(e)), folded); };
    const auto lo = std::partition_point(entries_.begin(), entries_.end(),
                                         [&](const Entry& e) { return key(e) < 0; });
    const auto hi =
        std::partition_point(lo, entries_.end(), [&](const Entry& e) { return key(e) == 0; });
    return {size_t(lo - entries_.begin()), size_t(hi - entries_.begin())};
}

std::vector<Lexicon::Match> Lexicon::find(std::u32string_view text,
                                          std::vector<WordSpan>* wordsOut) const {
    std::vector<WordSpan> localWords;
    std::vector<WordSpan>& words = wordsOut ? *wordsOut : localWords;
    // Done before the test for an empty dictionary, so a caller that passed wordsOut gets the
    // words in any case.
    textWords(text, words);
    std::vector<Match> matches;
    if (entries_.empty()) return matches;

    const Letters& l = letters();
    std::u32string folded;
    auto view = [&](size_t w) {
        return text.substr(size_t(words[w].start), size_t(words[w].length));
    };
    // Only blanks between the words of a phrase.
    auto joined = [&](size_t w) {
        // Reads words[w + 1], so the caller checks first that this word exists. A line break is a
        // blank and joins a phrase; a comma or hyphen breaks it.
        for (int k = words[w].start + words[w].length; k < words[w + 1].start; ++k)
            if (!isBlank(text[size_t(k)])) return false;
        return true;
    };
    // The number of the text's words the entry matches from word w on; 0: none.
    auto matchesAt = [&](size_t w, const Entry& e) -> size_t {
        const std::string_view entryWords = wordOf(e);
        const bool ignoreCase = (e.wordLength & kIgnoreCase) != 0;
        size_t k = 0, pos = 0;
        for (std::string_view want = nextWord(entryWords, pos); !want.empty();
             want = nextWord(entryWords, pos), ++k) {
            if (w + k >= words.size()) return 0;
            if (k > 0 && !joined(w + k - 1)) return 0;
            const std::u32string_view t = view(w + k);
            // One byte stands for one character in Windows-1251, so the two lengths compare
            // directly. A text word with a combining stress mark is longer and does not match the
            // plain entry.
            if (t.size() != want.size()) return 0;
            for (size_t c = 0; c < t.size(); ++c) {
                const unsigned char b = byteAt(want, c);
                // The range was found by lower case, so case must be checked again: "Роза" without
                // "/i" is a candidate for "роза" and is refused here.
                if (ignoreCase ? lowerLetter(t[c]) != l.lower[b] : t[c] != l.plain[b]) return 0;
            }
        }
        return k;
    };
    for (size_t w = 0; w < words.size();) {
        folded.assign(view(w));
        for (char32_t& c : folded) c = lowerLetter(c);
        int best = -1;
        size_t bestWords = 0;
        const auto [lo, hi] = range(folded);
        for (size_t i = lo; i < hi; ++i)
            if (const size_t n = matchesAt(w, entries_[i]); n > 0) {
                // The first hit is the best one because of the sort order, so the search stops.
                best = int(i);
                bestWords = n;
                break;
            }
        if (best < 0) {
            ++w;
            continue;
        }
        // The match runs from the first word's start to the last word's end, blanks included. For
        // "до свидания" at 0 the words are (0, 2) and (3, 8), so the length is 3 + 8 - 0 = 11.
        const WordSpan& last = words[w + bestWords - 1];
        matches.push_back({words[w].start, last.start + last.length - words[w].start, best, int(w),
                           int(bestWords)});
        // Goes on after the whole phrase, so matches never overlap and come in text order.
        w += bestWords;
    }
    return matches;
}

PreparedPronunciation Lexicon::pronunciation(int entry) const {
    // The index is not checked: it must be the entry of a Match from this Lexicon.
    const Entry& e = entries_[size_t(entry)];
    const std::string_view raw =
        std::string_view(pool_).substr(e.pronunciation, e.pronunciationLength);
    const Letters& l = letters();
    std::u32string chars;
    chars.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && i + 1 < raw.size() && raw[i + 1] == '#') {  // "##": a space
            chars.push_back(U' ');
            ++i;
        } else {
            chars.push_back(l.plain[byteAt(raw, i)]);
        }
    }
    // Spaces must be restored before this call, which splits at them: "до##свид+ания" gives "до"
    // with -1 and "свидания" with 1.
    return preparePronunciation(chars);
}

// Writes the entries that could matter to this text as lines of the dictionary file's format,
// without its header. They are picked by first word alone, so a phrase is included even when its
// other words do not follow in the text.
std::string Lexicon::entriesFor(std::u32string_view text) const {
    std::string out;
    if (entries_.empty()) return out;
    std::vector<WordSpan> words;
    textWords(text, words);
    std::vector<std::uint32_t> picked;
    std::u32string folded;
    for (const WordSpan& w : words) {
        folded.assign(text.substr(size_t(w.start), size_t(w.length)));
        for (char32_t& c : folded) c = lowerLetter(c);
        const auto [lo, hi] = range(folded);
        for (size_t i = lo; i < hi; ++i) picked.push_back(std::uint32_t(i));
    }
    // File order, each once: the order the tie between equal entries goes by.
    std::sort(picked.begin(), picked.end(), [this](std::uint32_t a, std::uint32_t b) {
        return entries_[a].word < entries_[b].word;
    });
    // A word that occurs twice in the text picks its entries twice; unique drops only neighbours,
    // and the sort has brought equal indices together.
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    for (const std::uint32_t i : picked) {
        const Entry& e = entries_[i];
        const std::string_view word = wordOf(e);
        // Such a word was read from a line with a blank before the slashes, which trimming
        // removed; the blank put back is trimmed again on the next reading.
        if (word.substr(0, 2) == "//") out += ' ';  // not a comment line
        out += word;
        out += " :\t<";
        // Copied as raw bytes, with "##" still in place of spaces, as the file has it.
        out += std::string_view(pool_).substr(e.pronunciation, e.pronunciationLength);
        out += "> ";
        if (e.wordLength & kIgnoreCase) out += "/i";
        out += "\r\n";
    }
    return out;
}

}  // namespace zv
