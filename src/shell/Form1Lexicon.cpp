// The stress editor command.
#include "Form1.h"

#include <QDialog>

namespace zv {

// Shows the stress editor modally; the main window takes no input until it closes.
void TForm1::Lexicon1Execute(QObject*) {
    if (Form2DigLex) Form2DigLex->exec();
}

}  // namespace zv
