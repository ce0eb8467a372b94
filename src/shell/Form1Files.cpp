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
#include <QEventLoop>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>

#include <exception>
#include <optional>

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

// Runs `work` on a thread of its own while the window goes on painting and running its
// timers; input waits, so that no command runs on a half-loaded state. What `work`
// raises is raised here.
template <class Work>
auto offWindowThread(Work&& work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    std::exception_ptr error;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();  // the loop may have been ended early, by the application quitting
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

// The message boxes, shown on the window thread for work running on another one; the
// work waits until the box is closed.
UserMessages messageBoxesFromWorker(QWidget* parent) {
    const auto onWindow = [parent](void (*box)(QWidget*, const QString&)) {
        return [parent, box](const QString& text) {
            QMetaObject::invokeMethod(
                parent, [parent, box, text] { box(parent, text); }, Qt::BlockingQueuedConnection);
        };
    };
    return {onWindow([](QWidget* w, const QString& t) { showErrorBox(w, t); }),
            onWindow([](QWidget* w, const QString& t) { showMessage(w, t); })};
}

// The word processor runs on the window thread, which it keeps painting itself; every
// other kind of file is read and decoded on a worker.
bool loadsOffWindowThread(const QString& path) {
    const QString ext = textFileExtension(path);
    return isTextFileExtension(ext) && !isWordProcessorExtension(ext);
}

std::string loadText(QWidget* window, const QString& path, LoadReport* report) {
    if (!loadsOffWindowThread(path)) return LoadTextFile(path, messageBoxes(window), report);
    return offWindowThread(
        [&] { return LoadTextFile(path, messageBoxesFromWorker(window), report); });
}

// FormatText's progress, told from a worker: each change goes to the window's overlay
// in the window's own turn, and only when the bar would show another value.
class OverlayFromWorker final : public ProgressOverlay {
public:
    OverlayFromWorker(QObject* window, ProgressOverlay& shown) : window_(window), shown_(shown) {}
    void setCaption(const QString& caption) override {
        post([this, caption] { shown_.setCaption(caption); });
    }
    void setVisible(bool visible) override {
        post([this, visible] { shown_.setVisible(visible); });
    }
    void setProgress(int percent) override {
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        post([this, percent] { shown_.setProgress(percent); });
    }
    // The window is processing its messages all along.
    void processPendingMessages() override {}

private:
    template <class F>
    void post(F&& f) {
        QMetaObject::invokeMethod(window_, std::forward<F>(f), Qt::QueuedConnection);
    }
    QObject* window_;
    ProgressOverlay& shown_;
    int lastPercent_ = -1;
};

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

// A text this long is formatted on a worker: 50 MB take the formatting a tenth of a second.
constexpr std::size_t kFormatOnWindowThreadBytes = 1u << 20;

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
        // The first filter is the one shown: every kind the open command reads.
        dialog->setNameFilters(
            {QStringLiteral("Все поддерживаемые (*.txt *.doc *.rtf *.html *.htm *.fb2 *.fb2.zip "
                            "*.epub *.zvc)"),
             QStringLiteral("Текстовые файлы *.txt; *.doc; *.rtf; *.html; *.htm (*.txt *.doc "
                            "*.rtf *.html *.htm)"),
             QStringLiteral("Проект Звучаря *.zvc (*.zvc)"),
             QStringLiteral("Книги *.fb2; *.fb2.zip; *.epub (*.fb2 *.fb2.zip *.epub)"),
             QStringLiteral("Все файлы (*)")});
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
        std::string loaded = loadText(this, P, &report);
        // A file that is not there leaves the text and its state as they were.
        if (report.fileMissing) return;
        Edit_Start->setText(QStringLiteral("0"));
        Edit_File->setText(bookNameOf(P));
        SourceFileName = P;
        setWindowTitle(captionFor(P));
        proposeFileName(SaveDialog, savedTextNameFor(P));
        showLoadedText(std::move(loaded), report);
        noteOpened(P);
    } else if (E == QLatin1String(".zvc")) {
        if (openProject(P, ProjectOpening::ByCommand)) noteOpened(P);
    } else {
        // Nothing this program reads: the text becomes empty.
        showLoadedText({}, {});
    }
}

bool TForm1::openProject(const QString& path, ProjectOpening how) {
    std::optional<OpenedProject> project;
    if (const std::optional<ProjectLines> read = readProjectFile(path, messageBoxes(this))) {
        OpenedProject opened{*read, {}, {}};
        opened.text = loadText(this, opened.lines.sourcePath, &opened.report);
        if (!opened.report.fileMissing) project = std::move(opened);
    }
    if (!project) return false;  // a missing project or text keeps the text as it is
    const ProjectLines& lines = project->lines;
    // At start-up the text is shown first, then the fields; the command sets the fields,
    // the project's name, and shows the text last.
    if (how == ProjectOpening::AtStart) showLoadedText(std::move(project->text), project->report);
    Edit_Start->setText(lines.nextStart);
    Edit_File->setText(projectBookName(lines));
    SourceFileName = lines.sourcePath;
    setWindowTitle(captionFor(lines.sourcePath));
    proposeFileName(SaveDialog, savedTextNameFor(lines.sourcePath));
    if (how == ProjectOpening::ByCommand) {
        ProjectFileName = path;
        showLoadedText(std::move(project->text), project->report);
    }
    return true;
}

void TForm1::showLoadedText(std::string loaded, const LoadReport& report) {
    WindowOverlay overlay(InfoPanel, InfoLabel, InfoProgressBar);
    BookInfo book = report.book;
    std::string text;
    if (loaded.size() < kFormatOnWindowThreadBytes) {
        text = formatBook(overlay, loaded, book);
    } else {
        OverlayFromWorker fromWorker(this, overlay);
        text = offWindowThread([&] {
            std::string formatted = formatBook(fromWorker, loaded, book);
            std::string().swap(loaded);  // the loaded text is not needed beside the formatted one
            return formatted;
        });
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);  // the overlay's last state
    }
    Book = std::move(book);
    MemoMane->setText(std::move(text));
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
