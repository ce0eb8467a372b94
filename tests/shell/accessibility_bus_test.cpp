// The real program on a private X server and a private session bus, read as a screen
// reader reads it: through the accessibility bus (AT-SPI) that the session bus starts.
#include "Programs.h"
#include "XServer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Before the application object: the test main creates it after static objects.
const zv::test::XvfbServer xserver;

// AT-SPI's numbers for what the test reads.
constexpr uint kRoleComboBox = 11;
constexpr uint kRelationLabelledBy = 2;

struct Node {
    QString service;
    QString path;
};

QList<Node> nodesOf(const QDBusArgument& arg) {
    QList<Node> out;
    arg.beginArray();
    while (!arg.atEnd()) {
        Node n;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> n.service >> path;
        arg.endStructure();
        n.path = path.path();
        out << n;
    }
    arg.endArray();
    return out;
}

// One node of the accessibility tree, as a screen reader asks for it.
class Accessible {
public:
    Accessible(QDBusConnection bus, Node node) : bus_(std::move(bus)), node_(std::move(node)) {}

    QDBusMessage call(const char* method) const {
        return bus_.call(QDBusMessage::createMethodCall(node_.service, node_.path,
                                                        QStringLiteral("org.a11y.atspi.Accessible"),
                                                        QLatin1String(method)),
                         QDBus::Block, 5000);
    }
    QList<Accessible> children() const {
        QList<Accessible> out;
        const QDBusMessage reply = call("GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
        for (const Node& n : nodesOf(reply.arguments()[0].value<QDBusArgument>()))
            out << Accessible(bus_, n);
        return out;
    }
    uint role() const { return call("GetRole").arguments().value(0).toUInt(); }
    QString roleName() const { return call("GetRoleName").arguments().value(0).toString(); }
    QString name() const {
        QDBusMessage get = QDBusMessage::createMethodCall(
            node_.service, node_.path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
        const QDBusMessage reply = bus_.call(get, QDBus::Block, 5000);
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }
    // The objects related to this one by the given relation.
    QList<Accessible> related(uint relation) const {
        QList<Accessible> out;
        const QDBusMessage reply = call("GetRelationSet");
        if (reply.arguments().isEmpty()) return out;
        const QDBusArgument arg = reply.arguments()[0].value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            uint type = 0;
            arg.beginStructure();
            arg >> type;
            const QList<Node> targets = nodesOf(arg);
            arg.endStructure();
            if (type == relation)
                for (const Node& n : targets) out << Accessible(bus_, n);
        }
        arg.endArray();
        return out;
    }
    // The descendants with a role, in the tree's order.
    void collect(uint wanted, QList<Accessible>& into, int depth = 0) const {
        if (depth > 30) return;
        for (const Accessible& c : children()) {
            if (c.role() == wanted) into << c;
            c.collect(wanted, into, depth + 1);
        }
    }

private:
    QDBusConnection bus_;
    Node node_;
};

// What a screen reader says when a list takes the focus: its labels, its name, its role.
QString announced(const Accessible& list) {
    QStringList parts;
    for (const Accessible& label : list.related(kRelationLabelledBy)) parts << label.name();
    parts << list.name() << list.roleName();
    return parts.join(QStringLiteral(", "));
}

TEST(AccessibilityBus, TheListsAreAnnouncedByTheirNamesWithTheEntryTheyShow) {
    ASSERT_TRUE(xserver.running()) << "Xvfb did not start";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList privateHome{
        QStringLiteral("XDG_RUNTIME_DIR=") + runtime,
        QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data")),
    };

    // A session bus of its own, which starts the accessibility bus when it is asked for it.
    zv::test::ChildProcess sessionBus;
    const QString addressFile = dir.filePath(QStringLiteral("address"));
    ASSERT_TRUE(sessionBus.start(QStringLiteral("dbus-daemon"),
                                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                  QStringLiteral("--print-address=1")},
                                 addressFile, privateHome));
    QString address;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile f(addressFile);
            if (f.open(QIODevice::ReadOnly)) address = QString::fromUtf8(f.readLine()).trimmed();
            return !address.isEmpty();
        },
        10000))
        << "no session bus";

    // A copy of the program in a folder of its own keeps its settings file there.
    const QString program = dir.filePath(QStringLiteral("zvuchar"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ZV_PROGRAM"), program));
    zv::test::ChildProcess app;
    ASSERT_TRUE(app.start(program, {}, {},
                          privateHome + QStringList{
                                            QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + address,
                                            QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"),
                                        }));

    QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("session"));
    ASSERT_TRUE(session.isConnected());
    QString a11yAddress;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QDBusMessage reply =
                session.call(QDBusMessage::createMethodCall(
                                 QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                 QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                             QDBus::Block, 5000);
            a11yAddress = reply.arguments().value(0).toString();
            return !a11yAddress.isEmpty();
        },
        10000))
        << "no accessibility bus";
    QDBusConnection a11y = QDBusConnection::connectToBus(a11yAddress, QStringLiteral("a11y"));
    ASSERT_TRUE(a11y.isConnected());

    // The program's lists, once its window is on the bus.
    const Accessible registry(a11y, {QStringLiteral("org.a11y.atspi.Registry"),
                                     QStringLiteral("/org/a11y/atspi/accessible/root")});
    QList<Accessible> lists;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            lists.clear();
            for (const Accessible& application : registry.children())
                application.collect(kRoleComboBox, lists);
            return lists.size() >= 4 && !lists[3].name().isEmpty();
        },
        20000))
        << "the window's lists never reached the accessibility bus";
    ASSERT_EQ(lists.size(), 4);

    // The voice, the format, the quality and the speech's voice, in the window's order: each
    // announced by its own name, then the entry it shows (a fresh start shows MP3 at
    // 64 kbit/s, and the author's voice for speech).
    const char* const names[] = {"Голос", "Формат", "Качество", "Голос речи"};
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        SCOPED_TRACE(names[i]);
        const QList<Accessible> labels = lists[i].related(kRelationLabelledBy);
        ASSERT_EQ(labels.size(), 1) << announced(lists[i]).toStdString();
        EXPECT_EQ(labels[0].name(), name);
        EXPECT_FALSE(lists[i].name().isEmpty());
        EXPECT_NE(lists[i].name(), name);
    }
    EXPECT_EQ(announced(lists[1]), QStringLiteral("Формат, MP3, combo box"));
    EXPECT_EQ(announced(lists[2]), QStringLiteral("Качество, 64 кбит/с, 22 кГц, моно, combo box"));
    EXPECT_EQ(announced(lists[3]), QStringLiteral("Голос речи, Голос автора, combo box"));

    app.terminate();
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
    QDBusConnection::disconnectFromBus(QStringLiteral("session"));
    sessionBus.terminate();
}

}  // namespace
