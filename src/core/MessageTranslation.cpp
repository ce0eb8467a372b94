#include "MessageTranslation.h"

#include <QTranslator>

#include <atomic>

namespace zv {

namespace {

// Set once, before the threads that read it start; a QTranslator's lookups change nothing.
// Not installed into the application: the synthesis worker has none, and the command line
// says messages before it makes one.
std::atomic<const QTranslator*> english{nullptr};

}  // namespace

QString Messages::tr(const char* russian) {
    if (const QTranslator* t = english.load(std::memory_order_acquire)) {
        QString translated = t->translate("Messages", russian);
        if (!translated.isEmpty()) return translated;
    }
    return QString::fromUtf8(russian);
}

bool useEnglishMessages(const QString& file) {
    static QTranslator translator;
    if (english.load(std::memory_order_acquire)) return true;
    if (!translator.load(file)) return false;
    english.store(&translator, std::memory_order_release);
    return true;
}

bool englishMessages() { return english.load(std::memory_order_acquire) != nullptr; }

}  // namespace zv
