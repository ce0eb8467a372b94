#pragma once
// The one exception type the program's own layers raise. Its message is shown, as it
// stands, by the error report; it says what failed in plain words.
#include "MessageTranslation.h"

#include <QString>
#include <exception>
#include <new>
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

// What went wrong, for an exception caught where it may go no further (a C library's
// callback, a thread's loop): the program's own message as it stands, others in plain words.
inline QString errorMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return Messages::tr("Не хватает памяти");
    } catch (const std::exception& e) {
        return Messages::tr("Внутренняя ошибка программы: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Messages::tr("Внутренняя ошибка программы");
    }
}

// The same, to follow what failed: "…: не хватает памяти".
inline QString errorReason(const std::exception_ptr& error) {
    QString reason = errorMessage(error);
    if (!reason.isEmpty()) reason[0] = reason[0].toLower();
    return reason;
}

}  // namespace zv
