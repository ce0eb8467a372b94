/*
 * Reads the whole numbers typed into the dialogue panel's fields and turns offsets back into text
 * for them.
 */
#include "DialogueValues.h"

namespace zv {

std::optional<int> panelValue(const QString& text, int min, int max) {
    QString t = text.trimmed();
    const bool plus = t.startsWith(u'+');
    if (plus) t.remove(0, 1);
    // Once a "+" is removed a digit must follow, so "+-3" gives nullopt.
    if (t.isEmpty() || !(t[0].isDigit() || (!plus && t[0] == u'-'))) return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok || v < min || v > max) return std::nullopt;
    return v;
}

QString offsetText(int value) {
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

}  // namespace zv
