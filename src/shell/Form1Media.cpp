// The main window as the desktop's media player: the player controls ask it through the
// same handlers as the commands, and hear what the run does.
#include "Form1.h"

#include "Error.h"
#include "ErrorReport.h"
#include "FileIO.h"
#include "FileNames.h"
#include "LauncherProgress.h"
#include "MediaPlayer.h"
#include "Memo.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace zv {

namespace {

class WindowPlayer final : public MediaPlayerControls {
public:
    explicit WindowPlayer(TForm1& form) : f(form) {}

    MediaPlayerState mediaState() const override {
        const TRunState& st = f.RunState;
        MediaPlayerState s;
        const bool running = f.Runs->active() && (st.IsReading || st.IsRecording);
        if (running)
            s.status = st.IsPaused ? MediaPlayerState::Status::Paused : MediaPlayerState::Status::Playing;
        s.title = f.Book.title.isEmpty() ? f.Edit_File->text() : f.Book.title;
        s.authors = f.Book.authors;
        const qsizetype at = f.MemoMane->SelStart();
        for (const BookChapter& c : f.Book.chapters)
            if (c.position <= at) s.chapter = c.title;
        s.artUrl = f.coverUrlForPlayer();
        s.canGoNext = f.Runs->canJump(true);
        s.canGoPrevious = f.Runs->canJump(false);
        return s;
    }
    bool recording() const { return f.RunState.IsRecording; }
    bool reading() const { return f.Runs->active() && f.RunState.IsReading && !recording(); }
    // During a recording only Stop acts.
    void mediaPlayPause() override {
        if (recording()) return;
        if (reading()) pause();
        else read();
    }
    void mediaPlay() override {
        if (recording()) return;
        if (!f.Runs->active()) read();
        else if (reading() && f.RunState.IsPaused) pause();
    }
    void mediaPause() override {
        if (reading() && !f.RunState.IsPaused) pause();
    }
    void mediaStop() override {
        guarded([this] { f.TTS_StopExecute(&f); });
    }
    void mediaNext() override {
        guarded([this] { f.Runs->jump(true); });
    }
    void mediaPrevious() override {
        guarded([this] { f.Runs->jump(false); });
    }
    void mediaRaise() override {
        guarded([this] { f.TrayIcon1Click(&f); });
    }
    void mediaQuit() override {
        guarded([this] { f.close(); });
    }

private:
    // Plain calls, not member pointers: GCC's sanitizer build takes a member pointer
    // called inside the guard's callable for one that may be uninitialised.
    void read() {
        guarded([this] { f.TTS_ReadExecute(&f); });
    }
    void pause() {
        guarded([this] { f.TTS_PauseExecute(&f); });
    }
    TForm1& f;
};

}  // namespace

void TForm1::createMediaPlayer() {
    auto* player = new WindowPlayer(*this);
    MediaPlayer = new MediaPlayerService(*player, QDBusConnection::sessionBus(), this);
    connect(MediaPlayer, &QObject::destroyed, [player] { delete player; });
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto launcher = std::make_shared<LauncherProgress>(bus);
    // The run has no signals of its own: what it does is told at most four times a second.
    auto* watch = new QTimer(this);
    watch->setInterval(LauncherProgress::kMinIntervalMs);
    connect(watch, &QTimer::timeout, this, [this, launcher] {
        MediaPlayer->update();
        if (RunState.IsRecording && RunState.TextLength > 0)
            launcher->show(double(RunState.ChunkStart) / RunState.TextLength);
        else
            launcher->hide();
    });
    watch->start();
}

QString TForm1::coverUrlForPlayer() {
    if (Book.cover.isEmpty()) return {};
    if (Book.cover == coverWritten_) return coverUrl_;
    coverWritten_ = Book.cover;
    coverUrl_.clear();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(Book.cover, QCryptographicHash::Sha1).toHex().left(16));
    const QString ext = Book.coverMime == QLatin1String("image/png") ? QStringLiteral(".png")
                                                                     : QStringLiteral(".jpg");
    const QString folder = xdgAppFolder("XDG_CACHE_HOME", ".cache");
    const QString path = folder + QStringLiteral("/cover-") + hash + ext;
    try {
        QDir().mkpath(folder);
        if (!QFileInfo::exists(path))
            writeFileAtomically(path, std::string_view(Book.cover.constData(), std::size_t(Book.cover.size())));
        coverUrl_ = QUrl::fromLocalFile(path).toString();
    } catch (const Error&) {
        // Without a cache folder the player shows no cover.
    }
    return coverUrl_;
}

}  // namespace zv
