#pragma once

#include "core/HttpTransport.h"
#include "core/platform/PathMonitor.h"


#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vantrel {

// Watches the network path, tells when it turns usable again (connectionRestored()), and
// offers two probes that never fail: does the internet answer, does the backend answer.
class NetworkMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(ConnectionType connectionType READ connectionType NOTIFY connectionTypeChanged)
public:
    enum class ConnectionType { Wifi, Cellular, Ethernet, Unknown };
    Q_ENUM(ConnectionType)

    struct Settings {
        QUrl backendBaseUrl;
        QList<QUrl> internetProbes;   // the public probes; the backend root is asked last
        milliseconds internetProbeTimeout = std::chrono::seconds{5};
        milliseconds backendProbeTimeout = std::chrono::seconds{10};
        milliseconds firstPathUpdateWait = std::chrono::seconds{1};
    };
    NetworkMonitor(platform::PathMonitor *pathMonitor, HttpTransport transport, Settings settings);
    ~NetworkMonitor() override;


    // Starts the path monitor (once). A connectivity check asked earlier starts it too: it
    // cannot answer without a path.
    void start();

    bool isConnected() const { return m_isConnected; }
    // The path has been reported, and it is unusable (before the first report nothing is known).
    bool isKnownOffline() const { return m_hasPath && !m_isConnected; }
    ConnectionType connectionType() const { return m_connectionType; }
    static QString name(ConnectionType type);

    QCoro::Task<bool> checkInternetConnectivity();
    QCoro::Task<bool> checkBackendConnectivity();

Q_SIGNALS:
    void isConnectedChanged(bool connected);
    void connectionTypeChanged(vantrel::NetworkMonitor::ConnectionType type);
    void pathApplied();
    // The path turned usable after being unusable, the first usable path after start included.
    void connectionRestored();

private:
    void updateConnectionStatus(const platform::NetworkPath &path);
    QCoro::Task<void> awaitFirstPath();

    platform::PathMonitor *m_pathMonitor;
    const HttpTransport m_transport;
    const Settings m_settings;
    bool m_isConnected = false;
    ConnectionType m_connectionType = ConnectionType::Unknown;
    bool m_hasPath = false;
    bool m_started = false;
};

} // namespace vantrel
