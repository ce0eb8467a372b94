// The stress editor: made once after the main window, and the command that shows it.
#include "Form1.h"

#include "Form2DigLex.h"
#include "TextToSpeech.h"

#include <QDialog>

namespace zv {

// Shows the stress editor modally; the main window takes no input until it closes.
void TForm1::Lexicon1Execute(QObject*) {
    if (Form2DigLex) Form2DigLex->exec();
}

TForm2DigLex* attachStressDictionary(TForm1& mainWindow) {
    auto* editor = new TForm2DigLex(&mainWindow, mainWindow.Speech,
                                    [&mainWindow] { return mainWindow.DictionaryFileName; });
    editor->hide();
    mainWindow.Form2DigLex = editor;
    if (mainWindow.Speech) mainWindow.Speech->setDictionaryFileName(editor->dictionaryPath());
    return editor;
}

}  // namespace zv
