#include "core/platform/ScreenReaderPresence.h"
#include "platform/AtSpiScreenReaderPresence.h"
#include "AtSpiKeyListening.h"
#include "WaitUntil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

using namespace vantrel;
using namespace std::chrono_literals;
using testing::ListenedKey;
using platform::ScreenReader;

namespace {

struct Listener {
    QString bus;
    QString event;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Listener &listener)
{
    argument.beginStructure();
    argument << listener.bus << listener.event;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Listener &listener)
{
    argument.beginStructure();
    argument >> listener.bus >> listener.event;
    argument.endStructure();
    return argument;
}

// One keystroke listener as the key controller lists it: a(souua(iisi)u(bbb)), with no keys
// named (every key), the key events it hears (1: presses, 3: presses and releases) and the mode
// (synchronous, preemptive, global).
struct KeystrokeListener {
    QString bus;
    uint events = 0;
    bool preemptive = false;
};

QDBusArgument &operator<<(QDBusArgument &argument, const KeystrokeListener &listener)
{
    argument.beginStructure();
    argument << listener.bus << QDBusObjectPath("/org/a11y/atspi/listeners/0") << 0u << listener.events;
    argument << QList<ListenedKey>();
    argument << 255u;
    argument.beginStructure();
    argument << true << listener.preemptive << false;
    argument.endStructure();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, KeystrokeListener &)
{
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Listener)
Q_DECLARE_METATYPE(KeystrokeListener)

namespace {

// One object of the stand-in desktop: it answers each call with what `answer` gives, but not
// before `readyAt` (a launcher busy starting up).
class StandInObject : public QDBusVirtualObject
{
public:
    using Answer = std::function<QVariantList(const QDBusMessage &)>;
    StandInObject(Answer answer, const QDeadlineTimer &readyAt)
        : m_answer(std::move(answer))
        , m_readyAt(readyAt)
    {
    }
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        ++calls;
        message.setDelayedReply(true);
        const QDBusMessage reply = message.createReply(m_answer(message));
        QTimer::singleShot(std::max<qint64>(0, m_readyAt.remainingTime()), this,
                           [reply, connection] { QDBusConnection(connection).send(reply); });
        return true;
    }
    int calls = 0;

private:
    Answer m_answer;
    QDeadlineTimer m_readyAt;
};

// The session's accessibility bus launcher (org.a11y.Bus, with the session's flags) and the bus's
// registry, as at-spi2-core serves them, on a connection of their own. The accessibility bus the
// launcher names is the session bus itself unless given: the registry is served there.
class StandInDesktop
{
public:
    explicit StandInDesktop(std::chrono::milliseconds launcherSlowFor,
                            const QString &busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"))
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in desktop"))
        , m_launcher(
              [busAddress](const QDBusMessage &call) -> QVariantList {
                  if (call.member() == "GetAddress")
                      return {busAddress};
                  return {QVariantMap{{"IsEnabled", true}, {"ScreenReaderEnabled", false}}};
              },
              QDeadlineTimer(launcherSlowFor))
        , m_registry(
              [this](const QDBusMessage &) -> QVariantList { return {QVariant::fromValue(m_listeners)}; },
              QDeadlineTimer(0))
        , m_keyController(
              [this](const QDBusMessage &) -> QVariantList { return {QVariant::fromValue(m_keyListeners)}; },
              QDeadlineTimer(0))
    {
        m_bus.registerVirtualObject("/org/a11y/bus", &m_launcher);
        m_bus.registerVirtualObject("/org/a11y/atspi/registry", &m_registry);
        m_bus.registerVirtualObject(kKeyControllerPath, &m_keyController);
        m_bus.registerService("org.a11y.atspi.Registry");
        m_bus.registerService("org.a11y.Bus");
    }
    ~StandInDesktop()
    {
        m_bus.unregisterService("org.a11y.Bus");
        m_bus.unregisterService("org.a11y.atspi.Registry");
        m_bus.unregisterObject("/org/a11y/bus");
        m_bus.unregisterObject("/org/a11y/atspi/registry");
        m_bus.unregisterObject(kKeyControllerPath);
        QDBusConnection::disconnectFromBus("stand-in desktop");
    }
    int launcherCalls() const { return m_launcher.calls; }
    int keyControllerCalls() const { return m_keyController.calls; }
    // A client registers a listener, or leaves the bus and the registry drops its listeners.
    void readerListens(const QString &event)
    {
        m_listeners.append({":1.4242", event});
        tell("EventListenerRegistered", event);
    }
    // A client's keystroke listener, registered with no notice of it on the bus: a reader's hears
    // presses and releases and may consume them (Orca registers one per modifier mask).
    void listensToKeys(uint events, bool preemptive) { m_keyListeners.append({":1.4242", events, preemptive}); }
    void takesKeysAsAReader() { listensToKeys(3, true); }
    void readerLeaves()
    {
        m_listeners.clear();
        m_keyListeners.clear();
        tell("EventListenerDeregistered", "");
    }

private:
    void tell(const QString &member, const QString &event)
    {
        QDBusMessage signal = QDBusMessage::createSignal("/org/a11y/atspi/registry", "org.a11y.atspi.Registry", member);
        signal << QStringLiteral(":1.4242") << event;
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    static constexpr const char *kKeyControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
    QList<Listener> m_listeners;
    QList<KeystrokeListener> m_keyListeners;
    StandInObject m_launcher;
    StandInObject m_registry;
    StandInObject m_keyController;
};

// A bus daemon that hung: its socket (a unix one, or tcp on this machine) takes every connection
// and never says a word.
class SilentBus
{
public:
    enum class Transport { Unix, Tcp };
    explicit SilentBus(Transport transport)
        : m_socket(::socket(transport == Transport::Unix ? AF_UNIX : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (transport == Transport::Unix) {
            sockaddr_un where{};
            where.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(m_dir.filePath("bus"));
            std::memcpy(where.sun_path, path.constData(), std::size_t(path.size()) + 1);
            if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&where), sizeof(where)) != 0 || ::listen(m_socket, 16) != 0)
                return;
            m_address = QStringLiteral("unix:path=") + QString::fromLocal8Bit(path);
        } else {
            sockaddr_in where{};
            where.sin_family = AF_INET;
            where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof(where);
            if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&where), length) != 0 || ::listen(m_socket, 16) != 0
                || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&where), &length) != 0)
                return;
            m_address = QStringLiteral("tcp:host=127.0.0.1,port=%1").arg(ntohs(where.sin_port));
        }
        m_taker = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
        QObject::connect(m_taker.get(), &QSocketNotifier::activated, [this] {
            const int taken = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (taken >= 0)
                m_taken.append(taken);
        });
    }
    ~SilentBus()
    {
        for (const int taken : std::as_const(m_taken))
            ::close(taken);
        ::close(m_socket);
    }
    QString address() const { return m_address; }
    qsizetype connections() const { return m_taken.size(); }

private:
    QTemporaryDir m_dir;
    int m_socket;
    QString m_address;
    std::unique_ptr<QSocketNotifier> m_taker;
    QList<int> m_taken;
};

} // namespace

Q_DECLARE_METATYPE(SilentBus::Transport)

class ReaderPresenceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<Listener>();
        qDBusRegisterMetaType<QList<Listener>>();
        qDBusRegisterMetaType<ListenedKey>();
        qDBusRegisterMetaType<QList<ListenedKey>>();
        qDBusRegisterMetaType<KeystrokeListener>();
        qDBusRegisterMetaType<QList<KeystrokeListener>>();
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void aLauncherSlowToAnswerIsAskedAgain_data();
    void aLauncherSlowToAnswerIsAskedAgain();
    void aClientThatIsNoReaderChangesNothing_data();
    void aClientThatIsNoReaderChangesNothing();
    void aHungBusNeverHoldsTheApplication_data();
    void aHungBusNeverHoldsTheApplication();
    void aDeadAddressGivesWayToTheNext_data();
    void aDeadAddressGivesWayToTheNext();
};

void ReaderPresenceTest::aLauncherSlowToAnswerIsAskedAgain_data()
{
    QTest::addColumn<int>("slowForMs");
    QTest::newRow("answers at once") << 0;
    // A call is given 5 s; the launcher of a loaded login answered later than that.
    QTest::newRow("answers nothing for 7 s") << 7000;
}

// What runs is known soon after the launcher answers, however late its first answer comes, and
// follows the reader as it comes and goes.
void ReaderPresenceTest::aLauncherSlowToAnswerIsAskedAgain()
{
    QFETCH(int, slowForMs);
    StandInDesktop desktop{std::chrono::milliseconds(slowForMs)};
    desktop.takesKeysAsAReader();
    desktop.readerListens("object:state-changed:focused");
    platform::AtSpiScreenReaderPresence presence;
    const int bound = slowForMs + 3000;
    QVERIFY2(testing::waitUntil([&] { return presence.current() == ScreenReader::Running; }, bound),
             "the reader was not seen");
    desktop.readerLeaves();
    QVERIFY(testing::waitUntil([&] { return presence.current() == ScreenReader::Absent; }));
    desktop.readerListens("window:activate");
    // Its keys are registered after its first listener: seen all the same.
    desktop.takesKeysAsAReader();
    QVERIFY(testing::waitUntil([&] { return presence.current() == ScreenReader::Running; }));
    // It asks again a few times at most, not for ever.
    QVERIFY2(desktop.launcherCalls() <= 4, qPrintable(QString::number(desktop.launcherCalls())));
}

void ReaderPresenceTest::aClientThatIsNoReaderChangesNothing_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<uint>("keyEvents"); // what its keystroke listener hears (0: none)
    QTest::addColumn<bool>("preemptive"); // whether that listener may consume keys
    // What they register, as measured: Onboard showing itself in text fields, Accerciser with its
    // hot keys, and a listener that lets every key through.
    QTest::newRow("on-screen keyboard following the focus")
        << QStringList{"focus:", "object:state-changed:focused", "object:text-changed:insert",
                       "object:text-changed:delete", "object:text-caret-moved"}
        << 0u << false;
    QTest::newRow("inspector with hot keys of its own")
        << QStringList{"object:children-changed", "object:property-change:accessible-name", "object:state-changed",
                       "object:bounds-changed", "object:visible-data-changed", "object:selection-changed"}
        << 1u << true;
    QTest::newRow("key watcher") << QStringList{"focus:"} << 3u << false;
}

// Only a client that holds keys of its own before the application in front is a reader: anything
// else that listens leaves the copy as it is without one.
void ReaderPresenceTest::aClientThatIsNoReaderChangesNothing()
{
    QFETCH(QStringList, events);
    QFETCH(uint, keyEvents);
    QFETCH(bool, preemptive);
    StandInDesktop desktop{std::chrono::milliseconds(0)};
    platform::AtSpiScreenReaderPresence presence;
    bool everRunning = false;
    connect(&presence, &platform::ScreenReaderPresence::changed, this,
            [&](ScreenReader now) { everRunning = everRunning || now == ScreenReader::Running; });
    if (keyEvents)
        desktop.listensToKeys(keyEvents, preemptive);
    for (const QString &event : events)
        desktop.readerListens(event);
    // Past the checks that catch a reader's keys registered after its listeners: the keys taken
    // are asked for a few times, then no more.
    QVERIFY(testing::waitUntil([&] { return desktop.keyControllerCalls() >= 6; }, 10000));
    QVERIFY(!everRunning);
    const int calls = desktop.keyControllerCalls();
    QVERIFY(!testing::waitUntil([&] { return desktop.keyControllerCalls() > calls; }, 1500));
    QCOMPARE(presence.current(), ScreenReader::Absent);
}

// A bus daemon that takes connections and never answers holds neither the application's thread
// nor Qt's D-Bus thread (every other connection of the process): the event loop keeps turning,
// the session bus keeps answering, and the bus is tried a few times, then left.
void ReaderPresenceTest::aHungBusNeverHoldsTheApplication_data()
{
    QTest::addColumn<SilentBus::Transport>("transport");
    QTest::newRow("unix socket") << SilentBus::Transport::Unix;
    QTest::newRow("tcp") << SilentBus::Transport::Tcp;
}

void ReaderPresenceTest::aHungBusNeverHoldsTheApplication()
{
    QFETCH(SilentBus::Transport, transport);
    SilentBus hung{transport};
    QVERIFY(!hung.address().isEmpty());
    StandInDesktop desktop{0ms, hung.address()};
    platform::AtSpiScreenReaderPresence presence;

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(20);
    connect(&ticks, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticks.start();
    qint64 slowestCall = 0;
    QTimer calls;
    calls.setInterval(500);
    connect(&calls, &QTimer::timeout, this, [&] {
        QElapsedTimer call;
        call.start();
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
        slowestCall = std::max(slowestCall, call.elapsed());
    });
    calls.start();
    QVERIFY2(testing::waitUntil([&] { return hung.connections() > 0; }), "the bus was never tried");
    // Every attempt is given a few seconds; all of them are over well within this.
    QTest::qWait(14000);
    const qsizetype attempts = hung.connections();
    QTest::qWait(2000);
    ticks.stop();
    calls.stop();
    QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longestGap)));
    QVERIFY2(slowestCall < 1000, qPrintable(QStringLiteral("a session bus call took %1 ms").arg(slowestCall)));
    QVERIFY2(attempts <= 3 && hung.connections() == attempts,
             qPrintable(QStringLiteral("%1 attempts, then %2").arg(attempts).arg(hung.connections())));
    QCOMPARE(presence.current(), ScreenReader::Absent);
    QVERIFY(presence.busConnectionName().isEmpty());
}

void ReaderPresenceTest::aDeadAddressGivesWayToTheNext_data()
{
    QTest::addColumn<QString>("dead"); // the address before the live bus: "unix" or "tcp" for a hung one
    QTest::newRow("a hung unix socket") << "unix";
    QTest::newRow("a hung tcp socket") << "tcp";
    QTest::newRow("no socket at the path") << "unix:path=/nonexistent/vantrel-test-bus";
    QTest::newRow("nothing listening on the port") << "tcp:host=127.0.0.1,port=1";
    QTest::newRow("a transport that starts a program") << "unixexec:path=/bin/false";
}

// A list of bus addresses whose first is dead or cannot be asked is joined at the next: the reader
// on that bus is seen, soon after each address before it had its time to answer.
void ReaderPresenceTest::aDeadAddressGivesWayToTheNext()
{
    QFETCH(QString, dead);
    std::optional<SilentBus> hung;
    if (dead == "unix" || dead == "tcp") {
        hung.emplace(dead == "unix" ? SilentBus::Transport::Unix : SilentBus::Transport::Tcp);
        dead = hung->address();
        QVERIFY(!dead.isEmpty());
    }
    StandInDesktop desktop{0ms, dead + ';' + qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")};
    desktop.takesKeysAsAReader();
    desktop.readerListens("object:state-changed:focused");
    platform::AtSpiScreenReaderPresence presence;
    // One address's time to answer, and the reader's listeners read once joined.
    QVERIFY2(testing::waitUntil([&] { return presence.current() == ScreenReader::Running; }, 6000),
             "the reader on the second bus was not seen");
    QVERIFY(!presence.busConnectionName().isEmpty());
    if (hung)
        QCOMPARE(hung->connections(), 1);
}

QTEST_GUILESS_MAIN(ReaderPresenceTest)
#include "tst_x11_reader_presence.moc"
