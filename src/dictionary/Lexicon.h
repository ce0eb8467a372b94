#pragma once
// The stress dictionary applied to speech. Every word of a text that equals an entry's
// word (exactly, or without regard to letter case when the entry's flags are "/i") is
// spoken as the entry's pronunciation: "+" before a vowel marks the stressed syllable,
// a pronunciation without "+" is a respelling. This part finds the words; each engine
// turns a pronunciation into its own input.
#include "DictionaryFile.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv {

// Letters as the dictionary sees them: the vowels that can carry a stress (Russian and
// Latin), and a letter's lower case (Russian and Latin without Qt's tables).
bool isVowelLetter(char32_t c);
char32_t lowerLetter(char32_t c);

// True for a voice whose language is Russian ("ru", "ru-..."): the dictionary is Russian.
bool dictionaryAppliesToLanguage(const QString& language);

// A pronunciation prepared for the engine: its words with the "+" marks removed, and
// for each word the index among its vowel letters of the vowel marked stressed (-1:
// none usable; a "+" before a consonant, at the end, or after the word's first mark
// is ignored).
struct PreparedPronunciation {
    std::vector<std::u32string> words;
    std::vector<int> stressedVowel;
};
PreparedPronunciation preparePronunciation(std::u32string_view pronunciation);

class Lexicon {
public:
    Lexicon() = default;
    explicit Lexicon(const std::vector<TRecord>& entries);

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    struct Match {
        int start = 0;  // 0-based character offsets in the text
        int length = 0;
        int entry = 0;      // index into the lexicon's entries
        int firstWord = 0;  // index of its first word among the text's words
        int words = 1;
    };
    struct WordSpan {
        int start = 0;
        int length = 0;
    };
    // Matches in text order; the longest entry wins, an exact match before one that
    // ignores letter case, the first entry in file order before later ones.
    // wordsOut, when given, receives every word of the text.
    std::vector<Match> find(std::u32string_view text,
                            std::vector<WordSpan>* wordsOut = nullptr) const;

    const PreparedPronunciation& pronunciation(int entry) const {
        return entries_[size_t(entry)].pronunciation;
    }

private:
    struct Entry {
        std::vector<std::u32string> words;  // exact form
        std::vector<std::u32string> lower;  // lower case (for "/i" entries)
        bool ignoreCase = false;
        PreparedPronunciation pronunciation;
    };
    // Looked up by a view into the text, without copying the word.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::u32string_view s) const noexcept;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::u32string_view a, std::u32string_view b) const noexcept {
            return a == b;
        }
    };
    using Index = std::unordered_map<std::u32string, std::vector<int>, Hash, Equal>;
    std::vector<Entry> entries_;
    // Lower-case first word -> the entries that begin with it, in the order they are
    // tried: longest first, exact before ignoring case, then file order.
    Index index_;
};

// The dictionary file as the speech engine uses it: read again whenever the file has
// changed (its time, size or identity), so that a save in the editor or an edit by hand
// takes effect at the next text spoken. A missing or unreadable file is an empty lexicon.
class LexiconFile {
public:
    // Gives the current lexicon; reloads first when the path or the file changed.
    const Lexicon& current(const QString& path);
    // Changes whenever a different lexicon is returned.
    std::uint64_t generation() const { return generation_; }

private:
    QString path_;
    struct Stamp {
        bool exists = false;
        std::int64_t mtimeNs = 0, size = 0;
        std::uint64_t inode = 0, device = 0;
        bool operator==(const Stamp&) const = default;
    } stamp_;
    bool loaded_ = false;
    Lexicon lexicon_;
    std::uint64_t generation_ = 0;
};

}  // namespace zv
