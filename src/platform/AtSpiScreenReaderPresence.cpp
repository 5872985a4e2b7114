#include "platform/AtSpiScreenReaderPresence.h"

#include "core/Log.h"
#include "platform/BoundedBusJoin.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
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
} // namespace

AtSpiScreenReaderPresence::AtSpiScreenReaderPresence(QObject *parent)
    : ScreenReaderPresence(parent)
    , m_busJoin(new BoundedBusJoin(QStringLiteral("vantrel-accessibility-bus-%1").arg(quintptr(this), 0, 16), this))
{
    connect(m_busJoin, &BoundedBusJoin::joined, this, &AtSpiScreenReaderPresence::onJoined);
    // Connecting to the session bus takes round trips: the application's first window does not
    // wait for them.
    QTimer::singleShot(0, this, &AtSpiScreenReaderPresence::watchLauncher);
}

// The join closes its connection as it goes.
AtSpiScreenReaderPresence::~AtSpiScreenReaderPresence() = default;

QString AtSpiScreenReaderPresence::busConnectionName() const
{
    return m_joined ? m_busJoin->connectionName() : QString();
}

ScreenReader AtSpiScreenReaderPresence::current() const
{
    return m_listeners.isEmpty() ? ScreenReader::Absent : ScreenReader::Running;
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
    readListeners();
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
    delete m_registryWatch;
    m_registryWatch = nullptr;
    m_busJoin->leave();
    setListeners({});
}

void AtSpiScreenReaderPresence::onListenersChanged()
{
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
                    setListeners(std::move(listeners));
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

void AtSpiScreenReaderPresence::setListeners(QSet<std::pair<QString, QString>> listeners)
{
    const ScreenReader before = current();
    m_listeners = std::move(listeners);
    const ScreenReader now = current();
    if (now == before)
        return;
    qCInfo(Log::platform) << "AtSpiScreenReaderPresence: a screen reader" << (now == ScreenReader::Running ? "runs" : "no longer runs");
    Q_EMIT changed(now);
}

} // namespace vantrel::platform
