// The file commands of the main window: open a text or a project, save the text.
#include "Form1.h"

#include <QFileDialog>

namespace zv {

void TForm1::createFileDialogs() {
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::AnyFile);
    OpenDialog->setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
}

void TForm1::Open_FileExecute(QObject*) {}

void TForm1::Save_FileExecute(QObject*) {}

} // namespace zv
