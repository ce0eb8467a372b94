// The desktop's player controls on a private session bus: the window owns the MPRIS name,
// reads and pauses from it by the commands' own handlers, and tells what the run does.
#include "FormFixture.h"
#include "MediaPlayer.h"
#include "SessionBus.h"
#include "WindowRecording.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;
using zv::test::fileText;
using zv::test::startNotificationMock;
using zv::test::startSessionBus;

namespace {

// Runs the application's window against a private bus daemon, with a second connection in the part
// of the desktop. Commands and property reads go out through that client, and what comes back is
// gathered by recorder slots or read from a log. The window and the client share one thread, so
// calls are asynchronous and waits turn the event loop; a blocking call would keep the window from
// answering it. The daemon's address has to be in the environment before the first window is
// built.
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.zvuchar");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A player that does nothing, for the service alone.
struct Idle final : MediaPlayerControls {
    // A value-initialised state is enough, as the tests using this player look at the service's
    // name and not at playback.
    MediaPlayerState mediaState() const override { return {}; }
    void mediaPlayPause() override {}
    void mediaPlay() override {}
    void mediaPause() override {}
    void mediaStop() override {}
    void mediaNext() override {}
    void mediaPrevious() override {}
    void mediaRaise() override {}
    void mediaQuit() override {}
};

// An engine that speaks a word every 40 ms, in real time.
ScriptedEngine::Options wordsOf40ms() {
    ScriptedEngine::Options o;
    o.wordMs = 40;
    // Real time lets bus messages and timers arrive in the middle of a speech: sixteen words take
    // about 640 ms.
    o.realTime = true;
    return o;
}

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
template <class Done>
bool waitFor(Done done, int ms) {
    // The limit is looked at between passes of the loop, so a slow handler can overrun it. If the
    // condition holds at once, no event is processed.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the last pass counts even when the time is up.
    return done();
}

// The PlaybackStatus values the player signalled, in their order.
class StatusRecorder : public QObject {
    Q_OBJECT
public:
    QStringList statuses;
    QList<QVariantMap> changes;
public slots:
    // PropertiesChanged is shared by all interfaces of an object, and its first argument says
    // which one changed. Changes of other interfaces are dropped here. A repeated status is kept,
    // so comparing the whole list also catches a status told twice.
    void changed(const QString& interface, const QVariantMap& properties, const QStringList&) {
        if (interface != kPlayer) return;
        changes << properties;
        if (properties.contains(QStringLiteral("PlaybackStatus")))
            statuses << properties.value(QStringLiteral("PlaybackStatus")).toString();
    }
};

// The launcher entry's Update signals: (elapsed ms, progress, visible).
class LauncherRecorder : public QObject {
    Q_OBJECT
public:
    struct Update {
        qint64 at;
        double progress;
        bool visible;
    };
    std::vector<Update> updates;
    QString uri;
    // The test must start it before the first signal, as each update's time is read from it.
    QElapsedTimer clock;
public slots:
    // A key missing from the map reads as 0.0 or false, so an update without "progress-visible"
    // counts as hidden.
    void update(const QString& appUri, const QVariantMap& properties) {
        uri = appUri;
        updates.push_back({clock.elapsed(), properties.value(QStringLiteral("progress")).toDouble(),
                           properties.value(QStringLiteral("progress-visible")).toBool()});
    }
};

// One session bus for the whole executable: the window's connection to it is made once.
class Mpris : public testing::Test {
protected:
    static void SetUpTestSuite() {
        daemon = new QProcess;
        address = startSessionBus(*daemon);
        // Qt opens its session bus connection on first use and then keeps it, so the variable must
        // be set before any test creates a window.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    static void TearDownTestSuite() {
        daemon->kill();
        // The process must have ended before its QProcess is deleted.
        daemon->waitForFinished();
        delete daemon;
    }
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test runs without a bus.
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
        // A named connection of its own makes the client a separate peer, whose messages pass
        // through the daemon as another program's would.
        client = QDBusConnection::connectToBus(address, QStringLiteral("test-client"));
        ASSERT_TRUE(client.isConnected());
    }
    // Frees the name; otherwise the next connectToBus with it would hand back the old connection.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("test-client")); }

    // Reads a player property as the desktop would, through Properties.Get. A timeout or an error
    // reply gives an invalid QVariant, which reads as an empty string or false.
    QVariant property(const QString& name) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << kPlayer << name;
        QDBusPendingCall pending = client.asyncCall(call);
        if (!waitFor([&] { return pending.isFinished(); }, 5000)) return {};
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        // Get wraps its result in a D-Bus variant, which is taken off here. A map inside it is
        // still a QDBusArgument that the caller has to unpack.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // Sends and forgets: the window acts on the call once the event loop delivers it. That allows
    // sending from inside a speech handler, where waiting for the reply would hold up the speech.
    void send(const QString& method) {
        client.asyncCall(QDBusMessage::createMethodCall(kName, kPath, kPlayer, method));
    }

    static inline QProcess* daemon = nullptr;
    static inline QString address;
    // The class has no default constructor; this unconnected placeholder is replaced in SetUp.
    QDBusConnection client{QString()};
};

TEST_F(Mpris, TheWindowOwnsTheNameAndGivesTheBooksTitle) {
    FormFixture fx;
    TForm1& f = *fx.form;
    ASSERT_EQ(f.MediaPlayer->serviceName(), kName);
    f.Book.title = QStringLiteral("Война и мир");
    f.Book.authors = {QStringLiteral("Лев Толстой")};
    // The chapter's title is expected as the track title and the book's own title as the album.
    f.Book.chapters = {{QStringLiteral("Том первый"), 0, 0}};
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    const QVariant metadata = property(QStringLiteral("Metadata"));
    QVariantMap map;
    metadata.value<QDBusArgument>() >> map;
    EXPECT_EQ(map.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Война и мир"));
    EXPECT_EQ(map.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Том первый"));
    EXPECT_EQ(map.value(QStringLiteral("xesam:artist")).toStringList(),
              QStringList{QStringLiteral("Лев Толстой")});

    // A second instance, on a connection of its own, leaves the first its name.
    Idle idle;
    // The client's connection is needed here: on the window's own connection the bus would see the
    // same owner asking again, and no clash would arise.
    MediaPlayerService second(idle, client);
    // With process id 4321 the name would end in ".instance4321".
    EXPECT_EQ(second.serviceName(),
              kName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(f.MediaPlayer->serviceName(), kName);
}

TEST_F(Mpris, PlayPauseReadsPausesAndResumesAndEachChangeIsSignalled) {
    FormFixture fx(wordsOf40ms());
    TForm1& f = *fx.form;
    f.MemoMane->setText("one two three four five six seven eight\r\n"
                        "nine ten eleven twelve thirteen fourteen fifteen sixteen\r\n");
    f.MemoMane->Select(0, 0);
    StatusRecorder recorder;
    // Subscribed before the first command, so that the first "Playing" cannot be missed.
    ASSERT_TRUE(client.connect(kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), &recorder,
                               SLOT(changed(QString, QVariantMap, QStringList))));
    // Paused once the status has been told (it is told four times a second).
    int words = 0, pausedAt = -1, wordsWhilePaused = -1;
    QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, &f, [&](int, int) {
        ++words;
        // Equality sends the pause once. Word 10 is the second word of the second line, about 400
        // ms into the reading.
        if (words == 10) {
            send(QStringLiteral("PlayPause"));  // pause
            pausedAt = words;
            QTimer::singleShot(800, &f, [&] {
                // Counted just before resuming, so it covers the whole pause of 800 ms. The pause
                // itself travels over the bus, which is why one more word is allowed below.
                wordsWhilePaused = words;
                send(QStringLiteral("PlayPause"));  // resume
            });
        }
    });
    send(QStringLiteral("PlayPause"));  // nothing runs: reading starts at the caret
    EXPECT_TRUE(waitFor([&] { return recorder.statuses.size() >= 4; }, 10000));
    EXPECT_EQ(recorder.statuses, (QStringList{QStringLiteral("Playing"), QStringLiteral("Paused"),
                                              QStringLiteral("Playing"), QStringLiteral("Stopped")}))
        << recorder.statuses.join(u' ').toStdString();
    // While paused the sink had no word; after it, the rest of the text was read.
    EXPECT_LE(wordsWhilePaused - pausedAt, 1);
    // Eight words a line, two lines: a resume that began the paragraph again would give more than
    // 16, and one that skipped the rest fewer.
    EXPECT_EQ(words, 16);
    EXPECT_TRUE(fx.messageTexts().contains(QStringLiteral("Чтение завершено")));
}

TEST_F(Mpris, NextCutsTheParagraphShortAndTheReadingGoesOnWithTheNext) {
    FormFixture fx(wordsOf40ms());
    TForm1& f = *fx.form;
    f.MemoMane->setText("one two three four five six seven eight\r\nnine ten\r\n");
    f.MemoMane->Select(0, 0);
    QStringList heard;
    QObject::connect(f.Speech, &TCTextToSpeech::OnTTSWord, &f, [&](int start, int length) {
        // The word's offsets refer to the reading buffer, not to the main text, so the word is cut
        // from there.
        heard << QString::fromStdString(f.MemoTemp->Text().substr(std::size_t(start), std::size_t(length)));
        // Sent at the first word alone; a further Next would cut the second paragraph as well.
        if (heard.size() == 1) send(QStringLiteral("Next"));
    });
    EXPECT_FALSE(property(QStringLiteral("CanGoNext")).toBool());  // nothing read
    f.TTS_ReadExecute();
    // Fewer than six words, the last two being "nine" and "ten", leaves at most three of the first
    // line's eight.
    EXPECT_LT(heard.size(), 6) << heard.join(u' ').toStdString();
    EXPECT_EQ(heard.mid(heard.size() - 2), (QStringList{QStringLiteral("nine"), QStringLiteral("ten")}))
        << heard.join(u' ').toStdString();
}

TEST_F(Mpris, ARecordingShowsItsProgressOnTheLauncherAndHidesItAtTheEnd) {
    FormFixture fx(wordsOf40ms());
    TForm1& f = *fx.form;
    QTemporaryDir dir;
    f.SourceFileName = dir.filePath(QStringLiteral("book.txt"));
    std::string text;
    // 24 words at 40 ms make about a second of speech, long enough for several progress updates.
    for (int i = 0; i < 6; ++i) text += "one two three four\r\n";
    f.MemoMane->setText(text);
    zv::test::chooseSmallWavFragments(f);
    LauncherRecorder recorder;
    recorder.clock.start();
    // The empty service name accepts the signal from any sender; path and interface pick it out.
    ASSERT_TRUE(client.connect(QString(), QStringLiteral("/io/github/zvuchar/Launcher"),
                               QStringLiteral("com.canonical.Unity.LauncherEntry"),
                               QStringLiteral("Update"), &recorder,
                               SLOT(update(QString, QVariantMap))));
    f.TTS_Read_FileExecute();
    // The command has returned by now, but its last signals may still be on their way to the
    // client.
    EXPECT_TRUE(waitFor([&] { return !recorder.updates.empty() && !recorder.updates.back().visible; }, 3000));
    ASSERT_GE(recorder.updates.size(), 3u);
    EXPECT_EQ(recorder.uri, QStringLiteral("application://zvuchar.desktop"));
    // The last update is left out, being the one that hides the bar; a hidden one before it fails
    // the test.
    for (std::size_t i = 0; i + 1 < recorder.updates.size(); ++i) {
        const auto& u = recorder.updates[i];
        EXPECT_TRUE(u.visible) << i;
        EXPECT_GE(u.progress, 0.0);
        EXPECT_LE(u.progress, 1.0);
        if (i > 0) {
            // Four a second means 250 ms apart; 50 ms are allowed for, since the times are taken
            // on arrival.
            EXPECT_GE(u.at - recorder.updates[i - 1].at, 200) << "more than 4 a second";
            EXPECT_GT(u.progress, recorder.updates[i - 1].progress);
        }
    }
    EXPECT_FALSE(recorder.updates.back().visible);
}

TEST_F(Mpris, ALongRecordingEndsInANotificationWhoseActionOpensTheFolder) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("notifications.log"));
    QProcess mock;
    ASSERT_TRUE(startNotificationMock(mock, address, log));
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    // The mock is a separate process and takes the service name some time after its start, so the
    // recording must wait for it.
    ASSERT_TRUE(waitFor([&] { return client.interface()->isServiceRegistered(service).value(); }, 10000))
        << "the notification daemon mock did not appear";

    FormFixture fx;
    TForm1& f = *fx.form;
    QStringList opened;
    // Replaced so that the test records the folder instead of opening a file manager.
    f.OpenFolder = [&](const QString& folder) { opened << folder; };
    f.NoticeAfterMs = 0;  // as if it had taken more than a minute
    f.SourceFileName = dir.filePath(QStringLiteral("book.txt"));
    f.Edit_File->setText(QStringLiteral("book"));
    f.MemoMane->setText("one two\r\nthree four\r\n");
    zv::test::chooseSmallWavFragments(f);
    f.TTS_Read_FileExecute();
    // The window's own box comes as well.
    EXPECT_EQ(fx.messageTexts(), QStringList{QStringLiteral("Запись завершена")});
    // Reads the file anew at each call, as the mock writes to it from its own process.
    const auto logged = [&] { return fileText(log); };
    EXPECT_TRUE(waitFor([&] { return logged().contains(QStringLiteral("Notify")); }, 5000));
    const QString call = logged();
    EXPECT_TRUE(call.contains(QStringLiteral("Запись завершена"))) << call.toStdString();
    EXPECT_TRUE(call.contains(QStringLiteral("Файлов: 2"))) << call.toStdString();
    EXPECT_TRUE(call.contains(dir.path())) << call.toStdString();

    // The daemon's first notice is number 1; its action opens the folder.
    QDBusMessage emitAction = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    // The signature "us" stands for an unsigned 32-bit number and a string, hence uint(1): a plain
    // int would go out as another type.
    emitAction << service << QStringLiteral("ActionInvoked") << QStringLiteral("us")
               << QVariantList{uint(1), QStringLiteral("open-folder")};
    client.asyncCall(emitAction);
    EXPECT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QStringList{dir.path()});
    mock.terminate();
    mock.waitForFinished(5000);
}

TEST(MprisWithoutBus, NothingIsRegisteredAndNothingFails) {
    Idle idle;
    // No socket exists at this path, so the service is given a connection that is not connected.
    MediaPlayerService none(idle, QDBusConnection::connectToBus(
                                      QStringLiteral("unix:path=/nonexistent/zvuchar-no-bus"),
                                      QStringLiteral("no-bus")));
    EXPECT_TRUE(none.serviceName().isEmpty());
    // Updating without a bus must simply return.
    none.update();
}

}  // namespace

#include "mpris_dbus_test.moc"
