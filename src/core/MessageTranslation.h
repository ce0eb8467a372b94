#pragma once
// The program's messages are written in Russian, as the window shows them letter for
// letter. The command line says them in English where the locale is not Russian: lupdate
// collects each Messages::tr("...") of the libraries below the window into
// data/zvuchar_en.ts, the build compiles its English into the programs, and
// useEnglishMessages() loads it. Nothing else loads it, so the window stays Russian.
#include <QString>

namespace zv {

class Messages {
public:
    // The message in English once useEnglishMessages() has loaded the translation;
    // otherwise (and for a text it does not hold) as written. Its %1, %2 ... stay.
    static QString tr(const char* russian);

    // For lupdate alone, never compiled: it files each tr() under the context this
    // declares, also in the functions where it loses track of the namespaces.
#ifdef ZV_SEEN_BY_LUPDATE_ONLY
    Q_DECLARE_TR_FUNCTIONS(Messages)
#endif
};

// Loads the English messages from `file` (by default those built into the program); from
// then on Messages::tr gives English. Called once, before any other thread starts; false
// when the file cannot be loaded, and the messages stay Russian.
bool useEnglishMessages(const QString& file = QStringLiteral(":/messages/zvuchar_en.qm"));

// Whether useEnglishMessages() has loaded them: the synthesis worker is told to as well.
bool englishMessages();

}  // namespace zv
