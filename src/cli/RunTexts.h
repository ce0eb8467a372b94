#pragma once
// The words the recording run says (its closing message, the power-off countdown, its
// errors) are the window's, in Russian. The command line says them in the locale's
// language.
#include <QString>

namespace zv {

// The text in English when the locale is not Russian and the text is one the run says;
// otherwise the text as it is.
QString inLocale(const QString& text);

// The same, in English whatever the locale; the text itself when it is not known.
QString runTextInEnglish(const QString& text);

}  // namespace zv
