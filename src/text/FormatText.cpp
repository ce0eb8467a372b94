#include "FormatText.h"

#include "MessageTranslation.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zv {
namespace {
// One table for the whole line: 0 marks a blank byte (0 to 32), to be trimmed or
// merged; every other byte maps to what it becomes. The no-break space maps to a space
// only after the blanks are handled, so it is never trimmed or merged.
constexpr std::array<unsigned char, 256> makeTable() {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = b <= 32 ? 0 : static_cast<unsigned char>(b);
    t[0xA0] = 0x20;
    for (int b : {0x96, 0x97, 0xAD}) t[b] = 0x2D;
    for (int b : {0x84, 0x93, 0x94, 0xAB, 0xBB}) t[b] = 0x22;
    return t;
}
constexpr std::array<unsigned char, 256> kTable = makeTable();
}  // namespace

int progressPercent(std::size_t position, std::size_t length) {
    if (length == 0) return 0;
    const unsigned long long scaled = static_cast<unsigned long long>(position) * 100;
    unsigned long long q = scaled / length;
    const unsigned long long twiceRest = (scaled % length) * 2;
    if (twiceRest > length || (twiceRest == length && (q & 1))) ++q;
    return static_cast<int>(q);
}

std::string FormatText(ProgressOverlay& overlay, std::string_view source) {
    return FormatText(overlay, source, nullptr);
}

std::string FormatText(ProgressOverlay& overlay, std::string_view source,
                       std::vector<qsizetype>* positions) {
    std::size_t mapped = 0;  // positions before this one are moved already
    const std::size_t toMap = positions ? positions->size() : 0;
    overlay.setCaption(Messages::tr("Подождите, идет форматирование текста..."));
    overlay.setVisible(true);
    overlay.setProgress(0);
    overlay.processPendingMessages();

    const std::size_t L = source.size();
    const auto* const src = reinterpret_cast<const unsigned char*>(source.data());
    // Each piece runs through a CR (or to the end of the source) and gives at most its own
    // bytes plus a CR LF, so the source plus two bytes per CR, and two for a last piece
    // without one, always holds the result, whatever the line ends (a lone CR makes the
    // result longer than the source).
    const std::size_t pieces = static_cast<std::size_t>(std::count(src, src + L, '\r')) + 1;
    std::string result;
    result.resize(L + 2 * pieces);
    auto* const out = reinterpret_cast<unsigned char*>(result.data());
    std::size_t w = 0;

    // p is 0-based. The loop ends once p stands on the last byte or the one before it: a
    // source ending in CR LF then has its last line handled, and its final LF adds nothing.
    std::size_t p = 0;
    while (p + 2 < L) {
        overlay.setProgress(progressPercent(p + 1, L));
        // The piece runs from p through the next CR; a source without a final CR ends
        // the piece at its last byte instead of running on forever.
        const void* cr = std::memchr(src + p, '\r', L - p);
        const std::size_t c =
            cr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - src) : L - 1;
        // Without branches: a blank byte is written as a space only when it opens a run
        // after something kept; a run at the end of the piece is taken back below.
        const std::size_t start = w;
        // Every position within the piece goes to where the piece's text begins.
        for (; mapped < toMap && std::size_t((*positions)[mapped]) <= c; ++mapped)
            (*positions)[mapped] = static_cast<qsizetype>(start);
        bool prevBlank = true;  // blanks at the start are dropped
        for (std::size_t i = p; i <= c; ++i) {
            const unsigned char m = kTable[src[i]];
            const bool blank = m == 0;
            out[w] = blank ? ' ' : m;
            w += !blank | !prevBlank;
            prevBlank = blank;
        }
        if (prevBlank && w > start) --w;
        // A piece shorter than 2 adds nothing.
        if (w - start < 2) {
            w = start;
        } else {
            out[w++] = '\r';
            out[w++] = '\n';
        }
        p = c + 1;
    }
    result.resize(w);
    for (; mapped < toMap; ++mapped) (*positions)[mapped] = static_cast<qsizetype>(w);

    overlay.setProgress(100);
    overlay.setVisible(false);
    return result;
}

}  // namespace zv
