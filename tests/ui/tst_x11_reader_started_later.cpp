// A screen reader started while the application runs, as a user who turns one on after logging
// in: the application was started with the desktop's switches off, the way a login starts it,
// and nothing of it was on the accessibility bus. The reader turns a switch on; from then on the
// application is among those the bus lists and its main window is heard as Tab walks it.

#include "AccessibilityBusListener.h"
#include "AccountTesting.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"

#include "ui/main/ContentView.h"
#include "ui/main/MainWindowServices.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTest>

#include <cstdio>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kLauncher = QStringLiteral("org.a11y.Bus");
const QString kLauncherPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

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

// The names of the applications the bus's registry lists, as a reader finds them when it starts.
// Asked without blocking: this process answers for one of them on its own event loop.
class RegisteredApplications
{
public:
    QString connect()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kLauncher, kLauncherPath, kLauncher, QStringLiteral("GetAddress")));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        m_bus = QDBusConnection::connectToBus(reply.arguments().value(0).toString(), QStringLiteral("registry-reader"));
        return m_bus.isConnected() ? QString() : QStringLiteral("cannot join the accessibility bus");
    }
    ~RegisteredApplications()
    {
        if (m_bus.isConnected())
            QDBusConnection::disconnectFromBus(QStringLiteral("registry-reader"));
    }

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
    QDBusConnection m_bus{QString()};
};

} // namespace

class ReaderStartedLaterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mainWindowReachesTheReader();
    void cleanupTestCase() { QVERIFY(setSwitch(QStringLiteral("IsEnabled"), false).isEmpty()); }
};

void ReaderStartedLaterTest::mainWindowReachesTheReader()
{
    QVERIFY2(!switchIsOn(QStringLiteral("IsEnabled")) && !switchIsOn(QStringLiteral("ScreenReaderEnabled")),
             "the session must start with no reader");
    TestEnvironment world(true, Desktop::X11);
    MainWindowServices services = MainWindowServices::from(world.services());
    signInWithoutShortcuts(world);
    ContentView view(services);
    view.resize(1200, 820);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    RegisteredApplications registry;
    const QString unreachable = registry.connect();
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable));
    const QString us = QCoreApplication::applicationName();
    // With no reader the application stays off the bus: it costs nothing there.
    QTest::qWait(500);
    QVERIFY2(!registry.names().contains(us), "on the bus before any reader");

    QVERIFY(setSwitch(QStringLiteral("IsEnabled"), true).isEmpty());
    QVERIFY2(waitUntil([&] { return registry.names().contains(us); }, 10000),
             qPrintable(QStringLiteral("not among the applications a reader finds: ")
                        + registry.names().join(QStringLiteral(", "))));

    AccessibilityBusListener listener;
    const QString deaf = listener.join();
    QVERIFY2(deaf.isEmpty(), qPrintable(deaf));
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Tab walks the window, and each stop is told by the name Qt gives it, which the reader speaks.
    for (int stop = 0; stop < 4; ++stop) {
        listener.clear();
        QWidget *before = QApplication::focusWidget();
        QTest::keyClick(before ? before : &view, Qt::Key_Tab);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget() != before; }));
        QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        QVERIFY(focused);
        const QString name = focused->text(QAccessible::Name);
        QVERIFY(!name.isEmpty());
        const bool heard = listener.waitFor([&](const AccessibilityBusEvent &event) {
            return event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1 && event.name == name;
        }).has_value();
        if (!heard)
            std::fprintf(stderr, "The accessibility bus carried:\n%s\n", qPrintable(listener.describe()));
        QVERIFY2(heard, qPrintable(QStringLiteral("Tab stop %1 (%2) not heard").arg(stop).arg(name)));
    }
}

int main(int argc, char **argv)
{
    // Started as a login starts it: the user's environment may have Qt always serve the bus,
    // which would hide the fault.
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    QApplication app(argc, argv);
    ReaderStartedLaterTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_reader_started_later.moc"
