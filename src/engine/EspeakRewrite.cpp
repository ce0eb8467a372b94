#include "EspeakRewrite.h"

#include "StressMarks.h"
#include "Utf8.h"

#include <algorithm>

namespace zv {

namespace {

// espeak-ng names a vowel phoneme with a vowel-like first character ("a", "V", "@",
// "8", ...) or as "j" joined to one ("ja", "ju"). "@-" is the short glide it inserts
// before a consonant, not a vowel of the word.
bool isVowelPhoneme(std::string_view name) {
    static const std::string_view starts = "aAeEiIoOuUyYV@0368&";
    if (name.empty() || name == "@-") return false;
    if (starts.find(name[0]) != std::string_view::npos) return true;
    return name.size() > 1 && name[0] == 'j' && starts.find(name[1]) != std::string_view::npos;
}

// The vowel qualities of Russian that move with the stress, by letter: the full vowel a
// newly stressed letter takes where espeak-ng had reduced it, and the reduced one a
// letter takes when it loses its stress (akanye, ikanye). Other vowels keep their sound.
std::string_view stressedVowel(char32_t letter) {
    switch (lowerLetter(letter)) {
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
    switch (lowerLetter(letter)) {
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

// Writes the rewritten text in order: the original text copied up to a word, then that
// word as phonemes or as its plain letters, each such word a segment with its way back.
class SpeechRewriteBuilder {
public:
    using MarkedPhonemes = std::function<std::string(std::u32string_view, int)>;

    SpeechRewriteBuilder(std::u32string_view text, const std::vector<MarkedWord>& marked,
                         const MarkedPhonemes& markedWord, SpeechRewrite& out)
        : text_(text), marked_(marked), markedWord_(markedWord), out_(out) {}

    // How much of the original text is written so far.
    size_t copied() const { return from_; }

    void copyUpTo(size_t end) {
        for (size_t i = from_; i < end; ++i) {
            char32_t c = text_[i];
            if (c == 0 || (c == U'[' && i > 0 && text_[i - 1] == U'[')) c = U' ';
            appendUtf8(out_.utf8_, c);
        }
        written_ += int(end - from_);
        from_ = end;
    }

    // The original words [start, end) as the engine's phoneme input, its words paired
    // with the original ones; extra phoneme words stand for the last original word.
    void putPhonemes(int start, int end, std::string_view ph, const Lexicon::WordSpan* originals,
                     int originalCount) {
        copyUpTo(size_t(start));
        std::string& utf8 = out_.utf8_;
        // A "[" just before would make a "[[[" of the phoneme brackets.
        if (!utf8.empty() && utf8.back() == '[') utf8.back() = ' ';
        SpeechRewrite::Segment seg = beginSegment(start, end);
        utf8 += "[[";
        written_ += 2;
        int phonemeWords = 0;
        for (size_t k = 0; k < ph.size(); ++k)
            if (ph[k] != ' ' && (k == 0 || ph[k - 1] == ' ')) {
                out_.rewrittenWords_.push_back(written_ + int(k));
                ++phonemeWords;
            }
        utf8.append(ph);
        written_ += int(ph.size());  // phoneme names are ASCII
        utf8 += "]]";
        written_ += 2;
        for (int k = 0; k < std::max(phonemeWords, 1); ++k)
            out_.originalWords_.push_back(originals[std::min(k, originalCount - 1)]);
        if (phonemeWords == 0) out_.rewrittenWords_.push_back(seg.rewrittenStart);
        endSegment(seg, std::max(phonemeWords, 1));
    }

    // The marked words that begin before position, each spoken as its mark says.
    void putMarkedBefore(int position) {
        for (; nextMarked_ < marked_.size() && marked_[nextMarked_].start < position;
             ++nextMarked_) {
            const MarkedWord& w = marked_[nextMarked_];
            const std::u32string plain =
                withoutStressMarks(text_.substr(size_t(w.start), size_t(w.length)));
            const std::string ph =
                w.mark >= 0 && markedWord_ ? markedWord_(plain, w.vowelIndex) : std::string();
            if (ph.empty()) {
                putPlain(w, plain);
            } else {
                const Lexicon::WordSpan original{w.start, w.length};
                putPhonemes(w.start, w.start + w.length, ph, &original, 1);
            }
        }
    }

private:
    // A marked word as written without its marks: one word, the original one.
    void putPlain(const MarkedWord& w, std::u32string_view plain) {
        copyUpTo(size_t(w.start));
        SpeechRewrite::Segment seg = beginSegment(w.start, w.start + w.length);
        for (const char32_t c : plain) appendUtf8(out_.utf8_, c);
        written_ += int(plain.size());
        out_.rewrittenWords_.push_back(seg.rewrittenStart);
        out_.originalWords_.push_back({w.start, w.length});
        endSegment(seg, 1);
    }

    SpeechRewrite::Segment beginSegment(int originalStart, int originalEnd) const {
        SpeechRewrite::Segment seg;
        seg.rewrittenStart = written_;
        seg.originalStart = originalStart;
        seg.originalEnd = originalEnd;
        seg.firstWord = int(out_.rewrittenWords_.size());
        return seg;
    }

    void endSegment(SpeechRewrite::Segment seg, int wordCount) {
        seg.rewrittenEnd = written_;
        seg.wordCount = wordCount;
        out_.segments_.push_back(seg);
        from_ = size_t(seg.originalEnd);
    }

    std::u32string_view text_;
    const std::vector<MarkedWord>& marked_;
    const MarkedPhonemes& markedWord_;
    SpeechRewrite& out_;
    int written_ = 0;  // characters in the rewritten text so far
    size_t from_ = 0;  // the original text up to here is written
    size_t nextMarked_ = 0;
};

SpeechRewrite
rewriteForSpeech(std::u32string_view text, const Lexicon& lexicon,
                 const std::function<std::string_view(int)>& phonemes,
                 const std::function<std::string(std::u32string_view, int)>& markedWord) {
    SpeechRewrite out;
    const std::vector<MarkedWord> marked = findStressMarks(text);
    std::vector<Lexicon::WordSpan> words;
    const std::vector<Lexicon::Match> matches =
        lexicon.empty() ? std::vector<Lexicon::Match>() : lexicon.find(text, &words);
    if (matches.empty() && marked.empty()) return out;
    out.utf8_.reserve(text.size() * 2 + matches.size() * 16 + marked.size() * 16);
    SpeechRewriteBuilder builder(text, marked, markedWord, out);
    for (const Lexicon::Match& m : matches) {
        // A word the text marks is spoken as marked, not as the dictionary says.
        builder.putMarkedBefore(m.start + m.length);
        if (m.start < int(builder.copied())) continue;
        const std::string_view ph = phonemes(m.entry);
        if (ph.empty()) continue;
        builder.putPhonemes(m.start, m.start + m.length, ph, &words[size_t(m.firstWord)], m.words);
    }
    builder.putMarkedBefore(int(text.size()));
    if (out.segments_.empty()) {
        out.utf8_.clear();
        return out;
    }
    builder.copyUpTo(text.size());
    return out;
}

}  // namespace zv
