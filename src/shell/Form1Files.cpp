// The file commands of the main window: open a text or a project, save the text, and
// reopen the last project at start-up.
#include "Form1.h"

#include "BookStructure.h"
#include "FileNames.h"
#include "FormatText.h"
#include "Memo.h"
#include "Messages.h"
#include "ProjectFile.h"
#include "StatusBar.h"
#include "TextFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace zv {
namespace {
// FormatText's progress on the window's overlay.
class WindowOverlay final : public ProgressOverlay {
public:
    WindowOverlay(QFrame* panel, QLabel* label, QProgressBar* bar)
        : panel_(panel), label_(label), bar_(bar) {}
    void setCaption(const QString& caption) override { label_->setText(caption); }
    void setVisible(bool visible) override { panel_->setVisible(visible); }
    void setProgress(int percent) override { bar_->setValue(percent); }
    void processPendingMessages() override { QCoreApplication::processEvents(); }

private:
    QFrame* panel_;
    QLabel* label_;
    QProgressBar* bar_;
};

UserMessages messageBoxes(QWidget* parent) {
    return {[parent](const QString& text) { showErrorBox(parent, text); },
            [parent](const QString& text) { showMessage(parent, text); }};
}

QString captionFor(const QString& textPath) {
    return QStringLiteral("Загружен файл - ") + fileNamePart(textPath);
}

// The save dialog opens in the path's folder with the path's file name filled in.
void proposeFileName(QFileDialog* dialog, const QString& path) {
    const QFileInfo info(path);
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
}

// The book's extension goes whole: "book.fb2.zip" is the book "book", its text "book.txt".
QString withoutTextExtension(const QString& path) {
    const QString ext = textFileExtension(path);
    return ext == QLatin1String(".fb2.zip") ? path.chopped(ext.size()) : removeFileExtension(path);
}

QString savedTextNameFor(const QString& path) {
    return textFileExtension(path) == QLatin1String(".fb2.zip")
               ? withoutTextExtension(path) + QStringLiteral(".txt")
               : changeFileExtension(path, QStringLiteral(".txt"));
}

// Panel 1 tells how many characters of a loaded text Windows-1251 could not hold; the
// next load that replaces none gives the panel back its reading position.
const QString kReplacedCaption = QStringLiteral("Заменено символов: ");

// What of the book was skipped (a cover that is no image) follows on the same panel.
const QString kSkippedCaption = QStringLiteral("Обложка пропущена");

void showReplacedCount(TStatusBar* bar, TMemo* memo, qsizetype replaced, const QStringList& notes) {
    QStringList parts;
    if (replaced > 0) parts << kReplacedCaption + QString::number(replaced);
    parts << notes;
    if (!parts.isEmpty())
        bar->setPanelText(1, parts.join(QStringLiteral("; ")));
    else if (bar->panelText(1).startsWith(kReplacedCaption) ||
             bar->panelText(1).startsWith(kSkippedCaption))
        bar->setPanelText(1, QStringLiteral("Позиция чтения: %1").arg(memo->SelStart()));
}
}  // namespace

void TForm1::createFileDialogs() {
    OpenDialog.setUp(this, [](QFileDialog* dialog) {
        dialog->setObjectName(QStringLiteral("OpenDialog"));
        dialog->setAccessibleName(QStringLiteral("Открыть файл"));
        dialog->setWindowTitle(QStringLiteral("Открыть файл"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::AnyFile);  // the user may type any name
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setNameFilters(
            {QStringLiteral("Текстовые файлы *.txt; *.doc; *.rtf; *.html; *.htm (*.txt *.doc "
                            "*.rtf *.html *.htm)"),
             QStringLiteral("Проект Звучаря *.zvc (*.zvc)"),
             QStringLiteral("Книги *.fb2; *.fb2.zip; *.epub (*.fb2 *.fb2.zip *.epub)")});
        dialog->setDefaultSuffix(QStringLiteral("txt"));
    });

    SaveDialog.setUp(this, [](QFileDialog* dialog) {
        dialog->setObjectName(QStringLiteral("SaveDialog"));
        dialog->setAccessibleName(QStringLiteral("Сохранить файл"));
        dialog->setWindowTitle(QStringLiteral("Сохранить файл"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);  // replaced without a question
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setNameFilters({QStringLiteral("Текстовые файлы *.txt (*.txt)")});
        dialog->setDefaultSuffix(QStringLiteral("txt"));
    });

    ExecuteFileDialog = [](QFileDialog* dialog) {
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    };
}

QString TForm1::fileDialogFolder() const {
    for (const QString& path : {SourceFileName, ProjectFileName}) {
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (info.isAbsolute() && info.absoluteDir().exists()) return info.absolutePath();
    }
    return QDir::homePath();
}

void TForm1::Open_FileExecute(QObject*) {
    if (Runs->active()) return;  // a run reads the text it has to its end
    OpenDialog->setDirectory(fileDialogFolder());
    const QString P = ExecuteFileDialog(OpenDialog);
    if (P.isEmpty()) return;
    OpenTextOrProject(P);
}

void TForm1::OpenTextOrProject(const QString& P) {
    // However the path came, a running loop must not find another text under its positions.
    if (Runs->active()) return;
    const QString E = fileExtension(P);
    if (isTextFileExtension(textFileExtension(P))) {
        LoadReport report;
        const std::string loaded = LoadTextFile(P, messageBoxes(this), &report);
        // A file that is not there leaves the text and its state as they were.
        if (report.fileMissing) return;
        Edit_Start->setText(QStringLiteral("0"));
        Edit_File->setText(bookNameOf(P));
        SourceFileName = P;
        setWindowTitle(captionFor(P));
        proposeFileName(SaveDialog, savedTextNameFor(P));
        showLoadedText(loaded, report);
    } else if (E == QLatin1String(".zvc")) {
        openProject(P, ProjectOpening::ByCommand);
    } else {
        // Nothing this program reads: the text becomes empty.
        showLoadedText({}, {});
    }
}

void TForm1::openProject(const QString& path, ProjectOpening how) {
    const std::optional<OpenedProject> project = OpenProjectFile(path, messageBoxes(this));
    if (!project) return;  // a missing project or text keeps the text as it is
    const ProjectLines& lines = project->lines;
    // At start-up the text is shown first, then the fields; the command sets the fields,
    // the project's name, and shows the text last.
    if (how == ProjectOpening::AtStart) showLoadedText(project->text, project->report);
    Edit_Start->setText(lines.nextStart);
    Edit_File->setText(lines.bookName);
    SourceFileName = lines.sourcePath;
    setWindowTitle(captionFor(lines.sourcePath));
    proposeFileName(SaveDialog, savedTextNameFor(lines.sourcePath));
    if (how == ProjectOpening::ByCommand) {
        ProjectFileName = path;
        showLoadedText(project->text, project->report);
    }
}

void TForm1::showLoadedText(const std::string& loaded, const LoadReport& report) {
    WindowOverlay overlay(InfoPanel, InfoLabel, InfoProgressBar);
    BookInfo book = report.book;
    const std::string text = formatBook(overlay, loaded, book);
    Book = std::move(book);
    MemoMane->setText(text);
    showReplacedCount(StatusBar1, MemoMane, report.replacedCharacters, report.notes);
}

void TForm1::Save_FileExecute(QObject*) {
    if (Runs->active()) return;  // a recording places its files beside the source it has
    // A loaded text has put its folder and name in already.
    if (SourceFileName.isEmpty()) SaveDialog->setDirectory(fileDialogFolder());
    const QString path = ExecuteFileDialog(SaveDialog);
    if (path.isEmpty()) return;
    writeFileAtomically(path, MemoMane->Text());
    Edit_File->setText(bookNameOf(path));
    setWindowTitle(captionFor(path));
    SourceFileName = path;
}

void TForm1::LoadLastProjectAtStart() {
    if (!LoadLastProject->isChecked()) return;
    openProject(ProjectFileName, ProjectOpening::AtStart);
}

}  // namespace zv
