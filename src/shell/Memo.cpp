#include "Memo.h"

#include "TextModel.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace zv {

struct TMemo::Impl {
    TextModel model;
    bool settingText = false;   // setText reports its own change
    bool changePending = false; // bytes changed; OnChange goes out once the edit is finished
    bool fixPending = false;    // text the code page cannot hold reached the widget
    int fixFrom = 0, fixTo = 0;
    bool pressed = false;
    bool adjustingPalette = false;
    // The byte range that Select set last. An end inside a CR LF pair has no widget
    // position of its own, so it is remembered while the widget's selection and text stay
    // as Select left them: a run that selected a chunk starting at an LF reads that
    // offset back exactly.
    struct Exact {
        bool valid = false;
        int start = 0, end = 0;             // bytes
        int widgetAnchor = 0, widgetPos = 0;  // what the widget was given
    } exact;
    bool exactHolds(const QTextCursor& c) const {
        return exact.valid && c.anchor() == exact.widgetAnchor && c.position() == exact.widgetPos;
    }
};

namespace {
QString documentRange(QTextDocument* doc, int from, int to) {
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return c.selectedText();  // raw characters, U+2029 at each break
}

int documentLength(const QTextDocument* doc) { return doc->characterCount() - 1; }
} // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), d(std::make_unique<Impl>()) {
    QTextDocument* doc = document();
    connect(doc, &QTextDocument::contentsChange, this, [this](int pos, int removed, int added) {
        d->exact.valid = false;
        if (d->settingText) return;
        QTextDocument* doc = document();
        const int oldLength = d->model.widgetLength();
        const int newLength = documentLength(doc);
        pos = std::clamp(pos, 0, oldLength);
        // Qt may count the document's closing paragraph mark in; the lengths before and
        // after tell what was really added.
        removed = std::clamp(removed, 0, oldLength - pos);
        added = newLength - oldLength + removed;
        if (added < 0 || pos + added > newLength) {
            d->model.assign(TextModel::fromWidgetText(documentRange(doc, 0, newLength)));
            d->changePending = true;
            return;
        }
        const QString text = documentRange(doc, pos, pos + added);
        if (d->model.applyEdit(pos, removed, text)) d->changePending = true;
        if (needsSanitizing(text)) {
            d->fixFrom = d->fixPending ? std::min(d->fixFrom, pos) : pos;
            d->fixTo = d->fixPending ? std::max(d->fixTo, pos + added) : pos + added;
            d->fixPending = true;
        }
    });
    // Emitted once the document has finished the edit, so handlers may edit it again.
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (d->settingText) return;
        if (d->fixPending) {
            d->fixPending = false;
            replaceUnholdable(d->fixFrom, d->fixTo);
        }
        if (d->changePending) {
            d->changePending = false;
            emit OnChange();
        }
    });
    keepSelectionVisible();
}

TMemo::~TMemo() = default;

// A character inserted by other means than typing or pasting (which are cleaned on the way
// in) is replaced in the widget too, so that what is shown is what is stored.
void TMemo::replaceUnholdable(int from, int to) {
    QTextDocument* doc = document();
    const int length = documentLength(doc);
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    const QString text = documentRange(doc, from, to);
    const QString clean = sanitizeForCp1251(text);
    if (clean == text) return;
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.insertText(clean);
}

void TMemo::keepSelectionVisible() {
    QPalette p = palette();
    if (p.brush(QPalette::Inactive, QPalette::Highlight) == p.brush(QPalette::Active, QPalette::Highlight) &&
        p.brush(QPalette::Inactive, QPalette::HighlightedText) ==
            p.brush(QPalette::Active, QPalette::HighlightedText))
        return;
    p.setBrush(QPalette::Inactive, QPalette::Highlight, p.brush(QPalette::Active, QPalette::Highlight));
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
               p.brush(QPalette::Active, QPalette::HighlightedText));
    d->adjustingPalette = true;
    setPalette(p);
    d->adjustingPalette = false;
}

const std::string& TMemo::Text() const { return d->model.bytes(); }

void TMemo::setText(const std::string& bytes) {
    struct Flag {
        bool& f;
        explicit Flag(bool& x) : f(x) { f = true; }
        ~Flag() { f = false; }
    };
    {
        Flag setting(d->settingText);
        d->model.assign(bytes);
        // The document keeps no undo history of its own text being set.
        setPlainText(d->model.widgetText());
        d->changePending = false;
        d->fixPending = false;
    }
    emit OnChange();  // like a classic memo, setting the text always reports a change
}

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
    c.setPosition(d->model.toWidget(static_cast<int>(end)), QTextCursor::KeepAnchor);
    setTextCursor(c);
    d->exact = {true, int(start), int(end), c.anchor(), c.position()};
    ensureCursorVisible();
}

void TMemo::keyPressEvent(QKeyEvent* e) {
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
    QPlainTextEdit::keyPressEvent(e);
}

void TMemo::inputMethodEvent(QInputMethodEvent* e) {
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
    if (source && source->hasText() && needsSanitizing(source->text())) {
        QMimeData clean;
        clean.setText(sanitizeForCp1251(source->text()));
        QPlainTextEdit::insertFromMimeData(&clean);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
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

} // namespace zv
