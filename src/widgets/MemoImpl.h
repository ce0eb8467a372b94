#pragma once
// What the text control keeps beside the widget: the bytes, and the state of the edits
// and loads under way. Shared by the files of TMemo.
#include "Memo.h"
#include "TextModel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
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

namespace memo {

inline QString documentRange(QTextDocument* doc, int from, int to) {
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return c.selectedText();  // raw characters, U+2029 at each break
}

inline int documentLength(const QTextDocument* doc) { return doc->characterCount() - 1; }

// The characters from .. to, both first clamped into the document.
inline QString clampedRange(QTextDocument* doc, int& from, int& to) {
    const int length = documentLength(doc);
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    return documentRange(doc, from, to);
}

// Set for as long as it lives.
struct Flag {
    bool& f;
    explicit Flag(bool& x) : f(x) { f = true; }
    ~Flag() { f = false; }
};

}  // namespace memo

}  // namespace zv
