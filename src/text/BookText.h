#pragma once
// What the book readers (FB2, EPUB) share: gathering a book's text paragraph by paragraph
// into the program's raw text, and reading a document's XML in the encoding it declares.
#include <QString>
#include <QXmlStreamReader>
#include <string>

namespace zv {

// Unicode into Windows-1251 bytes, folded as foldToCp1251 does. A character with no form
// in the code page becomes "?" (a surrogate pair counts as one character) and is counted
// in *replaced.
std::string toCp1251Counting(QStringView text, qsizetype* replaced);

// A book's text as the loader gives it: one paragraph a line, each line ended by CR LF.
// Inside a paragraph every run of white space becomes one space (no-break spaces stay,
// as in any text), and the invisible formatting characters of typeset books (soft
// hyphens, zero-width spaces and joiners, direction marks) are dropped.
class ParagraphText {
public:
    void add(QStringView text);
    void endParagraph();  // ends the paragraph being gathered, when it holds anything
    void emptyLine();     // ends it, then adds a line of its own with nothing on it
    // The text in Windows-1251, the paragraph being gathered ended.
    std::string toCp1251(qsizetype* replaced);
    // Bytes gathered so far: the offset in the text where what is added next begins,
    // once the paragraph being gathered is ended.
    qsizetype size() const { return static_cast<qsizetype>(text_.size()); }
    // What was gathered from `from` on, its paragraphs joined by spaces.
    QString textSince(qsizetype from) const;

private:
    std::string text_;         // already in Windows-1251
    qsizetype questions_ = 0;  // "?" in the text itself, as opposed to those that replace
    bool inParagraph_ = false;
    bool pendingSpace_ = false;
};

// Resolves the named character references of XHTML (&nbsp;, &mdash;, &laquo; ...) that a
// document uses without declaring them; an unknown name stands for nothing.
class HtmlEntities final : public QXmlStreamEntityResolver {
public:
    QString resolveUndeclaredEntity(const QString& name) override;
};

// Feeds a document's bytes to the reader in the encoding its XML declaration names.
// Windows-1251 is decoded with the program's own code page table, so that every byte
// keeps the character it has everywhere else in the program; other encodings are Qt's.
void startXml(QXmlStreamReader& reader, const QByteArray& bytes);

// Where and why the reader stopped: "строка 3, столбец 7: <reason>".
QString xmlErrorText(const QXmlStreamReader& reader);

}  // namespace zv
