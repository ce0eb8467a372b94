#include "BookFormats.h"

#include "BookText.h"

#include <QStringDecoder>
#include <algorithm>

namespace zv {

std::optional<std::string> decodeUtf8Text(std::string_view bytes, qsizetype* replaced) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::nullopt;  // ASCII reads the same either way
    // Stateless: a sequence cut off at the end is an error, not held back for more input.
    // A leading byte-order mark is dropped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return std::nullopt;
    return toCp1251Counting(text, replaced);
}

}  // namespace zv
