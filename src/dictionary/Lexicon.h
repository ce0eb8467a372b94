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
#include <memory>
#include <string>
#include <string_view>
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

// The dictionary file's bytes held as they are, with a compact index of offsets into
// them: a large dictionary costs little more than its file, and it is held once per
// process (see LexiconFile) and not at all by a synthesis worker, which gets only the
// entries its text can use (entriesFor).
class Lexicon {
public:
    Lexicon() = default;
    // The entries as the dictionary file would hold them (Windows-1251).
    explicit Lexicon(const std::vector<TRecord>& entries);
    // The bytes of a dictionary file, read as parseDictionary reads them; they become the
    // lexicon's own.
    static Lexicon fromFileBytes(std::string bytes);

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // Memory the lexicon holds, in bytes.
    size_t bytes() const { return pool_.capacity() + entries_.capacity() * sizeof(Entry); }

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

    PreparedPronunciation pronunciation(int entry) const;

    // The entries that the text's words could begin, as the lines of a dictionary file in
    // file order: a lexicon made of them finds in this text what this one finds.
    std::string entriesFor(std::u32string_view text) const;

private:
    // Offsets into pool_: the entry's words (as in the file, blanks between them) and its
    // pronunciation ("##" for a space). Sorted in the order they are tried: by the lower
    // case of their first word, then longest first, exact before ignoring case, file order.
    struct Entry {
        std::uint32_t word = 0, wordLength = 0;  // the top bit of wordLength: "/i"
        std::uint32_t pronunciation = 0, pronunciationLength = 0;
    };
    static constexpr std::uint32_t kIgnoreCase = 0x80000000u;
    void parse();
    std::string_view wordOf(const Entry& e) const {
        return std::string_view(pool_).substr(e.word, e.wordLength & ~kIgnoreCase);
    }
    // The entries whose first word is this one in lower case.
    std::pair<size_t, size_t> range(std::u32string_view folded) const;

    std::string pool_;
    std::vector<Entry> entries_;
};

// The dictionary file as the speech engine uses it: read again whenever the file has
// changed (its time, size or identity), so that a save in the editor or an edit by hand
// takes effect at the next text spoken. A missing or unreadable file (one that is not a
// regular file, or too large) is an empty lexicon; an unreadable one's error is told (a
// warning on standard error) once for each state of the file. Every LexiconFile of the process
// shares one lexicon per file, whichever thread uses it.
class LexiconFile {
public:
    // Gives the current lexicon; reloads first when the path or the file changed.
    const Lexicon& current(const QString& path);
    // Changes whenever a different lexicon is returned.
    std::uint64_t generation() const { return generation_; }

    struct Stamp {
        bool exists = false;
        std::int64_t mtimeNs = 0, size = 0;
        std::uint64_t inode = 0, device = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    QString path_;
    Stamp stamp_;
    bool loaded_ = false;
    std::shared_ptr<const Lexicon> lexicon_;
    std::uint64_t generation_ = 0;
};

}  // namespace zv
