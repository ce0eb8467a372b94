/*
 * Puts the recording run's Russian messages into English by matching each whole text against a
 * table of patterns and carrying the captured parts over. A text that matches no pattern comes
 * back unchanged, so a message reworded elsewhere shows up in Russian until its pattern here is
 * changed too.
 */
#include "RunTexts.h"

#include "CommandLine.h"

#include <QRegularExpression>

namespace zv {
namespace {

// A text of the run, with its variable parts captured, and its English with %1, %2 ... for
// them.
struct RunText {
    // A regular expression, so a literal dot is escaped.
    const char* russian;
    const char* english;
};

const RunText kRunTexts[] = {
    {"Запись завершена", "Recording finished"},
    {"Чтение завершено", "Reading finished"},
    {"Остановка записи текущего фрагмента", "Stopping the recording of the current fragment"},
    {"Авто ВЫКЛЮЧЕНИЕ Компьютера через (\\d+) сек", "Switching the computer off in %1 s"},
    {"Недопустимое имя книги «(.*)»: оно не может содержать «/» и не может быть «\\.» или "
     "«\\.\\.», иначе файлы записи легли бы вне папки текста",
     "Invalid book name '%1': it may not contain '/' nor be '.' or '..', or the recording's "
     "files would lie outside the text's folder"},
    {"Размер фрагмента должен быть не меньше 1 символа, а задано (-?\\d+)",
     "The fragment size must be at least 1 character; %1 was given"},
    {"Начальная позиция записи не может быть отрицательной, а задано (-?\\d+)",
     "The recording's start position cannot be negative; %1 was given"},
};

}  // namespace

QString runTextInEnglish(const QString& text) {
    for (const RunText& t : kRunTexts) {
        // Anchored, so a text that merely contains a known message is not translated; the option
        // lets a book name with a line break match.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(t.russian)),
                                         QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = pattern.match(text);
        if (!m.hasMatch()) continue;
        QString english = QString::fromUtf8(t.english);
        // Capture 0 is the whole text, hence the start at 1: "через 30 сек" gives "in 30 s".
        for (int i = 1; i <= m.lastCapturedIndex(); ++i) english = english.arg(m.captured(i));
        return english;
    }
    return text;
}

QString inLocale(const QString& text) { return russianLocale() ? text : runTextInEnglish(text); }

}  // namespace zv
