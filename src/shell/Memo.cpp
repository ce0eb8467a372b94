#include "Memo.h"

#include "Cp1251.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace zv {

// First version: the byte text is rebuilt from the widget on every change.
struct TMemo::Impl {
    std::string bytes;
    bool settingText = false;
};

namespace {
std::string widgetToBytes(const QTextDocument* doc) {
    std::string out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin()) out += "\r\n";
        out += toCp1251(b.text());
    }
    return out;
}
int widgetToOffset(const std::string& bytes, int pos) {
    int w = 0;
    std::size_t i = 0;
    while (i < bytes.size() && w < pos) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        ++i;
        ++w;
    }
    return static_cast<int>(i);
}
int offsetToWidget(const std::string& bytes, int off) {
    int w = 0;
    std::size_t i = 0;
    const auto end = static_cast<std::size_t>(std::clamp(off, 0, static_cast<int>(bytes.size())));
    while (i < end) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        ++i;
        ++w;
    }
    return w;
}
} // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), d(std::make_unique<Impl>()) {
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) {
        if (d->settingText) return;
        d->bytes = widgetToBytes(document());
        emit OnChange();
    });
}

TMemo::~TMemo() = default;

const std::string& TMemo::Text() const { return d->bytes; }

void TMemo::setText(const std::string& bytes) {
    d->settingText = true;
    QString shown = fromCp1251(bytes);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(shown);
    d->settingText = false;
    d->bytes = bytes;
    emit OnChange();
}

int TMemo::Length() const { return static_cast<int>(d->bytes.size()); }

int TMemo::SelStart() const { return widgetToOffset(d->bytes, textCursor().selectionStart()); }

int TMemo::SelLength() const {
    return widgetToOffset(d->bytes, textCursor().selectionEnd()) - SelStart();
}

void TMemo::Select(int offset, int length) {
    QTextCursor c = textCursor();
    int start = offset < 0 ? widgetToOffset(d->bytes, c.position()) : offset;
    c.setPosition(offsetToWidget(d->bytes, start));
    c.setPosition(offsetToWidget(d->bytes, start + length), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
}

} // namespace zv
