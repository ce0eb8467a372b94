/*
 * Turns an exception that escapes a handler into a message box, so that it does not travel on into
 * Qt's event loop.
 */
#include "ErrorReport.h"

#include "Error.h"

#include "Messages.h"

#include <exception>

namespace zv {

QString errorReportText(const QString& message) {
    QString text = message;
    // A final "7" (code 55) gets a stop; "." (46) and "!" (33) do not.
    if (!text.isEmpty() && text.back().unicode() > u'.') text += u'.';
    return text;
}

void showErrorReport(const QString& message) {
    showErrorBox(nullptr, errorReportText(message), QStringLiteral("Zvuchar"));
}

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

}  // namespace zv
