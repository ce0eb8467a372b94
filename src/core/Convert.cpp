#include "Convert.h"

#include "Error.h"

#include <climits>
#include <optional>

namespace zv {
namespace {
int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f')
        d = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F')
        d = u - u'A' + 10;
    return d < base ? d : -1;
}

// The value of `digits` in `base`: one digit at least and nothing else (no sign, no
// blank), and no more than an int holds once the sign is applied.
std::optional<int> parseDigits(QStringView digits, int base, bool negative) {
    if (digits.isEmpty()) return std::nullopt;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long v = 0;
    for (QChar c : digits) {
        const int d = digitValue(c, base);
        if (d < 0) return std::nullopt;
        v = v * base + d;
        if (v > limit) return std::nullopt;
    }
    return static_cast<int>(negative ? -v : v);
}
}  // namespace

int strToInt(const QString& text) {
    // Leading spaces are skipped, as the run-time library does; anything trailing is an error.
    QStringView s(text);
    while (!s.isEmpty() && s.front() == u' ') s = s.mid(1);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    std::optional<int> value;
    if (s.startsWith(u'$'))
        value = parseDigits(s.mid(1), 16, negative);
    else if (s.startsWith(u"0x", Qt::CaseInsensitive))
        value = parseDigits(s.mid(2), 16, negative);
    else
        value = parseDigits(s, 10, negative);
    if (!value) throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return *value;
}

}  // namespace zv
