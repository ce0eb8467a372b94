// Folding Unicode into what Windows-1251 holds.
#include "Cp1251.h"

#include <algorithm>

namespace zv {
namespace {

bool isStressAccent(char16_t c) { return c == 0x0301 || c == 0x0300 || c == 0x0341 || c == 0x0340; }

// Letters that Unicode does not decompose, and typographic characters, with their near
// forms. Sorted by code point.
struct Near {
    char16_t ch;
    const char16_t* form;
};
constexpr Near kNear[] = {
    // Currency signs the code page lacks: the forms a Russian text writes them in, which
    // the normaliser reads ("20 руб.", "GBP 5").
    {0x00A3, u"GBP"},    {0x00A5, u"JPY"},
    {0x00B4, u"`"},  // the spacing acute: a stress mark
    {0x00C6, u"AE"},     {0x00D0, u"D"},      {0x00D7, u"x"},      {0x00D8, u"O"},
    {0x00DE, u"Th"},     {0x00DF, u"ss"},     {0x00E6, u"ae"},     {0x00F0, u"d"},
    {0x00F8, u"o"},      {0x00FE, u"th"},     {0x0110, u"D"},      {0x0111, u"d"},
    {0x0126, u"H"},      {0x0127, u"h"},      {0x0131, u"i"},      {0x0141, u"L"},
    {0x0142, u"l"},      {0x014A, u"N"},      {0x014B, u"n"},      {0x0152, u"OE"},
    {0x0153, u"oe"},     {0x0166, u"T"},      {0x0167, u"t"},      {0x0180, u"b"},
    {0x0192, u"f"},      {0x01E4, u"G"},      {0x01E5, u"g"},      {0x0237, u"j"},
    {0x02B9, u"'"},      {0x02BA, u"\""},     {0x02BB, u"'"},      {0x02BC, u"'"},
    {0x02BD, u"'"},      {0x02C6, u"^"},      {0x02CA, u"`"},      {0x02CB, u"`"},
    {0x02DC, u"~"},      {0x03BC, u"\u00B5"}, {0x1680, u" "},      {0x1E9E, u"SS"},
    {0x2000, u" "},      {0x2001, u" "},      {0x2002, u" "},      {0x2003, u" "},
    {0x2004, u" "},      {0x2005, u" "},      {0x2006, u" "},      {0x2007, u"\u00A0"},
    {0x2008, u" "},      {0x2009, u" "},      {0x200A, u" "},      {0x200B, u""},
    {0x200C, u""},       {0x200D, u""},       {0x200E, u""},       {0x200F, u""},
    {0x2010, u"-"},      {0x2011, u"-"},      {0x2012, u"\u2013"}, {0x2015, u"\u2014"},
    {0x201B, u"'"},      {0x201F, u"\""},     {0x2023, u"\u2022"}, {0x2024, u"."},
    {0x2027, u"\u00B7"}, {0x202F, u"\u00A0"}, {0x2032, u"'"},      {0x2033, u"\""},
    {0x2034, u"'''"},    {0x2035, u"'"},      {0x2036, u"\""},     {0x2043, u"-"},
    {0x2044, u"/"},      {0x205F, u" "},      {0x2060, u""},       {0x20BD, u"руб."},       {0x2212, u"-"},
    {0x2215, u"/"},      {0x2217, u"*"},      {0x2219, u"\u00B7"}, {0x2236, u":"},
    {0x223C, u"~"},      {0x25E6, u"\u2022"}, {0x3000, u" "},      {0xFEFF, u""},
};

const char16_t* nearForm(char16_t c) {
    const auto it = std::lower_bound(std::begin(kNear), std::end(kNear), c,
                                     [](const Near& n, char16_t ch) { return n.ch < ch; });
    return it != std::end(kNear) && it->ch == c ? it->form : nullptr;
}

bool holdsAll(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return cp1251CanHold(c.unicode()); });
}

// One character that is neither Latin nor Cyrillic: as it is, its near form, or a
// compatibility form the code page holds (full-width forms, ligatures, "½"...).
void foldOther(QString& out, char16_t c) {
    if (cp1251CanHold(c)) {
        out += QChar(c);
    } else if (const char16_t* form = nearForm(c)) {
        out += QStringView(form);
    } else {
        const QString compat = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
        QString folded;
        bool found = compat != QString(QChar(c));
        for (qsizetype k = 0; found && k < compat.size(); ++k) {
            const char16_t part = compat[k].unicode();
            const char16_t* form = cp1251CanHold(part) ? nullptr : nearForm(part);
            if (cp1251CanHold(part))
                folded += QChar(part);
            else if (form)
                folded += QStringView(form);
            else
                found = false;
        }
        out += found ? folded : QStringLiteral("?");
    }
}

// A Latin letter and its combining marks: the letters of its compatibility decomposition,
// marks dropped, each letter the code page lacks by the table.
void foldLatin(QString& out, QStringView cluster) {
    const QString parts = cluster.toString().normalized(QString::NormalizationForm_KD);
    for (const QChar c : parts) {
        if (c.isMark()) continue;
        foldOther(out, c.unicode());
    }
}

// A Cyrillic letter and its combining marks: the letter composed with its marks but the
// stress accents, which become the mark after it.
void foldCyrillic(QString& out, QStringView cluster) {
    const QString parts = cluster.toString().normalized(QString::NormalizationForm_D);
    QString letter;
    bool stressed = false;
    for (const QChar c : parts) {
        if (isStressAccent(c.unicode()))
            stressed = true;
        else
            letter += c;
    }
    letter = letter.normalized(QString::NormalizationForm_C);
    out += letter.size() == 1 && cp1251CanHold(letter[0].unicode()) ? letter[0] : QChar(u'?');
    if (stressed) out += QChar(kStressMark);
}

}  // namespace

bool needsFoldingToCp1251(QStringView text) { return !holdsAll(text); }

QString foldToCp1251(QStringView text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += u'?';  // with any marks on it (an emoji's variation selector)
            for (i += 2; i < n && text[i].isMark(); ++i) {}
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && text[end].isMark()) ++end;
        if (end == i + 1 && cp1251CanHold(c)) {
            out += QChar(c);
            ++i;
            continue;
        }
        const QStringView cluster = text.mid(i, end - i);
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Latin && QChar::isLetter(c)) {
            foldLatin(out, cluster);
        } else if (script == QChar::Script_Cyrillic && QChar::isLetter(c)) {
            foldCyrillic(out, cluster);
        } else if (QChar::isMark(c)) {
            // A mark with no letter before it (one typed on its own): the stress accents
            // are the stress mark, others have no form of their own.
            out += isStressAccent(c) ? QChar(kStressMark) : QChar(u'?');
            end = i + 1;
        } else {
            // A digit, a symbol or a letter of another script, with any marks on it.
            foldOther(out, c);
            for (qsizetype k = i + 1; k < end; ++k)
                if (isStressAccent(text[k].unicode())) out += QChar(kStressMark);
        }
        i = end;
    }
    return out;
}

}  // namespace zv
