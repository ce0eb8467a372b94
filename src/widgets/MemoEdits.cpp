// The text control follows the widget's edits into its bytes: a character the code page
// cannot hold is replaced in the widget too, and the stress marks beside an edit are
// shown anew as the bytes say.
#include "Cp1251.h"
#include "Memo.h"
#include "MemoImpl.h"

#include <algorithm>

namespace zv {

using memo::clampedRange;
using memo::documentLength;
using memo::documentRange;
using memo::Flag;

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

}  // namespace zv
