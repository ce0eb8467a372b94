/*
 * Parses an integer in a long long first and narrows it only after a range check, with one error
 * for every kind of rejected text.
 */
#include "Convert.h"

#include "Error.h"

namespace zv {

int strToInt(const QString& text) {
    // Leading spaces are skipped, as the run-time library does; anything trailing is an error.
    qsizetype first = 0;
    while (first < text.size() && text[first] == u' ') ++first;
    const QString s = text.mid(first);
    bool ok = false;
    long long v = 0;
    if (!s.isEmpty()) {
        QString body = s;
        bool neg = false;
        if (body.startsWith(u'-') || body.startsWith(u'+')) {
            neg = body.startsWith(u'-');
            body = body.mid(1);
        }
        if (body.startsWith(u'$'))
            v = body.mid(1).toLongLong(&ok, 16);
        else if (body.startsWith(u"0x", Qt::CaseInsensitive))
            v = body.mid(2).toLongLong(&ok, 16);
        else {
            ok = !body.isEmpty();
            // toLongLong alone would accept surrounding spaces and a second sign, so each
            // character must be an ASCII digit first.
            for (QChar c : body)
                if (!c.isDigit() || c.unicode() > '9') ok = false;
            if (ok) v = body.toLongLong(&ok, 10);
        }
        if (ok && (body.startsWith(u'+') || body.startsWith(u'-'))) ok = false;
        if (neg) v = -v;
        // The sign is applied before this check, so "-2147483648" passes while "2147483648" and
        // "$FFFFFFFF" (4294967295) are rejected.
        if (ok && (v < INT_MIN || v > INT_MAX)) ok = false;
    }
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return static_cast<int>(v);
}

} // namespace zv
