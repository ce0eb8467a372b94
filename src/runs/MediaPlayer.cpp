/*
 * Puts the window's playback state on D-Bus and passes the desktop's requests back to it. Two
 * adaptors hang on MediaPlayerService: property reads ask MediaPlayerControls for the state at
 * that moment, while method calls go through later and reach the controls from the event loop. The
 * constructor exports the object and then claims a name; an empty name_ means that nothing is
 * registered, and update and the destructor then do nothing. update must be called after a change,
 * since the service does not watch the controls itself. The controls are held by reference and
 * must outlive the service.
 */
#include "MediaPlayer.h"

#include <functional>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

namespace zv {

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Answers for the program as a whole: what it is called, what it can do, and the requests to raise
// or quit it. The properties are constants, so no change signal is needed for them.
class RootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(bool CanSetFullscreen READ no)
    Q_PROPERTY(bool Fullscreen READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    explicit RootAdaptor(MediaPlayerService* s) : QDBusAbstractAdaptor(s), s_(s) {}
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const { return QStringLiteral("Zvuchar"); }
    QString desktopEntry() const { return QStringLiteral("zvuchar"); }
    QStringList none() const { return {}; }
public slots:
    void Raise() { s_->later(&MediaPlayerControls::mediaRaise); }
    void Quit() { s_->later(&MediaPlayerControls::mediaQuit); }

private:
    // Not owned: the service is the adaptor's QObject parent and deletes it.
    MediaPlayerService* s_;
};

// Answers for the reading itself. Status, metadata and the next and previous flags are read live
// from the controls, so a client that asks may see a change before update has announced it. Equal
// minimum and maximum rates of 1.0 tell clients that the speed is fixed.
class PlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit PlayerAdaptor(MediaPlayerService* s) : QDBusAbstractAdaptor(s), s_(s) {}
    QString playbackStatus() const { return playbackStatusName(s_->controls().mediaState().status); }
    double one() const { return 1.0; }
    QVariantMap metadata() const { return s_->metadata(); }
    qlonglong position() const { return 0; }
    bool canGoNext() const { return s_->controls().mediaState().canGoNext; }
    bool canGoPrevious() const { return s_->controls().mediaState().canGoPrevious; }
    bool yes() const { return true; }
    bool no() const { return false; }
public slots:
    void PlayPause() { s_->later(&MediaPlayerControls::mediaPlayPause); }
    void Play() { s_->later(&MediaPlayerControls::mediaPlay); }
    void Pause() { s_->later(&MediaPlayerControls::mediaPause); }
    void Stop() { s_->later(&MediaPlayerControls::mediaStop); }
    void Next() { s_->later(&MediaPlayerControls::mediaNext); }
    void Previous() { s_->later(&MediaPlayerControls::mediaPrevious); }
    // A reading has no time line to seek on.
    void Seek(qlonglong) {}
    // An empty slot still answers the call, where a missing one would give the caller an
    // unknown-method error.
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

private:
    MediaPlayerService* s_;
};

// Without queueing, a name held by another instance is refused at once, which lets the constructor
// go on to the next candidate. A failed bus call counts as a refusal too.
bool claim(QDBusConnection& bus, const QString& name) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = daemon->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

}  // namespace

// These words are protocol values of MPRIS and must not be translated. A value outside the enum
// also ends as "Stopped".
QString playbackStatusName(MediaPlayerState::Status status) {
    switch (status) {
    case MediaPlayerState::Status::Playing:
        return QStringLiteral("Playing");
    case MediaPlayerState::Status::Paused:
        return QStringLiteral("Paused");
    case MediaPlayerState::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

MediaPlayerService::MediaPlayerService(MediaPlayerControls& controls, QDBusConnection bus,
                                       QObject* parent)
    : QObject(parent), controls_(controls), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    // Both adaptors must exist before registerObject, which exports the adaptors attached to the
    // object.
    new RootAdaptor(this);
    new PlayerAdaptor(this);
    if (!bus_.registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return;
    // The object is already exported here, so a client that sees the name appear finds the player
    // behind it. The first name granted ends the loop.
    for (const QString& name :
         QStringList{QLatin1String(kServiceName),
          QLatin1String(kServiceName) + QStringLiteral(".instance") +
              QString::number(QCoreApplication::applicationPid())}) {
        if (claim(bus_, name)) {
            name_ = name;
            break;
        }
    }
    if (name_.isEmpty()) bus_.unregisterObject(QLatin1String(kObjectPath));
    // The starting state counts as told, so the first update sends just what has changed since.
    told_ = controls_.mediaState();
}

MediaPlayerService::~MediaPlayerService() {
    if (name_.isEmpty()) return;
    bus_.unregisterObject(QLatin1String(kObjectPath));
    bus_.unregisterService(name_);
}

// Empty values are left out instead of being sent as empty strings. The track id is constant, so a
// new chapter shows as a new title under the same id.
QVariantMap MediaPlayerService::metadata() const {
    const MediaPlayerState s = controls_.mediaState();
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(QStringLiteral("/io/github/zvuchar/Book"))));
    const QString title = s.chapter.isEmpty() ? s.title : s.chapter;
    if (!title.isEmpty()) m.insert(QStringLiteral("xesam:title"), title);
    if (!s.title.isEmpty()) m.insert(QStringLiteral("xesam:album"), s.title);
    if (!s.authors.isEmpty()) m.insert(QStringLiteral("xesam:artist"), s.authors);
    if (!s.artUrl.isEmpty()) m.insert(QStringLiteral("mpris:artUrl"), s.artUrl);
    return m;
}

// The zero timer fires from the event loop, after the slot that called this has returned. With
// `this` as its context, a pending request is dropped when the service is destroyed.
void MediaPlayerService::later(void (MediaPlayerControls::*request)()) {
    // Bound into a plain callable first: GCC's sanitizer build takes a member pointer
    // captured by the lambda itself for one that may be uninitialised.
    std::function<void()> call = std::bind(request, &controls_);
    QTimer::singleShot(0, this, std::move(call));
}

void MediaPlayerService::update() {
    if (name_.isEmpty()) return;
    const MediaPlayerState now = controls_.mediaState();
    if (now == told_) return;
    // The branches below cover the fields that operator== compares. A field added to
    // MediaPlayerState needs its own branch here, or a change in it alone sends an empty map.
    QVariantMap changed;
    if (now.status != told_.status)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatusName(now.status));
    if (now.title != told_.title || now.authors != told_.authors || now.chapter != told_.chapter ||
        now.artUrl != told_.artUrl)
        changed.insert(QStringLiteral("Metadata"), metadata());
    if (now.canGoNext != told_.canGoNext) changed.insert(QStringLiteral("CanGoNext"), now.canGoNext);
    if (now.canGoPrevious != told_.canGoPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), now.canGoPrevious);
    told_ = now;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The last argument lists properties named without their new value; it is empty because the
    // values travel in the map.
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
}

}  // namespace zv

#include "MediaPlayer.moc"
