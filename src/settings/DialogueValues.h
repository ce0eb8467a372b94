#pragma once
// The values of the dialogue panel as its fields show them: a pitch offset with its sign
// ("+3", "0", "-2"), a pause in milliseconds.
#include <QString>
#include <optional>

namespace zv {

// The whole number a field holds, when it lies in [min, max]: blanks around it and a
// leading "+" are allowed; nullopt for anything else.
std::optional<int> panelValue(const QString& text, int min, int max);

// An offset as the panel shows it: a positive one with its "+".
QString offsetText(int value);

}  // namespace zv
