// Setting the text control's text: a small one at once, a big one in the background,
// in slices, while the window keeps painting.
#include "Memo.h"
#include "MemoImpl.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextDocumentLayout>
#include <QThread>
#include <QTimer>

namespace zv {

using memo::Flag;

namespace {

// A text of this many bytes or more (or one replacing such a text) is set without
// stopping the window: 50 MB take the document seconds to take in.
constexpr std::size_t kBackgroundTextBytes = 1u << 20;

// A big text reaches the document in slices of this many characters, as many in a row
// as fit in the budget before the window gets its turn again.
constexpr int kSliceCharacters = 16 * 1024;
constexpr qint64 kSliceBudgetMs = 20;
// More than a window shows.
constexpr int kFirstPageCharacters = 64 * 1024;

}  // namespace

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
    if (!modelInBackground(std::move(bytes), generation)) return;  // a later text stays
    if (!fillInSlices(generation)) return;  // the document went with the later text
    document()->setModified(false);
    d->exact.valid = false;  // a selection made meanwhile was in a part of the text
    d->changePending = false;
    d->fixPending = false;
    emit OnChange();
}

// Frees the old document and makes the new text's model on a worker thread. False: a
// later setText ran meanwhile.
bool TMemo::modelInBackground(std::string&& bytes, unsigned generation) {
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
    if (generation != d->generation) return false;
    d->model = std::move(model);
    return true;
}

// Puts the model's text into the widget's document, a few milliseconds of it at a time
// from the event loop. False: a later setText took the document meanwhile.
bool TMemo::fillInSlices(unsigned generation) {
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
    if (generation != d->generation) return false;
    appendSlices(-1);  // the rest, when the loop was ended early by the application quitting
    layout->blockSignals(false);
    emit layout->documentSizeChanged(layout->documentSize());
    emit layout->update();
    doc->setUndoRedoEnabled(undo);
    return true;
}

}  // namespace zv
