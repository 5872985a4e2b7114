/*
 * Follows the platform path monitor's reports and keeps the connected flag and the connection
 * type, emitting a signal for each change. It emits connectionRestored when the path goes from
 * unusable to usable. Path updates arrive through a queued connection, so they are applied on a
 * later turn of the event loop. The two probes answer true or false. The internet probe first
 * waits briefly for a first path report, then sends HEAD requests to each configured address and
 * to the backend root. The backend probe asks one validation endpoint.
 */
#include "core/NetworkMonitor.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "core/HttpTransport.h"
#include "core/platform/PathMonitor.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace vantrel {

NetworkMonitor::NetworkMonitor(platform::PathMonitor *pathMonitor, HttpTransport transport, Settings settings)
    : m_pathMonitor(PlatformLayers::required(pathMonitor, "network path monitor"))
    , m_transport(std::move(transport))
    , m_settings(std::move(settings))
{
    connect(m_pathMonitor, &platform::PathMonitor::pathUpdated, this,
            [this](const platform::NetworkPath &path) { updateConnectionStatus(path); }, Qt::QueuedConnection);
}

void NetworkMonitor::start()
{
    // Repeated calls do nothing, so the path monitor is started only once.
    if (m_started)
        return;
    m_started = true;
    m_pathMonitor->start();
}

NetworkMonitor::~NetworkMonitor() = default;


QString NetworkMonitor::name(ConnectionType type)
{
    switch (type) {
    case ConnectionType::Wifi: return QStringLiteral("wifi");
    case ConnectionType::Cellular: return QStringLiteral("cellular");
    case ConnectionType::Ethernet: return QStringLiteral("ethernet");
    case ConnectionType::Unknown: break;
    }
    return QStringLiteral("unknown");
}

void NetworkMonitor::updateConnectionStatus(const platform::NetworkPath &path)
{
    using Interface = platform::NetworkPath::Interface;
    // Kept before it is overwritten, so the change signals and the restore notice compare against
    // the previous report.
    const bool previous = m_isConnected;
    m_isConnected = path.satisfied;
    m_hasPath = true;

    ConnectionType type = ConnectionType::Unknown;
    // When several interfaces are present, the first in this order wins: Wifi, then Cellular, then
    // Ethernet. If none of them is present, the type stays Unknown.
    for (Interface candidate : {Interface::Wifi, Interface::Cellular, Interface::Ethernet}) {
        if (path.interfaces.contains(candidate)) {
            type = candidate == Interface::Wifi ? ConnectionType::Wifi
                 : candidate == Interface::Cellular ? ConnectionType::Cellular
                                                    : ConnectionType::Ethernet;
            break;
        }
    }
    const bool typeChanged = type != m_connectionType;
    m_connectionType = type;

    Console::line(QStringLiteral("NetworkMonitor: Connection status changed - Connected: %1, Type: %2")
                      .arg(m_isConnected ? QStringLiteral("true") : QStringLiteral("false"), name(m_connectionType)));
    if (previous != m_isConnected)
        Q_EMIT isConnectedChanged(m_isConnected);
    if (typeChanged)
        Q_EMIT connectionTypeChanged(m_connectionType);
    Q_EMIT pathApplied();

    // Because m_isConnected starts false, the first satisfied report after start also counts as a
    // restore.
    if (!previous && m_isConnected) {
        Console::line(QStringLiteral("NetworkMonitor: Network connection restored, notifying for auth recovery"));
        Q_EMIT connectionRestored();
    }
}

QCoro::Task<void> NetworkMonitor::awaitFirstPath()
{
    // A probe asked right after start-up waits briefly for the first path instead of
    // answering "offline" before the monitor has reported anything.
    // (Short sleeps rather than a signal wait: QCoro's queued signal wait can resume after it
    // is gone when several updates arrive while it waits.)
    start();
    const milliseconds limit = m_settings.firstPathUpdateWait;
    QPointer<NetworkMonitor> self(this);
    constexpr milliseconds step{10};
    // Polls every 10 ms until a path has arrived, the monitor is destroyed, or the limit passes.
    // With the default one second, that is at most about 100 sleeps.
    for (milliseconds waited{0}; self && !m_hasPath && waited < limit; waited += step)
        co_await QCoro::sleepFor(step);
}

QCoro::Task<bool> NetworkMonitor::checkInternetConnectivity()
{
    // Everything the probes need is taken before the first wait: the monitor may be gone when
    // the wait ends.
    QList<QUrl> probes = m_settings.internetProbes;
    Endpoints backend;
    backend.backendBaseUrl = m_settings.backendBaseUrl;
    probes.append(backend.backendRoot());
    const auto timeout = m_settings.internetProbeTimeout;
    const HttpTransport transport = m_transport;
    QPointer<NetworkMonitor> self(this);
    co_await awaitFirstPath();
    // The monitor may be gone after the wait; its members are read only once this check passes.
    if (!self)
        co_return false;
    if (!m_isConnected) {
        Console::line(QStringLiteral("NetworkMonitor: No network path available"));
        co_return false;
    }
    for (const QUrl &address : probes) {
        if (!address.isValid() || address.host().isEmpty())
            continue;
        HttpRequest request;
        request.method = "HEAD";
        request.url = address;
        request.timeout = timeout;
        const HttpResponse response = co_await transport.send(request);
        if (!self)
            co_return false; // gone with its environment: no further probe
        if (response.isHttp()) {
            // Both 200 and 404 count as reached; any other status moves on to the next address.
            if (*response.status == 200 || *response.status == 404) {
                Console::line(QStringLiteral("NetworkMonitor: Internet connectivity confirmed via %1").arg(address.toString()));
                co_return true;
            }
            continue;
        }
        // An invalid URL is skipped without a log line; other transport errors are logged before
        // the next probe.
        if (response.error == TransportError::InvalidUrl)
            continue;
        Console::line(QStringLiteral("NetworkMonitor: Connectivity check failed for %1: %2")
                          .arg(address.toString(), response.errorDescription()));
    }
    Console::line(QStringLiteral("NetworkMonitor: All connectivity checks failed"));
    co_return false;
}

QCoro::Task<bool> NetworkMonitor::checkBackendConnectivity()
{
    HttpRequest request;
    request.url = QUrl(m_settings.backendBaseUrl.toString() + QStringLiteral("/v2/auth/validate"));
    request.setHeader("Accept", "application/json");
    request.timeout = m_settings.backendProbeTimeout;
    const HttpResponse response = co_await m_transport.send(request);
    // A transport failure, with no HTTP status at all, is logged with its description and reads as
    // unreachable.
    if (!response.isHttp()) {
        Console::line(QStringLiteral("NetworkMonitor: Backend connectivity check failed: %1").arg(response.errorDescription()));
        co_return false;
    }
    const int status = *response.status;
    // 401 counts as reachable, because the backend did answer, only without credentials; any other
    // non-200 status, 5xx included, counts as unreachable.
    const bool reachable = status == 200 || status == 401;
    Console::line(QStringLiteral("NetworkMonitor: Backend connectivity check: %1 (status: %2)")
                      .arg(reachable ? QStringLiteral("reachable") : QStringLiteral("unreachable"))
                      .arg(status));
    co_return reachable;
}

} // namespace vantrel
