#include "platform/AtSpiScreenReaderPresence.h"

#include "core/Log.h"
#include "platform/BoundedBusJoin.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace vantrel::platform {

namespace {
const QString kBusLauncher = QStringLiteral("org.a11y.Bus");
const QString kBusLauncherPath = QStringLiteral("/org/a11y/bus");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
// Each call is given this long; a launcher busy starting up, or a registry under load, may answer
// later, so a call that timed out is made again, this many times in all. Past that the last word
// stands until the launcher or the registry comes anew.
constexpr int kCallTimeoutMs = 5000;
constexpr int kCallAttempts = 4;
const QString kKeyController = QStringLiteral("org.a11y.atspi.DeviceEventController");
const QString kKeyControllerPath = QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");
// The key events a keystroke listener hears, as bits.
constexpr uint kKeyReleased = 1u << 1;
// After a listener came, the keys taken are asked for again this often, this far apart.
constexpr int kKeyChecks = 5;
constexpr int kKeyCheckIntervalMs = 1000;

bool worthAskingAgain(const QDBusError &error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout
        || error.type() == QDBusError::TimedOut;
}

// The registry's answer: one (bus name, event) pair per listener.
QSet<std::pair<QString, QString>> listenersOf(const QDBusMessage &reply)
{
    QSet<std::pair<QString, QString>> listeners;
    if (reply.arguments().isEmpty() || reply.signature() != QLatin1String("a(ss)"))
        return listeners;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString bus;
        QString event;
        argument.beginStructure();
        argument >> bus >> event;
        argument.endStructure();
        listeners.insert({bus, event});
    }
    argument.endArray();
    return listeners;
}

// The clients that hold keys of their own: a keystroke listener that may consume what it hears
// and follows each key's release too (GetKeystrokeListeners: a(souua(iisi)u(bbb)), the mode being
// synchronous, preemptive, global). A reader's modifier is a key held down (Orca's Insert): it
// needs the release. A tool with hot keys of its own (Accerciser) acts on presses alone.
QSet<QString> keyTakersOf(const QDBusMessage &reply)
{
    QSet<QString> takers;
    if (reply.arguments().isEmpty() || reply.signature() != QLatin1String("a(souua(iisi)u(bbb))"))
        return takers;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        uint type = 0;
        uint events = 0;
        uint mask = 0;
        bool synchronous = false;
        bool preemptive = false;
        bool global = false;
        argument.beginStructure();
        argument >> bus >> path >> type >> events;
        argument.beginArray();
        while (!argument.atEnd()) {
            int code = 0;
            int symbol = 0;
            QString text;
            int kind = 0;
            argument.beginStructure();
            argument >> code >> symbol >> text >> kind;
            argument.endStructure();
        }
        argument.endArray();
        argument >> mask;
        argument.beginStructure();
        argument >> synchronous >> preemptive >> global;
        argument.endStructure();
        argument.endStructure();
        if (preemptive && (events & kKeyReleased))
            takers.insert(bus);
    }
    argument.endArray();
    return takers;
}
} // namespace

AtSpiScreenReaderPresence::AtSpiScreenReaderPresence(QObject *parent)
    : ScreenReaderPresence(parent)
    , m_busJoin(new BoundedBusJoin(QStringLiteral("vantrel-accessibility-bus-%1").arg(quintptr(this), 0, 16), this))
{
    connect(m_busJoin, &BoundedBusJoin::joined, this, &AtSpiScreenReaderPresence::onJoined);
    // Connecting to the session bus takes round trips: the application's first window does not
    // wait for them.
    QTimer::singleShot(0, this, &AtSpiScreenReaderPresence::watchLauncher);
    m_keyCheck = new QTimer(this);
    m_keyCheck->setSingleShot(true);
    m_keyCheck->setInterval(kKeyCheckIntervalMs);
    connect(m_keyCheck, &QTimer::timeout, this, [this] { readListeners(); });
}

// The join closes its connection as it goes.
AtSpiScreenReaderPresence::~AtSpiScreenReaderPresence() = default;

QString AtSpiScreenReaderPresence::busConnectionName() const
{
    return m_joined ? m_busJoin->connectionName() : QString();
}

ScreenReader AtSpiScreenReaderPresence::current() const
{
    // A reader listens to what happens on the desktop and takes keys of its own.
    for (const auto &[bus, event] : m_listeners) {
        if (m_keyTakers.contains(bus))
            return ScreenReader::Running;
    }
    return ScreenReader::Absent;
}

void AtSpiScreenReaderPresence::watchLauncher()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    auto *launcher = new QDBusServiceWatcher(kBusLauncher, session, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(launcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                leave();
                if (!newOwner.isEmpty())
                    askAddress(1);
            });
    askAddress(1);
}

void AtSpiScreenReaderPresence::askAddress(int attempt)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kBusLauncher, kBusLauncherPath, kBusLauncher,
                                                       QStringLiteral("GetAddress"));
    // Asking must not start the launcher: where none runs, no reader does.
    call.setAutoStartService(false);
    const quint64 generation = m_generation;
    auto *reply = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this, attempt, generation](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        if (generation != m_generation || m_joined)
            return;
        const QDBusMessage answer = watcher->reply();
        if (answer.type() == QDBusMessage::ReplyMessage && answer.signature() == QLatin1String("s")) {
            join(answer.arguments().constFirst().toString());
            return;
        }
        // No launcher: none runs yet, and its coming is watched.
        if (!worthAskingAgain(watcher->error()))
            return;
        if (attempt < kCallAttempts)
            askAddress(attempt + 1);
        else
            qCInfo(Log::platform) << "AtSpiScreenReaderPresence: the accessibility bus launcher does not answer";
    });
}

void AtSpiScreenReaderPresence::join(const QString &address)
{
    if (!address.isEmpty())
        m_busJoin->join(address);
}

void AtSpiScreenReaderPresence::onJoined()
{
    m_joined = true;
    ++m_generation;
    QDBusConnection bus(m_busJoin->connectionName());
    // Matched by path and interface, not by the registry's name: a match on a well-known name
    // makes Qt ask the bus for its owner, a blocking round trip.
    bus.connect(QString(), kRegistryPath, kRegistry, QStringLiteral("EventListenerRegistered"), this,
                SLOT(onListenersChanged()));
    bus.connect(QString(), kRegistryPath, kRegistry, QStringLiteral("EventListenerDeregistered"), this,
                SLOT(onListenersChanged()));
    // The bus starts the registry when the first application or reader asks for it; a registry
    // that restarts has forgotten every listener.
    m_registryWatch = new QDBusServiceWatcher(kRegistry, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_registryWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty())
                    setListeners({});
                else
                    readListeners();
            });
    m_keyChecksLeft = kKeyChecks;
    readListeners();
    Q_EMIT busJoined();
}

void AtSpiScreenReaderPresence::leave()
{
    if (!m_joined) {
        // A join under way is dropped.
        m_busJoin->leave();
        return;
    }
    ++m_generation;
    m_joined = false;
    m_reading = false;
    m_readAgain = false;
    m_keyCheck->stop();
    delete m_registryWatch;
    m_registryWatch = nullptr;
    m_busJoin->leave();
    setListeners({});
}

void AtSpiScreenReaderPresence::onListenersChanged()
{
    m_keyChecksLeft = kKeyChecks;
    readListeners();
}

void AtSpiScreenReaderPresence::readListeners(int attempt)
{
    if (!m_joined)
        return;
    // A reader registers its listeners one by one as it starts: one read at a time, and one more
    // for whatever came while it ran.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    QDBusConnection bus(m_busJoin->connectionName());
    QDBusMessage call = QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry,
                                                       QStringLiteral("GetRegisteredEvents"));
    // Where no registry runs, nobody listens; the bus would start one for our question.
    call.setAutoStartService(false);
    m_reading = true;
    m_readAgain = false;
    const quint64 generation = m_generation;
    const QString self = bus.baseService();
    auto *reply = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [this, attempt, generation, self](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                if (generation != m_generation)
                    return;
                m_reading = false;
                const QDBusMessage answer = watcher->reply();
                if (answer.type() == QDBusMessage::ReplyMessage) {
                    QSet<std::pair<QString, QString>> listeners = listenersOf(answer);
                    erase_if(listeners, [&](const std::pair<QString, QString> &listener) { return listener.first == self; });
                    if (listeners.isEmpty()) {
                        setListeners({});
                    } else {
                        // Still reading: the keys taken are asked for next.
                        m_reading = true;
                        readKeyTakers(std::move(listeners));
                        return;
                    }
                } else if (watcher->error().type() == QDBusError::ServiceUnknown) {
                    setListeners({});
                } else if (worthAskingAgain(watcher->error()) && attempt < kCallAttempts && !m_readAgain) {
                    readListeners(attempt + 1);
                    return;
                }
                if (m_readAgain)
                    readListeners();
            });
}

void AtSpiScreenReaderPresence::readKeyTakers(QSet<std::pair<QString, QString>> listeners, int attempt)
{
    QDBusConnection bus(m_busJoin->connectionName());
    QDBusMessage call = QDBusMessage::createMethodCall(kRegistry, kKeyControllerPath, kKeyController,
                                                       QStringLiteral("GetKeystrokeListeners"));
    call.setAutoStartService(false);
    const quint64 generation = m_generation;
    auto *reply = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [this, attempt, generation, listeners = std::move(listeners)](QDBusPendingCallWatcher *watcher) mutable {
                watcher->deleteLater();
                if (generation != m_generation)
                    return;
                const QDBusMessage answer = watcher->reply();
                if (answer.type() != QDBusMessage::ReplyMessage && worthAskingAgain(watcher->error())
                    && attempt < kCallAttempts && !m_readAgain) {
                    readKeyTakers(std::move(listeners), attempt + 1);
                    return;
                }
                m_reading = false;
                // A registry without the key controller, or one that does not answer: no key is
                // known to be taken.
                setListeners(std::move(listeners),
                             answer.type() == QDBusMessage::ReplyMessage ? keyTakersOf(answer) : QSet<QString>());
                if (m_readAgain) {
                    readListeners();
                    return;
                }
                if (current() == ScreenReader::Absent && !m_listeners.isEmpty() && m_keyChecksLeft > 0) {
                    --m_keyChecksLeft;
                    m_keyCheck->start();
                }
            });
}

void AtSpiScreenReaderPresence::setListeners(QSet<std::pair<QString, QString>> listeners, QSet<QString> keyTakers)
{
    const ScreenReader before = current();
    m_listeners = std::move(listeners);
    m_keyTakers = std::move(keyTakers);
    const ScreenReader now = current();
    if (now == before)
        return;
    qCInfo(Log::platform) << "AtSpiScreenReaderPresence: a screen reader" << (now == ScreenReader::Running ? "runs" : "no longer runs");
    Q_EMIT changed(now);
}

} // namespace vantrel::platform
