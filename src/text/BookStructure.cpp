#include "BookStructure.h"

#include "Cp1251.h"
#include "FormatText.h"
#include "MessageTranslation.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace zv {

QString imageMimeOf(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xD8\xFF")) return QStringLiteral("image/jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return QStringLiteral("image/png");
    return {};
}

void takeCover(BookInfo& info, QByteArray bytes, QStringList* notes) {
    info.cover.clear();
    info.coverMime.clear();
    if (bytes.isEmpty()) return;
    QString note;
    const QString mime = imageMimeOf(bytes);
    if (mime.isEmpty())
        note = Messages::tr("Обложка пропущена: это не изображение JPEG или PNG");
    else if (bytes.size() > kMaxCoverBytes)
        note = coverTooLarge();
    if (!note.isEmpty()) {
        if (notes) notes->append(note);
        return;
    }
    info.cover = std::move(bytes);
    info.coverMime = mime;
}

int yearOf(QStringView date) {
    static const QRegularExpression year(QStringLiteral("(?<!\\d)(\\d{4})(?!\\d)"));
    const auto m = year.match(date);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString simplifiedTitle(QStringView text) { return text.toString().simplified(); }

namespace {
bool isBlankByte(unsigned char b) { return b <= 0x20 || b == 0xA0; }

// Ordinal words that follow Глава, Часть, Книга: "первая", "двадцать пятая", "последняя".
const QRegularExpression& numberedHeading() {
    static const QRegularExpression re(
        QStringLiteral("^(глава|часть|книга)(\\s*[.:№-]?\\s*(\\d+|[ivxlcdm]+)\\b|\\s+(перв|втор|"
                       "трет|четв[её]рт|пят|шест|седьм|восьм|девят|десят|\\w+надцат|двадцат|"
                       "тридцат|сорок|последн|заключительн)\\w*|\\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Пролог and the like stand alone, or with a colon, a dot or a dash before a name of
// their own, or with a short name ("Предисловие автора") that is no sentence.
const QRegularExpression& namedHeading() {
    static const QRegularExpression re(
        QStringLiteral("^(пролог|эпилог|предисловие|послесловие)(\\s*$|\\s*[.:-]|\\s+[^.!?]{1,40}$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& numberLine() {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,4}|M{0,3}(CM|CD|D?C{0,3})(XC|XL|L?X{0,3})(IX|IV|V?I{0,3}))\\.?$"));
    return re;
}

// Whether a line that begins with this byte (Windows-1251) could be a heading at all:
// a digit, a dot, a Roman numeral's letter, or the first letter of Глава, Часть, Книга,
// Пролог, Эпилог, Предисловие or Послесловие in either case. Most lines of a book begin
// otherwise, and are passed over without being decoded.
constexpr std::array<bool, 256> makeHeadingStarts() {
    std::array<bool, 256> t{};
    for (int b = '0'; b <= '9'; ++b) t[b] = true;
    for (char c : {'.', 'M', 'C', 'D', 'X', 'L', 'V', 'I'}) t[static_cast<unsigned char>(c)] = true;
    // Г г Ч ч К к П п Э э
    for (int b : {0xC3, 0xE3, 0xD7, 0xF7, 0xCA, 0xEA, 0xCF, 0xEF, 0xDD, 0xFD}) t[b] = true;
    return t;
}
constexpr std::array<bool, 256> kHeadingStarts = makeHeadingStarts();

bool isHeading(const QString& line) {
    if (line.isEmpty() || line.size() > 120) return false;
    if (numberLine().match(line).hasMatch()) return line != QLatin1String(".");
    return numberedHeading().match(line).hasMatch() || namedHeading().match(line).hasMatch();
}
}  // namespace

std::vector<BookChapter> headingChapters(std::string_view text) {
    std::vector<BookChapter> chapters;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::size_t a = start, b = end;
        while (a < b && isBlankByte(static_cast<unsigned char>(text[a]))) ++a;
        while (b > a && isBlankByte(static_cast<unsigned char>(text[b - 1]))) --b;
        // Only short lines are worth decoding: a heading is never a long paragraph.
        if (b > a && b - a <= 120 && kHeadingStarts[static_cast<unsigned char>(text[a])]) {
            const QString line = fromCp1251(text.substr(a, b - a));
            if (isHeading(line))
                chapters.push_back({line.simplified(), static_cast<qsizetype>(start), 0});
        }
        start = end + 1;
    }
    return chapters;
}

std::string formatBook(ProgressOverlay& overlay, std::string_view loaded, BookInfo& book) {
    auto& chapters = book.chapters;
    const auto length = static_cast<qsizetype>(loaded.size());
    std::erase_if(chapters, [length](const BookChapter& c) {
        return c.position < 0 || c.position >= length;
    });
    std::stable_sort(chapters.begin(), chapters.end(), [](const BookChapter& a, const BookChapter& b) {
        return a.position < b.position;
    });
    std::vector<qsizetype> positions;
    positions.reserve(chapters.size());
    for (const BookChapter& c : chapters) positions.push_back(c.position);
    std::string text = FormatText(overlay, loaded, &positions);
    for (size_t i = 0; i < chapters.size(); ++i) chapters[i].position = positions[i];
    // A heading the formatting dropped at the end leaves a chapter without text.
    const auto formatted = static_cast<qsizetype>(text.size());
    std::erase_if(chapters, [formatted](const BookChapter& c) { return c.position >= formatted; });
    if (chapters.empty() && !book.title.isEmpty()) chapters.push_back({book.title, 0, 0});
    return text;
}

}  // namespace zv
