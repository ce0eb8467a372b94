#include "BookFormats.h"

#include "BookText.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdint>

namespace zv {

namespace {
// Well-formed UTF-8 as the decoder takes it: no overlong forms, no surrogates, nothing
// beyond U+10FFFF. A text in a single-byte code page fails at its first letter, so the
// whole text is not decoded only to be thrown away.
bool isWellFormedUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        std::uint32_t code;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (end - p <= more) return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[k] & 0x3Fu);
        }
        if (more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return false;
        if (more == 3 && (code < 0x10000 || code > 0x10FFFF)) return false;
        p += more + 1;
    }
    return true;
}
}  // namespace

std::optional<std::string> decodeUtf8Text(std::string_view bytes, qsizetype* replaced) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::nullopt;  // ASCII reads the same either way
    if (!isWellFormedUtf8(bytes)) return std::nullopt;
    // Stateless: a sequence cut off at the end is an error, not held back for more input.
    // A leading byte-order mark is dropped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return std::nullopt;
    return toCp1251Counting(text, replaced);
}

}  // namespace zv
