#pragma once
// A text control's font as one line of seven fields joined by "|": colour, height, face
// name, pitch, pixels per inch, size in points, and four style letters ("y" or "n" for
// bold, italic, underline, strike-out), e.g. "-16777208|-11|MS Sans Serif|0|96|8|nnnn".
#include <QFont>
#include <QString>
#include <string>
#include <string_view>

namespace zv {

struct FontDescription {
    int color = -16777208;  // a colour value (see ColorValue.h): the window-text colour
    int height = -11;       // negative: character height in pixels without internal leading
    QString name = QStringLiteral("MS Sans Serif");
    int pitch = 0;  // 0 default, 1 variable, 2 fixed
    int pixelsPerInch = 96;
    int size = 8;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontDescription&) const = default;
};

// The text's start font, as a FontText.
inline constexpr std::string_view kDefaultFontText = "-16777208|-11|MS Sans Serif|0|96|8|nnnn";

// The height a size gives at a resolution: -(size x pixels per inch / 72), halves away from zero.
int fontHeightFor(int size, int pixelsPerInch);

// Windows-1251 bytes.
std::string FontToText(const FontDescription& font);

// Applies a FontText to the font, field by field in the order colour, height, face name,
// pitch, pixels per inch, size; the size then decides the height. Repeated "|" count as
// one. The four characters after the "|" that ends the size are the style letters; a
// missing letter reads as "n". An empty text leaves the font as it is. A numeric field that
// is not a whole number raises Error("'<field>' is not a valid integer value"); the
// fields before it stay applied.
void TextToFont(std::string_view text, FontDescription& font);

// The Qt font for a description, on a screen of the given resolution: the face, the
// style, and the height in pixels (so a stored 8-point font at 96 pixels per inch is 11
// pixels high, as it was where it was stored). A height of 0 keeps the base's size.
QFont fontFor(const FontDescription& font, QFont base, int screenDpi);

// A description of a Qt font at the screen's resolution; colour stays the default.
FontDescription describeFont(const QFont& font, int screenDpi);

// A description as it was applied to a control, with the font it gave: a control that
// still shows that font keeps the description field for field; another font is described
// anew.
struct AppliedFont {
    FontDescription description;
    QFont shown;
    FontDescription describe(const QFont& current, int screenDpi) const {
        return current == shown ? description : describeFont(current, screenDpi);
    }
};

}  // namespace zv
