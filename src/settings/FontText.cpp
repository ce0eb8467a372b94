/*
 * Converts a font description to and from its one-line stored text, and to and from a Qt font.
 * Heights are in pixels while Qt is given points, so both Qt conversions need the screen's
 * resolution. Size and resolution decide the height whenever a description is read or built.
 */
#include "FontText.h"

#include "Convert.h"
#include "Cp1251.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace zv {

// Size 8 at 96 gives 768; adding 36 and dividing by 72 gives 11, returned as -11. The 64-bit
// product cannot overflow, and the result is clamped to the int range.
int fontHeightFor(int size, int pixelsPerInch) {
    const std::int64_t product = std::int64_t(size) * pixelsPerInch;
    const std::int64_t magnitude = (std::llabs(product) + 36) / 72;  // halves away from zero
    const std::int64_t height = product < 0 ? magnitude : -magnitude;
    constexpr std::int64_t lo = std::numeric_limits<int>::min(),
                           hi = std::numeric_limits<int>::max();
    return int(height < lo ? lo : height > hi ? hi : height);
}

std::string FontToText(const FontDescription& font) {
    auto letter = [](bool on) { return on ? 'y' : 'n'; };
    std::string out = std::to_string(font.color) + "|" + std::to_string(font.height) + "|" +
                      toCp1251(font.name) + "|" + std::to_string(font.pitch) + "|" +
                      std::to_string(font.pixelsPerInch) + "|" + std::to_string(font.size) + "|";
    // The letters must keep the order of the styles array in TextToFont, which reads them by
    // position.
    out += letter(font.bold);
    out += letter(font.italic);
    out += letter(font.underline);
    out += letter(font.strikeOut);
    return out;
}

void TextToFont(std::string_view text, FontDescription& font) {
    if (text.empty()) return;
    std::size_t pos = 0;
    // Skips every "|" in front, then takes the characters up to the next "|" or the end;
    // the "|" that ends the field stays in front.
    auto field = [&] {
        while (pos < text.size() && text[pos] == '|') ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != '|') ++pos;
        return fromCp1251(text.substr(start, pos - start));
    };
    // Each call to field moves pos on, so these statements must stay in stored order. A throwing
    // strToInt leaves the later fields and the styles untouched.
    font.color = strToInt(field());
    font.height = strToInt(field());
    font.name = field();
    font.pitch = strToInt(field());
    font.pixelsPerInch = strToInt(field());
    font.size = strToInt(field());
    // Replaces the stored height, which still had to parse as a number.
    font.height = fontHeightFor(font.size, font.pixelsPerInch);

    bool* const styles[] = {&font.bold, &font.italic, &font.underline, &font.strikeOut};
    // pos now rests on the "|" after the size, or at the text's end, in which case all four styles
    // become false.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = pos + 1 + i;  // after the "|" that ends the size field
        *styles[i] = pos < text.size() && at < text.size() && text[at] == 'y';
    }
}

QFont fontFor(const FontDescription& font, QFont base, int screenDpi) {
    base.setFamily(font.name);
    if (font.height != 0 && screenDpi > 0) {
        // Kept within what a text control can show, whatever the file says.
        const double pixels = std::clamp(std::abs(double(font.height)), 1.0, 1000.0);
        // Qt takes points here: 11 pixels on a 96 dpi screen become 8.25 points.
        base.setPointSizeF(pixels * 72.0 / screenDpi);
    }
    base.setFixedPitch(font.pitch == 2);
    base.setBold(font.bold);
    base.setItalic(font.italic);
    base.setUnderline(font.underline);
    base.setStrikeOut(font.strikeOut);
    return base;
}

FontDescription describeFont(const QFont& font, int screenDpi) {
    FontDescription d;
    d.name = font.family();
    d.pixelsPerInch = screenDpi;
    // pointSizeF is -1 for a font set in pixels, so its size is worked out from the pixels: 16 at
    // 96 dpi give 12 points.
    d.size = font.pointSizeF() > 0
                 ? int(std::lround(font.pointSizeF()))
                 : int(std::lround(font.pixelSize() * 72.0 / std::max(screenDpi, 1)));
    d.height = fontHeightFor(d.size, screenDpi);
    // Qt tells only fixed or not, so a variable pitch of 1 comes back as 0.
    d.pitch = font.fixedPitch() ? 2 : 0;
    d.bold = font.bold();
    d.italic = font.italic();
    d.underline = font.underline();
    d.strikeOut = font.strikeOut();
    return d;
}

}  // namespace zv
