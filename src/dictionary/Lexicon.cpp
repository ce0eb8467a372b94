#include "Lexicon.h"

#include "FileIO.h"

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

}  // namespace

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
    for (char32_t& c : out) c = lowerLetter(c);
    return out;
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
                    if (lowerLetter(t[c]) != want[c]) return false;
            }
        }
        return true;
    };
    for (size_t w = 0; w < words.size();) {
        folded.assign(view(w));
        for (char32_t& c : folded) c = lowerLetter(c);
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
