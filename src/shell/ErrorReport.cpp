/*
 * guarded turns an exception into a report to the user, so control returns normally to its caller.
 * The text is tidied, then goes to the sink if one is set, else to a modal box that holds the
 * caller until it is closed.
 */
#include "ErrorReport.h"

#include "Error.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace zv {
namespace {
std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}
} // namespace

QString errorReportText(const QString& message) {
    QString text = message;
    // Only a last character above "." in code order gets a full stop: "failed" becomes "failed.",
    // while "failed!" and "failed." stay as they are.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += u'.';
    // Messages written with a CR line break show it as a line break.
    text.replace(u'\r', u'\n');
    return text;
}

void showErrorReport(const QString& message) {
    const QString text = errorReportText(message);
    if (sink()) {
        sink()(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zvuchar"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void setErrorReportSink(std::function<void(const QString&)> s) { sink() = std::move(s); }

void guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Error& e) {
        showErrorReport(e.message());
    } catch (const std::exception& e) {
        showErrorReport(QString::fromUtf8(e.what()));
    } catch (...) {
        showErrorReport(QStringLiteral("Unknown error"));
    }
}

} // namespace zv
