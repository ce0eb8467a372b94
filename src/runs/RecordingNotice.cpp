/*
 * Announces the end of a recording through the desktop's notification service on D-Bus. A
 * RecordingNotice object sends without blocking, keeps the id and folder once the reply arrives,
 * and opens that folder when an action signal with the same id comes back. A program about to end
 * uses the static sendAndWait, which needs no object and offers no action. The figures for the
 * message are gathered and worded by separate functions, and the caller passes the finished text
 * in.
 */
#include "RecordingNotice.h"

#include "MessageTranslation.h"

#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <cmath>

namespace zv {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kOpenAction = QStringLiteral("open-folder");
}  // namespace

QString recordingNoticeBody(int files, double seconds, const QString& folder) {
    // Rounded before it is split, so that the carry reaches the minutes and hours: 3599.6 seconds
    // give 1:00:00. A negative length counts as zero.
    const auto total = qint64(std::llround(std::max(0.0, seconds)));
    const QString length = QStringLiteral("%1:%2:%3")
                               .arg(total / 3600)
                               .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(total % 60, 2, 10, QLatin1Char('0'));
    // Length and folder go in through one arg call, so that a "%1" in a folder's name is not taken
    // for a placeholder.
    return Messages::tr("Файлов: %1, длительность %2, папка %3").arg(files).arg(length, folder);
}

RecordingNotice::RecordingNotice(QDBusConnection bus, std::function<void(const QString&)> openFolder,
                                 QObject* parent)
    : QObject(parent), bus_(std::move(bus)), openFolder_(std::move(openFolder)) {
    if (bus_.isConnected())
        bus_.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                     SLOT(actionInvoked(uint, QString)));
}

namespace {

QDBusMessage notifyCall(const QString& body, const QStringList& actions, bool failed) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zvuchar"));
    // The order and the types form the D-Bus signature: the id must be unsigned, and 0 means that
    // no earlier notice is replaced. The final -1 leaves the display time to the desktop.
    call << QStringLiteral("Звучарь") << uint(0) << QStringLiteral("zvuchar")
         << (failed ? Messages::tr("Запись прервана ошибкой") : Messages::tr("Запись завершена"))
         << body << actions << hints << -1;
    return call;
}

}  // namespace

RecordedFiles recordedSince(const QString& folder, const QString& book, const QString& format,
                            const QDateTime& since,
                            const std::function<double(const QString&)>& secondsOf) {
    RecordedFiles out;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        // The second of slack admits files whose time is stored more coarsely than `since`: one
        // stamped 12:00:00 still counts for a start at 12:00:00.4.
        if (!file.fileName().contains(book) ||
            file.suffix().compare(format, Qt::CaseInsensitive) != 0 ||
            file.lastModified() < since.addSecs(-1))
            continue;
        ++out.files;
        // Without secondsOf the files are still counted and the length stays 0.
        if (secondsOf) out.seconds += secondsOf(file.absoluteFilePath());
    }
    return out;
}

bool RecordingNotice::sendAndWait(QDBusConnection bus, const QString& body, bool failed) {
    if (!bus.isConnected()) return false;
    // An error reply and a timeout both give false.
    return bus.call(notifyCall(body, {}, failed), QDBus::Block, 2000).type() ==
           QDBusMessage::ReplyMessage;
}

bool RecordingNotice::send(const QString& body, const QString& folder, bool failed) {
    if (!bus_.isConnected()) return false;
    const QStringList actions{kOpenAction, Messages::tr("Открыть папку")};
    const QDBusMessage call = notifyCall(body, folder.isEmpty() ? QStringList() : actions, failed);
    // The window does not wait for the answer: it only names the notice for its action.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folder] {
        const QDBusPendingReply<uint> reply = *watcher;
        // After a failed call the id and folder of the notice before stay in force.
        if (reply.isValid()) {
            id_ = reply.value();
            folder_ = folder;
        }
        watcher->deleteLater();
    });
    return true;
}

void RecordingNotice::actionInvoked(uint id, const QString& action) {
    // The signal also arrives for other programs' notices, hence the comparison of ids.
    if (id == id_ && action == kOpenAction && openFolder_ && !folder_.isEmpty()) openFolder_(folder_);
}

}  // namespace zv
