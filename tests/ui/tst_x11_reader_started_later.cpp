// A screen reader started while the application runs, as a user who turns one on after logging
// in. The desktop is as an X11 login leaves it: the accessibility bus's launcher runs and has put
// the bus's address on the root window, and the desktop's switches are off. The application is
// the whole program, started as a login starts it: nothing in its environment asks Qt to serve
// the bus. The reader turns a switch on; from then on the application is among those the bus
// lists, its main window is heard as Tab walks it, and a reader that quits and starts again hears
// it again. The same holds where the launcher starts only after the application.

#include "AccessibilityBusListener.h"
#include "AppProcess.h"
#include "StandInBackend.h"
#include "StandInShortcuts.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <sys/types.h>

#include <csignal>
#include <cstdio>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kEmail = QStringLiteral("later@example.com");
const QString kLauncher = QStringLiteral("org.a11y.Bus");
const QString kLauncherPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const char kAlwaysOn[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";

// What a reader does as it starts (Orca sets IsEnabled), or what the desktop's switch sets.
QString setSwitch(const QString &name, bool on)
{
    QDBusMessage set = QDBusMessage::createMethodCall(kLauncher, kLauncherPath, kProperties, QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << name << QVariant::fromValue(QDBusVariant(on));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(set);
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
}

bool switchIsOn(const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kLauncher, kLauncherPath, kProperties, QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
}

// The address the launcher published on the root window, as toolkits read it when they start.
QString rootWindowAddress()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("AT_SPI_BUS")});
    xprop.waitForFinished(5000);
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    const qsizetype quote = out.indexOf(QLatin1Char('"'));
    return quote < 0 ? QString() : out.mid(quote + 1).section(QLatin1Char('"'), 0, 0);
}

bool launcherRuns()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kLauncher);
}

// Ends the session's launcher as its session ending would: it takes its bus and its address on
// the root window with it.
bool stopLauncher()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(kLauncher);
    if (!pid.isValid() || ::kill(pid_t(pid.value()), SIGTERM) != 0)
        return false;
    return waitUntil([] { return !launcherRuns() && rootWindowAddress().isEmpty(); }, 10000);
}

// As the first reader of a session does: asking for the bus starts the launcher.
bool startLauncher()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kLauncher, kLauncherPath, kLauncher, QStringLiteral("GetAddress")), QDBus::Block,
        10000);
    return reply.type() == QDBusMessage::ReplyMessage && waitUntil([] { return !rootWindowAddress().isEmpty(); });
}

// The names of the applications the bus's registry lists, as a reader finds them when it starts.
class RegisteredApplications
{
public:
    QString connect()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kLauncher, kLauncherPath, kLauncher, QStringLiteral("GetAddress")));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        m_bus = QDBusConnection::connectToBus(reply.arguments().value(0).toString(), kConnection);
        return m_bus.isConnected() ? QString() : QStringLiteral("cannot join the accessibility bus");
    }
    ~RegisteredApplications() { QDBusConnection::disconnectFromBus(kConnection); }

    QStringList names()
    {
        QDBusPendingCall children = m_bus.asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"), kAccessible,
            QStringLiteral("GetChildren")));
        if (!waitUntil([&] { return children.isFinished(); }) || children.isError())
            return {};
        QList<QDBusPendingCall> asked;
        const QDBusArgument list = children.reply().arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            QDBusMessage get = QDBusMessage::createMethodCall(service, path.path(), kProperties, QStringLiteral("Get"));
            get << kAccessible << QStringLiteral("Name");
            asked.append(m_bus.asyncCall(get));
        }
        list.endArray();
        QStringList out;
        for (QDBusPendingCall &name : asked) {
            if (waitUntil([&] { return name.isFinished(); }) && !name.isError())
                out.append(qvariant_cast<QDBusVariant>(name.reply().arguments().value(0)).variant().toString());
        }
        return out;
    }

private:
    inline static const QString kConnection = QStringLiteral("registry-reader");
    QDBusConnection m_bus{QString()};
};

// A reader on the bus, walking the front window with Tab: the name of each control the focus
// lands on, as the application tells it; empty where a stop was not heard.
QStringList walkWithTab(AccessibilityBusListener &reader, int stops)
{
    const auto heardStop = [&] {
        return reader.waitFor(
            [](const AccessibilityBusEvent &event) {
                return event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1 && !event.gone;
            },
            std::chrono::seconds(3));
    };
    // The application learns of a new listener from the registry a moment after it registered:
    // Tab until the first stop is heard.
    std::optional<AccessibilityBusEvent> first;
    for (int press = 0; press < 5 && !first; ++press) {
        reader.clear();
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Tab")}))
            return {};
        first = heardStop();
    }
    if (!first)
        return {};
    QStringList names{first->name};
    for (int stop = 1; stop < stops; ++stop) {
        reader.clear();
        xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        const std::optional<AccessibilityBusEvent> heard = heardStop();
        names.append(heard ? heard->name : QString());
    }
    return names;
}

} // namespace

class ReaderStartedLaterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void mainWindowReachesTheReader_data();
    void mainWindowReachesTheReader();
    void cleanup();

private:
    StandInBackend m_backend;
};

void ReaderStartedLaterTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (scripts/with-test-session --accessibility-bus)");
    QVERIFY(m_backend.start());
    const QString userId = storeSessionInKeychain(m_backend, kEmail);
    QVERIFY2(!userId.isEmpty(), "needs a Secret Service (scripts/with-test-session)");
    m_backend.module<StandInShortcuts>().clear(userId);
    m_backend.module<StandInShortcuts>().add(userId, QStringLiteral("Fix grammar"), QStringLiteral("⌘+K"));
}

void ReaderStartedLaterTest::cleanup()
{
    if (!launcherRuns())
        QVERIFY(startLauncher());
    QVERIFY(setSwitch(QStringLiteral("IsEnabled"), false).isEmpty());
}

void ReaderStartedLaterTest::mainWindowReachesTheReader_data()
{
    QTest::addColumn<bool>("launcherAfterApplication");
    QTest::newRow("launcher running, its address on the root window") << false;
    QTest::newRow("launcher started after the application") << true;
}

void ReaderStartedLaterTest::mainWindowReachesTheReader()
{
    QFETCH(bool, launcherAfterApplication);
    QVERIFY2(!switchIsOn(QStringLiteral("IsEnabled")) && !switchIsOn(QStringLiteral("ScreenReaderEnabled")),
             "the session must start with no reader");
    if (launcherAfterApplication)
        QVERIFY2(stopLauncher(), "the session's launcher did not stop");
    else
        QVERIFY2(!rootWindowAddress().isEmpty(), "the launcher put no address on the root window, as at every X11 login");

    AppProcess app(m_backend.baseUrl());
    QProcessEnvironment environment = app.environment();
    environment.remove(QString::fromLatin1(kAlwaysOn));
    app.setEnvironment(environment);
    QVERIFY(app.start());
    const auto output = [&] { return app.lines().join(QLatin1Char('\n')).right(900).toUtf8(); };
    QVERIFY2(app.waitForLine(QStringLiteral("RootView: Showing the main window content"), 20000), output());
    QVERIFY2(waitUntil([] { return !visibleWindowTitled(QStringLiteral("Vantrel")).isEmpty(); }, 15000), output());
    if (launcherAfterApplication) {
        QVERIFY2(startLauncher(), "the launcher did not start");
        // The application has seen the launcher come with the switches still off (Qt reads them
        // then, and never again) before a reader turns one on.
        QTest::qWait(2000);
    }

    QVERIFY(setSwitch(QStringLiteral("IsEnabled"), true).isEmpty());
    RegisteredApplications registry;
    const QString unreachable = registry.connect();
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable));
    QVERIFY2(waitUntil([&] { return registry.names().contains(QStringLiteral("Vantrel")); }, 10000),
             qPrintable(QStringLiteral("not among the applications a reader finds: ")
                        + registry.names().join(QStringLiteral(", "))));

    const QString window = visibleWindowTitled(QStringLiteral("Vantrel"));
    // A reader that starts, then quits and starts again, each time walking the window with Tab.
    for (const char *reader : {"the reader", "the reader started again"}) {
        AccessibilityBusListener listener;
        const QString deaf = listener.join(AccessibilityBusListener::OwnBridge::NotAsked);
        QVERIFY2(deaf.isEmpty(), qPrintable(deaf));
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        const QStringList names = walkWithTab(listener, 4);
        if (names.size() != 4 || names.contains(QString()))
            std::fprintf(stderr, "The accessibility bus carried:\n%s\n", qPrintable(listener.describe()));
        QVERIFY2(names.size() == 4 && !names.contains(QString()),
                 qPrintable(QStringLiteral("%1 heard of four Tab stops: %2").arg(QLatin1String(reader), names.join(QStringLiteral(" | ")))));
        // Tab moves on: four stops are four controls of the window, each told by its name.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 4);
    }
    app.terminate();
    QVERIFY(app.waitForExit());
}

int main(int argc, char **argv)
{
    // This process is the reader's side only; the application runs as a program of its own.
    QApplication app(argc, argv);
    ReaderStartedLaterTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_reader_started_later.moc"
