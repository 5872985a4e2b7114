#include "app/SingleInstance.h"

#include "core/Console.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantrel {

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.Application");
// The running process answers from its event loop; a hung one must not hang the launch.
constexpr int kActivateTimeoutMs = 5000;

// One lock per session bus (a user may run several sessions), in the user's runtime folder.
QString sessionLockPath(const QString &serviceName)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return {};
    const QByteArray bus = QCryptographicHash::hash(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QCryptographicHash::Sha256);
    return runtime + QLatin1Char('/') + serviceName + QLatin1Char('-') + QString::fromLatin1(bus.toHex().left(16))
         + QStringLiteral(".lock");
}
} // namespace

SingleInstance::SingleInstance(QString serviceName, QObject *parent)
    : QObject(parent)
    , m_serviceName(std::move(serviceName))
    , m_connect([] { return QDBusConnection::sessionBus(); })
    , m_lockPath(sessionLockPath(m_serviceName))
{
}

SingleInstance::SingleInstance(QString serviceName, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_serviceName(std::move(serviceName))
    , m_connect([bus] { return bus; })
{
}

SingleInstance::~SingleInstance()
{
    if (m_claim.valid())
        m_claim.wait();
    if (m_registered) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(objectPath(m_serviceName));
    }
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

QString SingleInstance::objectPath(const QString &serviceName)
{
    QString path = QLatin1Char('/') + serviceName;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

SingleInstance::Lock SingleInstance::lockSession()
{
    if (m_lockPath.isEmpty())
        return Lock::Unavailable;
    const int file = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return Lock::Unavailable;
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
        m_lockFile = file;
        return Lock::Held;
    }
    const int error = errno;
    ::close(file);
    return error == EWOULDBLOCK ? Lock::HeldByAnother : Lock::Unavailable;
}

void SingleInstance::startClaim()
{
    if (m_claim.valid())
        return;
    m_lock = lockSession();
    // The bus is thread-safe, and calls for this object still arrive on its own thread, from
    // its event loop.
    m_claim = std::async(std::launch::async, [this, lock = m_lock] {
        const QDBusConnection bus = m_connect();
        return claimOn(bus, lock);
    });
}

SingleInstance::Role SingleInstance::claim()
{
    startClaim();
    // The session's first process: the name is its own, taken on the claim's thread meanwhile.
    if (m_lock == Lock::Held)
        return Role::Primary;
    return m_claim.get();
}

SingleInstance::Role SingleInstance::claimOn(const QDBusConnection &connection, Lock lock)
{
    m_bus = connection;
    if (!m_bus.isConnected())
        return Role::Alone;
    const QString path = objectPath(m_serviceName);
    if (lock != Lock::HeldByAnother) {
        // The object first, so an activation that arrives right after the name is taken finds it.
        if (!m_bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots))
            return Role::Alone;
        if (m_bus.registerService(m_serviceName)) {
            m_registered = true;
            return Role::Primary;
        }
        m_bus.unregisterObject(path);
    }
    return activateRunning(path);
}

SingleInstance::Role SingleInstance::activateRunning(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, path, kInterface, QStringLiteral("Activate"));
    call << QVariantMap();
    const QDeadlineTimer deadline(kActivateTimeoutMs);
    for (;;) {
        const QDBusMessage answer = m_bus.call(call, QDBus::Block, int(std::max<qint64>(1, deadline.remainingTime())));
        if (answer.type() == QDBusMessage::ReplyMessage)
            return Role::Secondary;
        // The session's first process locks before it takes the name: a launch right behind it
        // can ask before there is anybody to answer.
        const bool nobodyYet = answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                            || answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
        if (!nobodyYet || deadline.hasExpired())
            return Role::Unanswered;
        QThread::msleep(20);
    }
}

void SingleInstance::Activate(const QVariantMap &)
{
    Console::line(QStringLiteral("SingleInstance: Activation requested by another launch"));
    Q_EMIT activationRequested();
}

} // namespace vantrel
