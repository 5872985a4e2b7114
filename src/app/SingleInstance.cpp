#include "app/SingleInstance.h"

#include "core/Console.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace vantrel {

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.Application");
// The running process answers from its event loop; a hung one must not hang the launch.
constexpr int kActivateTimeoutMs = 5000;
}

SingleInstance::SingleInstance(QString serviceName, QObject *parent)
    : QObject(parent)
    , m_serviceName(std::move(serviceName))
    , m_connect([] { return QDBusConnection::sessionBus(); })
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
}

QString SingleInstance::objectPath(const QString &serviceName)
{
    QString path = QLatin1Char('/') + serviceName;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

void SingleInstance::startClaim()
{
    if (m_claim.valid())
        return;
    // The bus is thread-safe, and calls for this object still arrive on its own thread, from
    // its event loop.
    m_claim = std::async(std::launch::async, [this] {
        const QDBusConnection bus = m_connect();
        return claimOn(bus);
    });
}

SingleInstance::Role SingleInstance::claim()
{
    startClaim();
    return m_claim.get();
}

SingleInstance::Role SingleInstance::claimOn(const QDBusConnection &connection)
{
    m_bus = connection;
    if (!m_bus.isConnected())
        return Role::Alone;
    // The object first, so an activation that arrives right after the name is taken finds it.
    const QString path = objectPath(m_serviceName);
    if (!m_bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots))
        return Role::Alone;
    if (m_bus.registerService(m_serviceName)) {
        m_registered = true;
        return Role::Primary;
    }
    m_bus.unregisterObject(path);

    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, path, kInterface, QStringLiteral("Activate"));
    call << QVariantMap();
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, kActivateTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage ? Role::Secondary : Role::Unanswered;
}

void SingleInstance::Activate(const QVariantMap &)
{
    Console::line(QStringLiteral("SingleInstance: Activation requested by another launch"));
    Q_EMIT activationRequested();
}

} // namespace vantrel
