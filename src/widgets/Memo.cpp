// The text control: its bytes, its selection in byte offsets, and the typed, pasted and
// copied text on its way in and out. How it follows the widget's edits is in
// MemoEdits.cpp, how a text is set (a big one in the background) in MemoLoading.cpp.
#include "Memo.h"

#include "Cp1251.h"
#include "MemoImpl.h"
#include "TiledPainting.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>

namespace zv {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), d(std::make_unique<Impl>()) {
    // A tab is not part of a book's text: Tab and Shift+Tab move the focus on, as in
    // every other control of the window.
    setTabChangesFocus(true);
    paintInTiles(verticalScrollBar());
    paintInTiles(horizontalScrollBar());
    watchDocument();
    keepSelectionVisible();
}

TMemo::~TMemo() = default;

void TMemo::keepSelectionVisible() {
    QPalette p = palette();
    if (p.brush(QPalette::Inactive, QPalette::Highlight) ==
            p.brush(QPalette::Active, QPalette::Highlight) &&
        p.brush(QPalette::Inactive, QPalette::HighlightedText) ==
            p.brush(QPalette::Active, QPalette::HighlightedText))
        return;
    p.setBrush(QPalette::Inactive, QPalette::Highlight,
               p.brush(QPalette::Active, QPalette::Highlight));
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
               p.brush(QPalette::Active, QPalette::HighlightedText));
    const memo::Flag adjusting(d->adjustingPalette);
    setPalette(p);
}

const std::string& TMemo::Text() const { return d->model.bytes(); }

bool TMemo::isLoading() const { return d->loading; }

int TMemo::Length() const { return d->model.byteLength(); }

int TMemo::SelStart() const {
    const QTextCursor c = textCursor();
    if (d->exactHolds(c)) return std::min(d->exact.start, d->exact.end);
    return d->model.toByte(c.selectionStart());
}

int TMemo::SelLength() const {
    const QTextCursor c = textCursor();
    if (d->exactHolds(c)) return std::abs(d->exact.end - d->exact.start);
    return d->model.toByte(c.selectionEnd()) - d->model.toByte(c.selectionStart());
}

void TMemo::Select(int offset, int length) {
    QTextCursor c = textCursor();
    // -1: the selection goes, and the characters are counted from the caret.
    const int caret = d->exactHolds(c) ? d->exact.end : d->model.toByte(c.position());
    const long long start = std::clamp<long long>(offset < 0 ? caret : offset, 0, Length());
    const long long end = std::clamp(start + length, 0LL, static_cast<long long>(Length()));
    c.setPosition(d->model.toWidget(static_cast<int>(start)));
    // Qt shapes a paragraph whole, for its every line, and throws the glyphs away after each
    // paint; a recording moves the selection through a paragraph thousands of times a second,
    // each move shaping it again for the caret and the paint. The selected one keeps them.
    d->keepShaped(c.block());
    c.setPosition(d->model.toWidget(static_cast<int>(end)), QTextCursor::KeepAnchor);
    setTextCursor(c);
    d->exact = {true, int(start), int(end), c.anchor(), c.position()};
    ensureCursorVisible();
}

void TMemo::keyPressEvent(QKeyEvent* e) {
    const EditNearMarks block(this, e->text());
    // A soft break inside a long line stands for no byte: Backspace and Delete step over
    // it and remove the character beyond, as they would in the line as stored.
    QTextCursor c = textCursor();
    if (!c.hasSelection() && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        int p = c.position();
        if (e->key() == Qt::Key_Backspace)
            while (p > 0 && d->model.isSoftBreak(p - 1)) --p;
        else if (e->key() == Qt::Key_Delete)
            while (d->model.isSoftBreak(p)) ++p;
        if (p != c.position()) {
            c.setPosition(p);
            setTextCursor(c);
        }
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter would put a line separator inside the paragraph; here it is a line end.
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(),
                        e->isAutoRepeat(), static_cast<quint16>(e->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        e->setAccepted(plain.isAccepted());
        return;
    }
    if (needsSanitizing(e->text())) {
        QKeyEvent clean(e->type(), e->key(), e->modifiers(), sanitizeForCp1251(e->text()),
                        e->isAutoRepeat(), static_cast<quint16>(e->count()));
        QPlainTextEdit::keyPressEvent(&clean);
        e->setAccepted(clean.isAccepted());
        return;
    }
    const bool arrow = e->key() == Qt::Key_Left || e->key() == Qt::Key_Right;
    const int before = textCursor().position();
    QPlainTextEdit::keyPressEvent(e);
    // An arrow that only crossed a soft break moved the caret to the other side of the
    // same byte offset: it moves on by one character, as in the line as stored.
    c = textCursor();
    const int step = e->key() == Qt::Key_Right ? 1 : -1;
    if (arrow && !(e->modifiers() & Qt::ControlModifier) && c.position() == before + step &&
        d->model.isSoftBreak(std::min(before, c.position()))) {
        const bool extend = e->modifiers() & Qt::ShiftModifier;
        c.movePosition(step > 0 ? QTextCursor::Right : QTextCursor::Left,
                       extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(c);
    }
}

void TMemo::inputMethodEvent(QInputMethodEvent* e) {
    const EditNearMarks block(this, e->commitString());
    if (needsSanitizing(e->commitString())) {
        QInputMethodEvent clean(e->preeditString(), e->attributes());
        clean.setCommitString(sanitizeForCp1251(e->commitString()), e->replacementStart(),
                              e->replacementLength());
        QPlainTextEdit::inputMethodEvent(&clean);
        e->setAccepted(clean.isAccepted());
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    const EditNearMarks block(this, source ? source->text() : QString());
    if (source && source->hasText() && needsSanitizing(source->text())) {
        QMimeData clean;
        clean.setText(sanitizeForCp1251(source->text()));
        QPlainTextEdit::insertFromMimeData(&clean);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

QMimeData* TMemo::createMimeDataFromSelection() const {
    const std::string_view bytes = std::string_view(Text()).substr(
        static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelLength()));
    // As shown: a stress mark after a vowel is the acute, which a paste here stores as "`".
    QString text = showStressMarks(fromCp1251(bytes));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void TMemo::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) d->pressed = true;
    QPlainTextEdit::mousePressEvent(e);
}

void TMemo::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !d->pressed) return;
    d->pressed = false;
    if (viewport()->rect().contains(e->position().toPoint())) emit OnClick();
}

void TMemo::changeEvent(QEvent* e) {
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::PaletteChange && !d->adjustingPalette) keepSelectionVisible();
}

}  // namespace zv
