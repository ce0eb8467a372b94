#pragma once
// The program's message boxes. Tests replace the boxes by a recorder so that no modal
// box blocks them; the program always shows the real box.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace zv {

struct MessageRecord {
    QMessageBox::Icon icon;
    QString title;
    QString text;       // as shown (line breaks as "\n")
    bool owned = true;  // false: the box has no owner window
};

// A recorder returns the button it "pressed" (used by questions).
using MessageSink = std::function<QMessageBox::StandardButton(const MessageRecord&)>;
void setMessageSink(MessageSink sink);  // {} restores the real boxes

// Information box: information icon, one OK button. Texts written with "\r" break lines.
void showInformation(QWidget* parent, const QString& text, const QString& title = {});
// Error box: stop icon, one OK button.
void showErrorBox(QWidget* parent, const QString& text, const QString& title = {});
// Plain box: no icon, one OK button.
void showMessage(QWidget* parent, const QString& text, const QString& title = {});
// Plain box without an owner window: no icon, one OK button.
void showOwnerlessMessage(const QString& text, const QString& title);
// Warning box: warning icon, one OK button.
void showWarning(QWidget* parent, const QString& text, const QString& title = {});
// Yes/No question with an empty title and no icon; true for Yes.
bool askYesNo(QWidget* parent, const QString& text);

}  // namespace zv
