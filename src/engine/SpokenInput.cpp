#include "SpokenInput.h"

#include "Cp1251.h"
#include "Utf8.h"

#include <atomic>

namespace zv {

namespace {
std::atomic<bool> normalised{true};
// A character the code page lacks stands as this unassigned byte while the normaliser
// runs (it is no letter, digit or sign of any rule) and comes back from the original.
constexpr unsigned char kForeign = 0x98;
}  // namespace

void setNormalisedSpeech(bool on) { normalised = on; }
bool normalisedSpeech() { return normalised; }

SpokenInput::SpokenInput(std::u32string_view chars, const Lexicon* lexicon) {
    std::string bytes;
    bytes.reserve(chars.size());
    for (const char32_t c : chars)
        bytes.push_back(c < 0x10000 && cp1251CanHold(char16_t(c))
                            ? char(unicodeToCp1251(char16_t(c)))
                            : char(kForeign));
    std::vector<std::pair<int, int>> keep;
    if (lexicon && !lexicon->empty())
        for (const Lexicon::Match& m : lexicon->find(chars)) keep.emplace_back(m.start, m.length);
    spoken_ = normaliseRussian(bytes, keep);
    if (!spoken_.changed()) return;
    const std::string& text = spoken_.text();
    utf8_.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == kForeign) {
            const int o = spoken_.originalOf(int(i));
            appendUtf8(utf8_, o < int(chars.size()) ? chars[size_t(o)] : U' ');
        } else {
            appendUtf8(utf8_, cp1251ToUnicode(b));
        }
    }
}

void SpokenInput::toOriginal(WordMark& mark) const {
    int start = 0, length = 0;
    spoken_.toOriginal(mark.start, mark.length, start, length);
    mark.start = start;
    mark.length = length;
}

}  // namespace zv
