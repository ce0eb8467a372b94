// The main window at home on the desktop: the books opened last in «Файл», books dropped
// on the window, and the folder of this session's recording.
#include "Form1.h"

#include "ErrorReport.h"
#include "Memo.h"
#include "RecentFiles.h"
#include "RecordingNotice.h"
#include "StatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

namespace zv {

namespace {

// The local files a drag carries, in its order.
QStringList droppedFiles(const QMimeData* data) {
    // Web links and other remote addresses are skipped, so a drag of one link and two files gives
    // two paths. Missing data or a drag without addresses gives an empty list, which the callers
    // take to mean "not ours". Existence is not checked.
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// Takes the drags of files on the window and on both text panes; a drag of text onto a
// pane stays the pane's own.
class FileDrops final : public QObject {
public:
    // The window is the parent, so the filter is deleted with it and form_ stays valid for as long
    // as the filter is used.
    FileDrops(TForm1& form) : QObject(&form), form_(form) {}

protected:
    // Returning true consumes the event. A break falls through to the base class, which lets the
    // watched widget handle the event itself, as for dragged text.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // One cast serves both events, because QDragEnterEvent derives from QDragMoveEvent.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFiles(drag->mimeData()).isEmpty()) break;
            // During a run the text stays the run's, as with the open command.
            if (form_.Runs->active())
                drag->ignore();
            else
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = droppedFiles(drop->mimeData());
            if (paths.isEmpty()) break;
            // Asked again at the drop, as a run may have begun after the drag was accepted.
            if (form_.Runs->active()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            guarded([&] { form_.FilesDropped(paths); });
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1& form_;
};

}  // namespace

// Needs the finished menu bar: it looks up the File menu by name and places its items before Exit,
// so createActions must have run.
void TForm1::createDesktopIntegration() {
    QMenu* file = ActionMainMenuBar1->findChild<QMenu*>(QStringLiteral("MenuFile"));
    RecentBooks = new QMenu(QStringLiteral("&Недавние книги"), file);
    RecentBooks->setObjectName(QStringLiteral("RecentBooks"));
    RecentBooks->setAccessibleName(QStringLiteral("Недавние книги"));
    RecentBooks->menuAction()->setObjectName(QStringLiteral("RecentBooks"));
    RecentBooks->setFont(file->font());
    // A book that went since the list was filled is shown disabled.
    connect(RecentBooks, &QMenu::aboutToShow, this, [this] {
        // Each entry's data holds its path, put there by fillRecentBooks. The check is repeated at
        // every opening of the menu, which also greys the books during a run.
        for (QAction* a : RecentBooks->actions())
            a->setEnabled(QFileInfo::exists(a->data().toString()) && !Runs->active());
    });

    OpenRecordFolder = new QAction(QStringLiteral("Открыть &папку записи"), this);
    OpenRecordFolder->setObjectName(QStringLiteral("OpenRecordFolder"));
    OpenRecordFolder->setEnabled(false);  // until a recording has been made in this session
    connect(OpenRecordFolder, &QAction::triggered, this,
            [this] { guarded([this] { OpenRecordFolderExecute(OpenRecordFolder); }); });
    // Kept in a member so that the menu command and the notice open folders through the same
    // function.
    OpenFolder = [](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };

    // Each insertion lands directly before Exit, so the calls read in menu order: Open, Save,
    // separator, recent books, recording folder, separator, Exit.
    file->insertMenu(Exit, RecentBooks);
    file->insertAction(Exit, OpenRecordFolder);
    file->insertSeparator(Exit);

    setAcceptDrops(true);
    auto* drops = new FileDrops(*this);
    installEventFilter(drops);
    // A scrolling text pane receives drag events on its viewport, so a filter on the memo itself
    // would miss them.
    for (TMemo* memo : {MemoMane, MemoTemp}) memo->viewport()->installEventFilter(drops);
    fillRecentBooks();
    createMediaPlayer();
}

// Rebuilds the submenu from RecentFiles. Before the menu exists it does nothing, and
// createDesktopIntegration fills it later.
void TForm1::fillRecentBooks() {
    if (!RecentBooks) return;
    RecentBooks->clear();
    for (int i = 0; i < RecentFiles.size(); ++i) {
        const QString path = RecentFiles[i];
        QAction* a = RecentBooks->addAction(recentFileCaption(i, path));
        a->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        a->setData(path);
        a->setEnabled(QFileInfo::exists(path));
        // The path is captured by value, so the entry does not depend on later changes to
        // RecentFiles. The run is checked again at the click.
        connect(a, &QAction::triggered, this, [this, path] {
            guarded([&] {
                if (!Runs->active()) OpenTextOrProject(path);
            });
        });
    }
    RecentBooks->menuAction()->setEnabled(!RecentFiles.isEmpty());
}

// The path is made absolute first, so the entry still works if the current folder changes. The
// submenu is then rebuilt and the desktop's list told.
void TForm1::noteOpened(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    RecentFiles = recentFilesAfterOpening(RecentFiles, absolute,
                                          [](const QString& f) { return QFileInfo::exists(f); });
    fillRecentBooks();
    addToRecentlyUsed(recentlyUsedLocation(), absolute);
}

// Opens just the first path. With three files dropped, the first opens and the status bar says
// that the others were left out.
void TForm1::FilesDropped(const QStringList& paths) {
    if (paths.isEmpty() || Runs->active()) return;
    OpenTextOrProject(paths.first());
    if (paths.size() > 1)
        StatusBar1->setPanelText(1, QStringLiteral("Открыт только первый из перетащенных файлов"));
}

void TForm1::recordingEnded(const QString& error) {
    const QString folder = runWindow_->outputFolder();
    // With no output folder set, the folder of the source text is taken. A set one is made
    // absolute and tidied: "/b/out/../rec" becomes "/b/rec".
    recordFolder_ = folder.isEmpty() ? QFileInfo(SourceFileName).absolutePath()
                                     : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    OpenRecordFolder->setEnabled(true);

    // The folder command is already enabled by now, so leaving here skips only the notice. It is
    // sent for sessions longer than NoticeAfterMs that end while the window is not active.
    if (RunState.sessionElapsedMs() <= NoticeAfterMs || isActiveWindow()) return;
    // Created at the first notice and reused. The callback reads OpenFolder when it is called, so
    // it uses the function set at that time.
    if (!recordingNotice_)
        recordingNotice_ = new RecordingNotice(QDBusConnection::sessionBus(),
                                               [this](const QString& f) { OpenFolder(f); }, this);
    // After a failure the error text is the whole message, and the written files are not looked
    // up.
    if (!error.isEmpty()) {
        recordingNotice_->send(error, recordFolder_, true);
        return;
    }
    // The files this recording wrote: the book's, in its format, since it began.
    const SpeechRequest settings = runWindow_->speechRequest();
    const RecordedFiles made =
        recordedSince(recordFolder_, Edit_File->text(), audioFormatName(settings.format),
                      RunState.SessionStartTime, audioFileSecondsIn(settings.format, settings.quality));
    recordingNotice_->send(recordingNoticeBody(made.files, made.seconds, recordFolder_), recordFolder_);
}

void TForm1::OpenRecordFolderExecute(QObject*) {
    // Until a recording has ended the folder is empty, and a direct call then does nothing.
    if (!recordFolder_.isEmpty()) OpenFolder(recordFolder_);
}

}  // namespace zv
