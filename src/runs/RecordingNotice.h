#pragma once
// The desktop notification at the end of a long recording (org.freedesktop.Notifications),
// with an action that opens the recording's folder.
#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

namespace zv {

// "Файлов: 3, длительность 1:02:05, папка /home/u/Книги", or the error's text.
QString recordingNoticeBody(int files, double seconds, const QString& folder);

// The files of the book in its format that a recording begun at `since` left in the
// folder, and the length of their audio.
struct RecordedFiles {
    int files = 0;
    double seconds = 0;
};
RecordedFiles recordedSince(const QString& folder, const QString& book, const QString& format,
                            const QDateTime& since,
                            const std::function<double(const QString&)>& secondsOf);

class RecordingNotice : public QObject {
    Q_OBJECT
public:
    // openFolder: what the notification's action does with the folder.
    RecordingNotice(QDBusConnection bus, std::function<void(const QString&)> openFolder,
                    QObject* parent = nullptr);
    // Sends the notice: "Запись завершена", or for a failed recording the error's text as
    // its body. False without a session bus.
    bool send(const QString& body, const QString& folder, bool failed = false);
    // The same for a program about to end, which cannot take the action: without it, and
    // waiting (two seconds at the most) until the notice is taken.
    static bool sendAndWait(QDBusConnection bus, const QString& body, bool failed = false);

private slots:
    void actionInvoked(uint id, const QString& action);

private:
    QDBusConnection bus_;
    std::function<void(const QString&)> openFolder_;
    uint id_ = 0;
    QString folder_;
};

}  // namespace zv
