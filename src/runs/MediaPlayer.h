#pragma once
// The program as the desktop's media player controls see it: the MPRIS interfaces
// (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player) on the session bus. The
// window answers through MediaPlayerControls; the service only tells and asks.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zv {

struct MediaPlayerState {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    QString title;      // the book's
    QStringList authors;
    QString chapter;    // the chapter being read, empty without one
    QString artUrl;     // the cover's file:// URL, empty without one
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool operator==(const MediaPlayerState&) const = default;
};

class MediaPlayerControls {
public:
    virtual ~MediaPlayerControls() = default;
    virtual MediaPlayerState mediaState() const = 0;
    virtual void mediaPlayPause() = 0;
    virtual void mediaPlay() = 0;
    virtual void mediaPause() = 0;
    virtual void mediaStop() = 0;
    virtual void mediaNext() = 0;
    virtual void mediaPrevious() = 0;
    virtual void mediaRaise() = 0;
    virtual void mediaQuit() = 0;
};

class MediaPlayerService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.zvuchar";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    // Registers the player on the bus under its name, or, when another instance holds
    // that, under the name with ".instance<pid>". Without a bus nothing is registered.
    MediaPlayerService(MediaPlayerControls& controls, QDBusConnection bus, QObject* parent = nullptr);
    ~MediaPlayerService() override;

    // The name the player holds; empty when nothing was registered.
    QString serviceName() const { return name_; }
    // Tells the desktop what changed since it was last told (PropertiesChanged).
    void update();

    MediaPlayerControls& controls() { return controls_; }
    const MediaPlayerState& told() const { return told_; }
    QVariantMap metadata() const;
    // Runs a request of the desktop once the bus call has been answered: a reading started
    // from it runs in the window's own loop for as long as it lasts.
    void later(void (MediaPlayerControls::*request)());

private:
    MediaPlayerControls& controls_;
    QDBusConnection bus_;
    QString name_;
    MediaPlayerState told_;
};

QString playbackStatusName(MediaPlayerState::Status status);

}  // namespace zv
