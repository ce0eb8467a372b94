#include "Lexicon.h"

#include "TextFile.h"

#include <QChar>
#include <QFile>
#include <algorithm>
#include <sys/stat.h>

namespace zv {

namespace {

// Every word of a text is looked at: Latin and Russian letters take a short way.
bool isRussian(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451; }
bool isWordChar(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    if (isRussian(c)) return true;
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}
bool isBlank(char32_t c) { return c <= 32 || c == 0xA0; }
char32_t lower(char32_t c) {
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

std::u32string toU32(const QString& s) {
    std::u32string out;
    out.reserve(size_t(s.size()));
    for (const char32_t c : s.toUcs4()) out.push_back(c);
    return out;
}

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

std::u32string lowered(std::u32string_view s) {
    std::u32string out(s);
    for (char32_t& c : out) c = lower(c);
    return out;
}

// espeak-ng names a vowel phoneme with a vowel-like first character ("a", "V", "@",
// "8", ...) or as "j" joined to one ("ja", "ju"). "@-" is the short glide it inserts
// before a consonant, not a vowel of the word.
bool isVowelPhoneme(std::string_view name) {
    static const std::string_view starts = "aAeEiIoOuUyYV@0368&";
    if (name.empty() || name == "@-") return false;
    if (starts.find(name[0]) != std::string_view::npos) return true;
    return name.size() > 1 && name[0] == 'j' && starts.find(name[1]) != std::string_view::npos;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

bool dictionaryAppliesToLanguage(const QString& language) {
    return language == QLatin1String("ru") || language.startsWith(QLatin1String("ru-"));
}

PreparedPronunciation preparePronunciation(std::u32string_view pronunciation) {
    PreparedPronunciation out;
    for (const std::u32string& raw : splitWords(pronunciation)) {
        std::u32string word;
        int vowels = 0, stressed = -1;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == U'+') {
                if (stressed < 0 && i + 1 < raw.size() && isVowelLetter(raw[i + 1]))
                    stressed = vowels;
                continue;
            }
            if (isVowelLetter(raw[i])) ++vowels;
            word.push_back(raw[i]);
        }
        if (word.empty()) continue;
        out.words.push_back(std::move(word));
        out.stressedVowel.push_back(stressed);
    }
    return out;
}

namespace {

// The vowel qualities of Russian that move with the stress, by letter: the full vowel a
// newly stressed letter takes where espeak-ng had reduced it, and the reduced one a
// letter takes when it loses its stress (akanye, ikanye). Other vowels keep their sound.
std::string_view stressedVowel(char32_t letter) {
    switch (lower(letter)) {
    case U'а':
    case U'я': return "a";
    case U'о': return "o";
    case U'е': return "e";
    case U'э': return "E";
    case U'и': return "i";
    case U'ы': return "y";
    case U'у':
    case U'ю': return "u";
    default: return {};
    }
}
std::string_view reducedVowel(char32_t letter) {
    switch (lower(letter)) {
    case U'а':
    case U'о': return "V";
    case U'е':
    case U'я': return "I";
    default: return {};
    }
}
bool isReducedVowel(std::string_view core) {
    return core == "V" || core == "@" || core == "I" || core == "a#" || core == "E#" ||
           core == "I#" || core == "y#";
}

}  // namespace

std::string placeStress(std::string_view separated, int vowelIndex, std::u32string_view word) {
    std::u32string letters;
    for (const char32_t c : word)
        if (isVowelLetter(c)) letters.push_back(c);
    // Phoneme names, and a blank wherever the engine began another word.
    std::vector<std::string_view> names;
    size_t i = 0;
    while (i < separated.size()) {
        const size_t j = std::min(separated.find_first_of("_ ", i), separated.size());
        if (j > i) names.push_back(separated.substr(i, j - i));
        if (j < separated.size() && separated[j] == ' ') names.push_back(" ");
        i = j + 1;
    }
    auto bare = [](std::string_view n) {
        while (!n.empty() && (n.front() == '\'' || n.front() == ',')) n.remove_prefix(1);
        return n;
    };
    int vowelPhonemes = 0;
    for (std::string_view n : names)
        if (isVowelPhoneme(bare(n))) ++vowelPhonemes;
    const bool movable =
        vowelIndex >= 0 && vowelIndex < int(letters.size()) && vowelPhonemes == int(letters.size());
    std::string out;
    int vowel = 0;
    for (std::string_view n : names) {
        const std::string_view b = bare(n);
        if (!movable || !isVowelPhoneme(b)) {
            out.append(movable ? b : n);
            continue;
        }
        const char32_t letter = letters[size_t(vowel)];
        // "ja", "ju": the glide stays, the vowel after it changes.
        const bool glide = b.size() > 1 && b[0] == 'j';
        const std::string_view core = glide ? b.substr(1) : b;
        std::string_view sound = core;
        if (vowel == vowelIndex) {
            out.push_back('\'');
            if (isReducedVowel(core) && !stressedVowel(letter).empty())
                sound = stressedVowel(letter);
        } else if (b.size() != n.size() && !reducedVowel(letter).empty()) {
            sound = reducedVowel(letter);  // it had the engine's stress
        }
        if (glide) out.push_back('j');
        out.append(sound);
        ++vowel;
    }
    return out;
}

size_t Lexicon::Hash::operator()(std::u32string_view s) const noexcept {
    // FNV-1a over the characters.
    std::uint64_t h = 14695981039346656037ull;
    for (const char32_t c : s) h = (h ^ std::uint64_t(c)) * 1099511628211ull;
    return size_t(h);
}

Lexicon::Lexicon(const std::vector<TRecord>& records) {
    for (const TRecord& r : records) {
        Entry e;
        e.words = splitWords(toU32(r.Word));
        if (e.words.empty()) continue;
        e.ignoreCase = r.Flags == QLatin1String("/i");
        if (e.ignoreCase)
            for (const std::u32string& w : e.words) e.lower.push_back(lowered(w));
        e.pronunciation = preparePronunciation(toU32(r.Pronunciation));
        const int index = int(entries_.size());
        index_[lowered(e.words.front())].push_back(index);
        entries_.push_back(std::move(e));
    }
    for (auto& [key, list] : index_)
        std::stable_sort(list.begin(), list.end(), [this](int a, int b) {
            const Entry& x = entries_[size_t(a)];
            const Entry& y = entries_[size_t(b)];
            if (x.words.size() != y.words.size()) return x.words.size() > y.words.size();
            return !x.ignoreCase && y.ignoreCase;
        });
}

std::vector<Lexicon::Match> Lexicon::find(std::u32string_view text,
                                          std::vector<WordSpan>* wordsOut) const {
    std::vector<WordSpan> localWords;
    std::vector<WordSpan>& words = wordsOut ? *wordsOut : localWords;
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
    std::vector<Match> matches;
    if (entries_.empty()) return matches;

    std::u32string folded;
    auto view = [&](size_t w) {
        return text.substr(size_t(words[w].start), size_t(words[w].length));
    };
    // Only blanks between the words of a phrase.
    auto joined = [&](size_t w) {
        for (int k = words[w].start + words[w].length; k < words[w + 1].start; ++k)
            if (!isBlank(text[size_t(k)])) return false;
        return true;
    };
    auto matchesAt = [&](size_t w, const Entry& e) {
        const size_t n = e.words.size();
        if (w + n > words.size()) return false;
        for (size_t k = 0; k < n; ++k) {
            if (k > 0 && !joined(w + k - 1)) return false;
            const std::u32string_view t = view(w + k);
            if (!e.ignoreCase) {
                if (t != e.words[k]) return false;
            } else {
                const std::u32string& want = e.lower[k];
                if (t.size() != want.size()) return false;
                for (size_t c = 0; c < t.size(); ++c)
                    if (lower(t[c]) != want[c]) return false;
            }
        }
        return true;
    };
    for (size_t w = 0; w < words.size();) {
        folded.assign(view(w));
        for (char32_t& c : folded) c = lower(c);
        int best = -1;
        size_t bestWords = 0;
        if (auto it = index_.find(std::u32string_view(folded)); it != index_.end())
            for (const int idx : it->second)
                if (matchesAt(w, entries_[size_t(idx)])) {
                    best = idx;
                    bestWords = entries_[size_t(idx)].words.size();
                    break;
                }
        if (best < 0) {
            ++w;
            continue;
        }
        const WordSpan& last = words[w + bestWords - 1];
        matches.push_back({words[w].start, last.start + last.length - words[w].start, best, int(w),
                           int(bestWords)});
        w += bestWords;
    }
    return matches;
}

int SpeechRewrite::toOriginal(int position, int& length) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), position,
                               [](int p, const Segment& s) { return p < s.rewrittenStart; });
    if (it == segments_.begin()) return position;
    const Segment& s = *(it - 1);
    if (position >= s.rewrittenEnd) return s.originalEnd + (position - s.rewrittenEnd);
    // The phoneme word at or before the position stands for the original word of the
    // same number; a pronunciation with more words than the entry gives the last one.
    const auto first = rewrittenWords_.begin() + s.firstWord;
    const auto last = first + s.wordCount;
    int k = int(std::upper_bound(first, last, position) - first) - 1;
    k = std::clamp(k, 0, s.wordCount - 1);
    const Lexicon::WordSpan& w = originalWords_[size_t(s.firstWord + k)];
    length = w.length;
    return w.start;
}

SpeechRewrite rewriteForSpeech(std::u32string_view text, const Lexicon& lexicon,
                               const std::function<std::string_view(int)>& phonemes) {
    SpeechRewrite out;
    std::vector<Lexicon::WordSpan> words;
    const std::vector<Lexicon::Match> matches = lexicon.find(text, &words);
    if (matches.empty()) return out;
    std::string& utf8 = out.utf8_;
    utf8.reserve(text.size() * 2 + matches.size() * 16);
    int written = 0;  // characters in the rewritten text so far
    size_t from = 0;
    auto copyUpTo = [&](size_t end) {
        for (size_t i = from; i < end; ++i) {
            char32_t c = text[i];
            if (c == 0 || (c == U'[' && i > 0 && text[i - 1] == U'[')) c = U' ';
            appendUtf8(utf8, c);
        }
        written += int(end - from);
        from = end;
    };
    for (const Lexicon::Match& m : matches) {
        const std::string_view ph = phonemes(m.entry);
        if (ph.empty()) continue;
        copyUpTo(size_t(m.start));
        // A "[" just before would make a "[[[" of the phoneme brackets.
        if (!utf8.empty() && utf8.back() == '[') utf8.back() = ' ';
        SpeechRewrite::Segment seg;
        seg.rewrittenStart = written;
        seg.originalStart = m.start;
        seg.originalEnd = m.start + m.length;
        seg.firstWord = int(out.rewrittenWords_.size());
        utf8 += "[[";
        written += 2;
        int phonemeWords = 0;
        for (size_t k = 0; k < ph.size(); ++k)
            if (ph[k] != ' ' && (k == 0 || ph[k - 1] == ' ')) {
                out.rewrittenWords_.push_back(written + int(k));
                ++phonemeWords;
            }
        utf8.append(ph);
        written += int(ph.size());  // phoneme names are ASCII
        utf8 += "]]";
        written += 2;
        seg.rewrittenEnd = written;
        // Pair phoneme words with the entry's words; extra ones stand for the last word.
        for (int k = 0; k < std::max(phonemeWords, 1); ++k) {
            const int w = m.firstWord + std::min(k, m.words - 1);
            out.originalWords_.push_back(words[size_t(w)]);
        }
        if (phonemeWords == 0) out.rewrittenWords_.push_back(seg.rewrittenStart);
        seg.wordCount = std::max(phonemeWords, 1);
        out.segments_.push_back(seg);
        from = size_t(seg.originalEnd);
    }
    if (out.segments_.empty()) {
        out.utf8_.clear();
        return out;
    }
    copyUpTo(text.size());
    return out;
}

const Lexicon& LexiconFile::current(const QString& path) {
    Stamp now;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (!path.isEmpty() && ::stat(native.constData(), &st) == 0) {
        now.exists = true;
        now.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        now.size = std::int64_t(st.st_size);
        now.inode = std::uint64_t(st.st_ino);
        now.device = std::uint64_t(st.st_dev);
    }
    if (loaded_ && path == path_ && now == stamp_) return lexicon_;
    path_ = path;
    stamp_ = now;
    loaded_ = true;
    lexicon_ = Lexicon();
    if (now.exists) {
        try {
            lexicon_ = Lexicon(parseDictionary(readFileBytes(path)).entries);
        } catch (...) {
            // An unreadable dictionary is spoken without, as a missing one is.
        }
    }
    ++generation_;
    return lexicon_;
}

}  // namespace zv
