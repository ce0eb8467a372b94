#pragma once
// The single guard around every entry point from Qt into the program's code: an
// exception ends the handler, the error report shows its message, the program goes on.
#include <QString>
#include <functional>

namespace zv {

// The message as shown: a full stop is appended when the last character's code is above 46.
QString errorReportText(const QString& message);

// Shows the report: stop icon, one OK button, title "Zvuchar" (through the message
// boxes of Messages.h, so tests record it with setMessageSink).
void showErrorReport(const QString& message);

// Runs fn; any exception it lets escape is reported and swallowed.
void guarded(const std::function<void()>& fn);

}  // namespace zv
