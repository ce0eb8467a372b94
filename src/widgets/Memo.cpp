#include "Memo.h"

#include "Cp1251.h"
#include "TextModel.h"
#include "TiledPainting.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace zv {

struct TMemo::Impl {
    TextModel model;
    QMetaObject::Connection onContentsChange, onContentsChanged;
    unsigned generation = 0;     // counts setText calls, so a slower earlier one gives way
    bool settingText = false;    // setText reports its own change
    bool loading = false;        // a big text is still arriving
    bool changePending = false;  // bytes changed; OnChange goes out once the edit is finished
    bool fixPending = false;     // text the code page cannot hold reached the widget
    int fixFrom = 0, fixTo = 0;
    // Widget characters whose stress marks may no longer be shown as the bytes say (an
    // edit beside a "`" changes whether it follows a vowel).
    bool showPending = false;
    int showFrom = 0, showTo = 0;
    bool showing = false;  // the marks' own edit, which changes no byte
    void markShown(int from, int to) {
        if (showing) return;
        showFrom = showPending ? std::min(showFrom, from) : from;
        showTo = showPending ? std::max(showTo, to) : to;
        showPending = true;
    }
    bool pressed = false;
    bool adjustingPalette = false;
    // The byte range that Select set last. An end inside a CR LF pair has no widget
    // position of its own, so it is remembered while the widget's selection and text stay
    // as Select left them: a run that selected a chunk starting at an LF reads that
    // offset back exactly.
    struct Exact {
        bool valid = false;
        int start = 0, end = 0;               // bytes
        int widgetAnchor = 0, widgetPos = 0;  // what the widget was given
    } exact;
    bool exactHolds(const QTextCursor& c) const {
        return exact.valid && c.anchor() == exact.widgetAnchor && c.position() == exact.widgetPos;
    }
    // The paragraph of the last selection keeps its shaped glyphs between paints (see Select);
    // until the next edit, which may remove it.
    QTextBlock shaped;
    void keepShaped(const QTextBlock& b) {
        if (b == shaped) return;
        if (shaped.isValid() && shaped.layout()) shaped.layout()->setCacheEnabled(false);
        shaped = QTextBlock();
        // A shown paragraph has at most TextModel::kLongestShownParagraph characters, at
        // about 30 bytes each kept.
        if (b.isValid() && b.layout()) {
            b.layout()->setCacheEnabled(true);
            shaped = b;
        }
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

// The characters from .. to, both first clamped into the document.
QString clampedRange(QTextDocument* doc, int& from, int& to) {
    const int length = documentLength(doc);
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    return documentRange(doc, from, to);
}

// A text of this many bytes or more (or one replacing such a text) is set without
// stopping the window: 50 MB take the document seconds to take in.
constexpr std::size_t kBackgroundTextBytes = 1u << 20;

// A big text reaches the document in slices of this many characters, as many in a row
// as fit in the budget before the window gets its turn again.
constexpr int kSliceCharacters = 16 * 1024;
constexpr qint64 kSliceBudgetMs = 20;
// More than a window shows.
constexpr int kFirstPageCharacters = 64 * 1024;

struct Flag {
    bool& f;
    explicit Flag(bool& x) : f(x) { f = true; }
    ~Flag() { f = false; }
};
}  // namespace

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

// Follows the widget's edits into the bytes, for the document the widget shows now.
void TMemo::watchDocument() {
    disconnect(d->onContentsChange);
    disconnect(d->onContentsChanged);
    d->shaped = QTextBlock();
    QTextDocument* doc = document();
    d->onContentsChange =
        connect(doc, &QTextDocument::contentsChange, this, [this](int pos, int removed, int added) {
            d->exact.valid = false;
            // The kept paragraph may be gone with the edit: forgotten, never touched again.
            d->shaped = QTextBlock();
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
                d->markShown(0, newLength);
                return;
            }
            const QString text = documentRange(doc, pos, pos + added);
            if (d->model.applyEdit(pos, removed, text)) d->changePending = true;
            // The character after the edit follows another one now.
            d->markShown(pos, pos + added + 1);
            if (needsSanitizingShown(text)) {
                d->fixFrom = d->fixPending ? std::min(d->fixFrom, pos) : pos;
                d->fixTo = d->fixPending ? std::max(d->fixTo, pos + added) : pos + added;
                d->fixPending = true;
            }
        });
    // Emitted once the document has finished the edit, so handlers may edit it again.
    d->onContentsChanged = connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (d->settingText) return;
        if (d->fixPending) {
            d->fixPending = false;
            replaceUnholdable(d->fixFrom, d->fixTo);
        }
        if (d->showPending) {
            d->showPending = false;
            // An undo brings back a text as it was shown; marking it anew would be a new
            // edit, and the next undo would meet it again. (An edit clears the redo steps.)
            if (!document()->isRedoAvailable()) reshowStressMarks(d->showFrom, d->showTo);
        }
        if (d->changePending) {
            d->changePending = false;
            emit OnChange();
        }
    });
}

// A fresh, empty document with the settings of the one shown so far takes its place at
// once; the old one, which may hold a whole book, is handed back to be freed elsewhere.
// Returns null when the widget frees the old one itself (the document it started with).
QTextDocument* TMemo::showFreshDocument() {
    QTextDocument* old = document();
    auto* doc = new QTextDocument(this);
    doc->setDefaultFont(old->defaultFont());
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setDocumentMargin(old->documentMargin());
    doc->setUseDesignMetrics(old->useDesignMetrics());
    doc->setUndoRedoEnabled(old->isUndoRedoEnabled());
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));
    const bool ours = old->parent() == this;  // the widget deletes only the one it made
    setDocument(doc);
    watchDocument();
    if (!ours) return nullptr;
    old->setParent(nullptr);
    return old;
}

// A character inserted by other means than typing or pasting (which are cleaned on the way
// in) is replaced in the widget too, so that what is shown is what is stored.
void TMemo::replaceUnholdable(int from, int to) {
    QTextDocument* doc = document();
    const QString text = clampedRange(doc, from, to);
    const QString clean = sanitizeForCp1251(text);
    if (clean == text) return;
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.insertText(clean);
}

// Shows each stress mark of the widget range as the bytes say: U+0301 after a vowel, "`"
// elsewhere. Part of the edit that moved it, so one undo takes back both.
void TMemo::reshowStressMarks(int from, int to) {
    QTextDocument* doc = document();
    const QString shown = clampedRange(doc, from, to);
    const QString wanted = d->model.widgetRange(from, to);
    if (shown == wanted || shown.size() != wanted.size()) return;
    Flag showing(d->showing);
    QTextCursor c(doc);
    c.joinPreviousEditBlock();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == wanted[i] || !isStressMarkCharacter(shown[i]) ||
            !isStressMarkCharacter(wanted[i]))
            continue;
        // The new form goes in after the old one, which then goes: a caret on either side
        // of the mark stays on that side.
        const int at = from + static_cast<int>(i);
        c.setPosition(at + 1);
        c.insertText(QString(wanted[i]));
        c.setPosition(at);
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.endEditBlock();
}

// Input near a stress mark makes one edit block, so that the marks shown anew after it
// join it for undo (Qt joins only blocks); other typing keeps Qt's merging of keystrokes.
TMemo::EditNearMarks::EditNearMarks(TMemo* memo, QStringView input) {
    const QTextCursor c = memo->textCursor();
    QTextDocument* doc = memo->document();
    const int length = documentLength(doc);
    // A few characters at each end of the selection: the selection may be the whole book.
    const auto around = [&](int at) {
        return documentRange(doc, std::max(0, at - 2), std::min(length, at + 3));
    };
    const auto near = [](QStringView t) {
        return std::any_of(t.begin(), t.end(), [](QChar ch) { return isStressMarkCharacter(ch); });
    };
    // What typing folds (a spacing acute, say) may become a mark too.
    if (!near(input) && !needsSanitizing(input) && !near(around(c.selectionStart())) &&
        !near(around(c.selectionEnd())))
        return;
    block_ = c;  // an undo puts the caret back where it stood
    block_.beginEditBlock();
}

TMemo::EditNearMarks::~EditNearMarks() {
    if (!block_.isNull()) block_.endEditBlock();
}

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
    d->adjustingPalette = true;
    setPalette(p);
    d->adjustingPalette = false;
}

const std::string& TMemo::Text() const { return d->model.bytes(); }

void TMemo::setText(const std::string& bytes) { setText(std::string(bytes)); }

void TMemo::setText(std::string&& bytes) {
    const unsigned generation = ++d->generation;
    d->exact.valid = false;
    // A text set while a big one still arrives gets a document of its own too: the one
    // being filled hears nothing of its changes, and goes.
    const bool big = bytes.size() >= kBackgroundTextBytes || d->loading ||
                     static_cast<std::size_t>(document()->characterCount()) >= kBackgroundTextBytes;
    if (!big) {
        Flag setting(d->settingText);
        d->model.assign(std::move(bytes));
        // The document keeps no undo history of its own text being set.
        setPlainText(d->model.widgetText());
        d->changePending = false;
        d->fixPending = false;
        emit OnChange();  // like a classic memo, setting the text always reports a change
        return;
    }
    // The old document is freed and the index made on a worker thread; meanwhile the
    // window paints and runs its timers, and input waits so that no command runs in the
    // middle. Then the text goes into the widget's document in slices of a few
    // milliseconds from the event loop: laid out only where it is shown, with no copy of
    // the whole text beside the document's own.
    Flag loading(d->loading);
    {
        Flag setting(d->settingText);
        QTextDocument* old = showFreshDocument();
        d->model.assign(std::string());
        TextModel model;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            delete old;
            model.assign(std::move(bytes));
        }));
        if (old) old->moveToThread(worker.get());
        QEventLoop loop;
        connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker->wait();  // the loop may have been ended early, by the application quitting
        if (generation != d->generation) return;  // a later setText ran meanwhile: its text stays
        d->model = std::move(model);
    }
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);  // the loaded text is no edit to undo
    const int total = d->model.widgetLength();
    int done = 0;
    // The layout tells the widget of every slice, and the widget then lays out the last
    // page again to size its scroll bar: 1 to 4 ms a slice. Once the first page is shown
    // the widget hears nothing until the text is all there.
    QAbstractTextDocumentLayout* const layout = doc->documentLayout();
    const auto appendSlices = [&](qint64 budgetMs) {
        Flag setting(d->settingText);
        QElapsedTimer clock;
        clock.start();
        QTextCursor end(doc);
        end.movePosition(QTextCursor::End);
        end.beginEditBlock();  // the document reports the turn's slices as one change
        while (done < total) {
            const int next = std::min(total, done + kSliceCharacters);
            end.insertText(d->model.widgetRange(done, next));
            done = next;
            if (budgetMs >= 0 && clock.elapsed() >= budgetMs) break;
        }
        end.endEditBlock();
        // The caret stood at the end of the empty document, and went along with the text.
        if (textCursor().position() != 0) setTextCursor(QTextCursor(doc));
        if (done >= kFirstPageCharacters) layout->blockSignals(true);
    };
    {
        QEventLoop loop;
        QTimer pump;
        pump.setInterval(0);
        connect(&pump, &QTimer::timeout, &loop, [&] {
            if (generation == d->generation) appendSlices(kSliceBudgetMs);
            if (generation != d->generation || done >= total) loop.quit();
        });
        pump.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (generation != d->generation) return;  // the document went with the later text
    appendSlices(-1);  // the rest, when the loop was ended early by the application quitting
    layout->blockSignals(false);
    emit layout->documentSizeChanged(layout->documentSize());
    emit layout->update();
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    d->exact.valid = false;  // a selection made meanwhile was in a part of the text
    d->changePending = false;
    d->fixPending = false;
    emit OnChange();
}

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
