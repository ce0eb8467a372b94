#pragma once
// A stored colour value: 0x00BBGGRR for an RGB colour, or 0xFF000000 plus the index of a
// system colour (5 the window background, 8 the window text: -16777211 and -16777208).
#include <QColor>
#include <QPalette>

namespace zv {

inline constexpr int kWindowBackgroundColor = -16777211;  // 0xFF000005
inline constexpr int kWindowTextColor = -16777208;        // 0xFF000008

// The colour a value shows in. System colours come from the palette: the window
// background is the background of text controls, the window text their text.
QColor colorFromValue(int value, const QPalette& palette);

// The RGB value of a colour.
int colorValueOf(const QColor& color);

// A value as it was applied to a control, with the colour it showed: a control that still
// shows that colour keeps the value (a system colour stays a system colour); one that
// shows another colour now has that colour's RGB value.
struct AppliedColor {
    int value = kWindowBackgroundColor;
    QColor shown;
    int valueFor(const QColor& current) const {
        return current == shown ? value : colorValueOf(current);
    }
};

}  // namespace zv
