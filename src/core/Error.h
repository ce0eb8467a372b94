#pragma once
// The one exception type the program's own layers raise. Its message is shown, as it
// stands, by the error report; it says what failed in plain words.
#include <QString>
#include <stdexcept>

namespace zv {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

}  // namespace zv
