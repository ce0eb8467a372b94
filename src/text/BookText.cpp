/*
 * Converts Unicode text to Windows-1251 paragraph by paragraph and prepares XML for reading.
 * startXml hands a document to the reader, HtmlEntities supplies the characters behind entity
 * names the reader does not know, and ParagraphText converts each piece of text as it arrives,
 * carrying its spacing state from one call to the next. ParagraphText::toCp1251 has to be the last
 * call on an object, because it gives the gathered string away. Replaced characters are not noted
 * one by one: their number is the question marks in the output less those in the source.
 */
#include "BookText.h"

#include "Cp1251.h"
#include "MessageTranslation.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace zv {
namespace {
// These vanish without leaving a space, so a word with a soft hyphen inside it stays one word.
bool isInvisible(char16_t ch) {
    return ch == 0x00AD || (ch >= 0x200B && ch <= 0x200F) || ch == 0x2060 || ch == 0xFEFF;
}

// The control characters and Unicode's spaces (en, em, thin, ideographic, the line and
// paragraph separators...) but the no-break space, which a text keeps.
bool isBlank(char16_t ch) {
    if (ch <= 0x20) return true;
    // Settles nearly all letters before the long list below. The no-break space, 0xA0, falls in
    // this range too, which is why it counts as plain text.
    if (ch < 0x85 || (ch > 0x85 && ch < 0x1680)) return false;  // Latin, Greek, Cyrillic...
    return ch == 0x85 || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 ||
           ch == 0x2029 || ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

// Characters copied as they stand: neither blank nor invisible.
bool isPlain(char16_t ch) { return ch > 0x20 && (ch < 0x80 || (!isBlank(ch) && !isInvisible(ch))); }

// XHTML's Latin-1 entities name the code points 160 to 255 in order.
constexpr std::array<const char*, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

struct NamedEntity {
    const char* name;
    char16_t ch;
};
constexpr NamedEntity kOtherEntities[] = {
    {"OElig", 0x0152},  {"oelig", 0x0153}, {"Scaron", 0x0160}, {"scaron", 0x0161},
    {"Yuml", 0x0178},   {"fnof", 0x0192},  {"circ", 0x02C6},   {"tilde", 0x02DC},
    {"ensp", 0x2002},   {"emsp", 0x2003},  {"thinsp", 0x2009}, {"zwnj", 0x200C},
    {"zwj", 0x200D},    {"lrm", 0x200E},   {"rlm", 0x200F},    {"ndash", 0x2013},
    {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"bdquo", 0x201E},  {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"bull", 0x2022},  {"hellip", 0x2026}, {"permil", 0x2030},
    {"prime", 0x2032},  {"Prime", 0x2033}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A},
    {"oline", 0x203E},  {"frasl", 0x2044}, {"euro", 0x20AC},   {"trade", 0x2122},
    {"larr", 0x2190},   {"uarr", 0x2191},  {"rarr", 0x2192},   {"darr", 0x2193},
    {"harr", 0x2194},   {"minus", 0x2212}, {"infin", 0x221E},  {"ne", 0x2260},
    {"le", 0x2264},     {"ge", 0x2265},    {"numero", 0x2116},
};

// Built on the first call and shared afterwards. A Latin-1 name gets its code point from its index
// alone: "copy" is at index 9, so it becomes 0xA0 + 9 = 0xA9. A name added or moved in that array
// would shift the ones after it.
const QHash<QString, QChar>& entityTable() {
    static const QHash<QString, QChar> table = [] {
        QHash<QString, QChar> t;
        for (size_t i = 0; i < kLatin1Names.size(); ++i)
            t.insert(QString::fromLatin1(kLatin1Names[i]), QChar(static_cast<char16_t>(0xA0 + i)));
        for (const NamedEntity& e : kOtherEntities)
            t.insert(QString::fromLatin1(e.name), QChar(e.ch));
        return t;
    }();
    return table;
}

bool isWindows1251(const QByteArray& name) {
    const QByteArray n = name.trimmed().toLower();
    return n == "windows-1251" || n == "cp1251" || n == "x-cp1251" || n == "win-1251";
}

// The encoding named by the XML declaration at the start of the bytes, if any.
QByteArray declaredEncoding(const QByteArray& bytes) {
    // The declaration has to be the very first bytes. After a byte-order mark, or in UTF-16, the
    // test fails, the result is empty and startXml leaves the encoding to Qt.
    const QByteArray head = bytes.left(256);
    if (!head.startsWith("<?xml")) return {};
    const qsizetype end = head.indexOf("?>");
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const auto m = encoding.match(QString::fromLatin1(head.left(end < 0 ? head.size() : end)));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}
}  // namespace

// Adds to *replaced and does not reset it, so one counter can serve several calls. If the text has
// one "?" of its own and one character without a form in the code page, the output has two and the
// count grows by 2 - 1 = 1.
std::string toCp1251Counting(QStringView text, qsizetype* replaced) {
    std::string out = needsFoldingToCp1251(text) ? toCp1251(foldToCp1251(text)) : toCp1251(text);
    // Every "?" beyond those of the text itself stands for a character the code page lacks.
    if (replaced)
        *replaced += std::count(out.begin(), out.end(), '?') - text.count(QLatin1Char('?'));
    return out;
}

// Copies runs of plain characters and looks at what lies between them. A blank only sets
// pendingSpace_, and the space is written when the next run arrives, even in a later call: "one "
// followed by " two" gives "one two". Spaces at the end of a paragraph are therefore never
// written.
void ParagraphText::add(QStringView text) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.data());
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t* run = p;
        while (p < end && isPlain(*p)) ++p;
        if (p > run) {
            if (pendingSpace_) text_ += ' ';
            pendingSpace_ = false;
            inParagraph_ = true;
            const QStringView plain(run, p - run);
            if (needsFoldingToCp1251(plain))
                appendCp1251(text_, foldToCp1251(plain));
            else
                appendCp1251(text_, plain);
            // Counted in the source run, before conversion, so that toCp1251 can tell these from
            // replacements.
            questions_ += std::count(run, p, u'?');
        }
        // Blanks before the first plain character leave pendingSpace_ false, so a paragraph cannot
        // begin with a space. Invisible characters leave the flag as it was.
        for (; p < end && !isPlain(*p); ++p)
            if (isBlank(*p)) pendingSpace_ = inParagraph_;
    }
}

// Writes nothing when no plain character came since the last paragraph end, so repeated calls add
// no empty lines; emptyLine is the way to get one.
void ParagraphText::endParagraph() {
    if (inParagraph_) text_ += "\r\n";
    inParagraph_ = false;
    pendingSpace_ = false;
}

void ParagraphText::emptyLine() {
    endParagraph();
    text_ += "\r\n";
}

// The count is taken before the string is moved out. questions_ is not reset, so the object is not
// ready to gather a second text.
std::string ParagraphText::toCp1251(qsizetype* replaced) {
    endParagraph();
    if (replaced) *replaced += std::count(text_.begin(), text_.end(), '?') - questions_;
    return std::move(text_);
}

// An offset outside the text is clamped, giving the whole text or an empty string. One byte is one
// character here, so an offset cannot split a character.
QString ParagraphText::textSince(qsizetype from) const {
    from = std::clamp<qsizetype>(from, 0, size());
    return fromCp1251(std::string_view(text_).substr(static_cast<size_t>(from))).simplified();
}

// Names are case-sensitive: "dagger" and "Dagger" are different characters.
QString HtmlEntities::resolveUndeclaredEntity(const QString& name) {
    const auto it = entityTable().constFind(name);
    return it == entityTable().cend() ? QString() : QString(*it);
}

void startXml(QXmlStreamReader& reader, const QByteArray& bytes) {
    if (isWindows1251(declaredEncoding(bytes)))
        reader.addData(
            fromCp1251(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
    else
        reader.addData(bytes);
}

QString xmlErrorText(const QXmlStreamReader& reader) {
    // The reader's own message goes in last, so a "%1" inside it is not taken for a place to fill.
    return Messages::tr("строка %1, столбец %2: %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

}  // namespace zv
