/*
 * Turns the command line's texts into UTF-8 bytes and writes them out, flushing each time so that
 * text without a line end shows at once. Messages that may hold CR pass through plain() on their
 * way to printErr().
 */
#include "ConsoleOutput.h"

#include "HeadlessRecording.h"

#include <cstdio>

namespace zv {

void printOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printErr(const QString& text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString plain(QString text) {
    // CRLF goes first: were lone CRs replaced before it, one CRLF would become two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

UserMessages toStandardError() {
    return {[](const QString& t) { printErr(plain(t)); },
            [](const QString& t) { printErr(plain(t)); }};
}

int badArgument(const QString& message) {
    printErr(QStringLiteral("zvuchar: ") + message);
    return kExitBadArguments;
}

int failure(const QString& message) {
    printErr(QStringLiteral("zvuchar: ") + plain(message));
    return kExitError;
}

QString elided(const QString& value) {
    constexpr qsizetype kShown = 40;
    return value.size() <= kShown ? value : value.left(kShown) + QStringLiteral("…");
}

}  // namespace zv
