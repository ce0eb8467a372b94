/*
 * Builds the program's modal message boxes, with one helper behind all the public functions. The
 * helper hands a record to the installed sink if there is one, and otherwise runs a real box and
 * blocks until it is answered. The sink is shared by the whole process.
 */
#include "Messages.h"

#include <QApplication>

namespace zv {
namespace {
MessageSink& sink() {
    static MessageSink s;
    return s;
}

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 bool owned = true) {
    QString shown = text;
    // Done before the sink is consulted, so a recorder sees "a\rb" as "a\nb", just as the box
    // would.
    shown.replace(u'\r', u'\n');
    if (sink()) return sink()({icon, title, shown, owned});
    // Only a null title becomes the application name; an empty one stays empty. A null parent
    // falls back to the active window unless owned is false.
    QMessageBox box(icon, title.isNull() ? QApplication::applicationName() : title, shown, buttons,
                    !owned   ? nullptr
                    : parent ? parent
                             : QApplication::activeWindow());
    box.setAccessibleName(shown);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

void setMessageSink(MessageSink s) { sink() = std::move(s); }

void showInformation(QWidget* parent, const QString& text, const QString& title) {
    show(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

void showErrorBox(QWidget* parent, const QString& text, const QString& title) {
    show(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

void showMessage(QWidget* parent, const QString& text, const QString& title) {
    show(parent, QMessageBox::NoIcon, title, text, QMessageBox::Ok);
}

void showOwnerlessMessage(const QString& text, const QString& title) {
    show(nullptr, QMessageBox::NoIcon, title, text, QMessageBox::Ok, false);
}

void showWarning(QWidget* parent, const QString& text, const QString& title) {
    show(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

bool askYesNo(QWidget* parent, const QString& text) {
    // Any answer other than Yes counts as false.
    return show(parent, QMessageBox::NoIcon, QStringLiteral(""), text,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace zv
