/*
 * Turns Qt's network information into NetworkPath reports. start() loads a backend once,
 * preferring one that reports reachability. It subscribes to reachability and medium changes and
 * schedules a first report. report() maps the current state on each call.
 */
#include "platform/QtPathMonitor.h"

#include <QNetworkInformation>
#include <QTimer>

namespace vantrel::platform {

void QtPathMonitor::start()
{
    // A second start() would connect the signals again, so every change would be reported twice.
    if (m_started)
        return;
    m_started = true;
    if (!QNetworkInformation::instance()) {
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            QNetworkInformation::loadDefaultBackend();
    }
    if (auto *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, &QtPathMonitor::report);
        connect(info, &QNetworkInformation::transportMediumChanged, this, &QtPathMonitor::report);
    }
    // The first path is reported on a later turn, as a real monitor does.
    QTimer::singleShot(0, this, &QtPathMonitor::report);
}

void QtPathMonitor::report()
{
    NetworkPath path;
    auto *info = QNetworkInformation::instance();
    // With no backend at all, the path is reported as satisfied with no interfaces.
    if (!info) {
        path.satisfied = true;
        Q_EMIT pathUpdated(path);
        return;
    }
    const auto r = info->reachability();
    // Unknown counts as satisfied, so a backend that cannot tell does not hold the network back;
    // Disconnected, Local or Site gives false.
    path.satisfied = r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Unknown;
    // When the backend cannot report the medium, interfaces stays empty.
    if (info->supports(QNetworkInformation::Feature::TransportMedium)) {
        switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::WiFi: path.interfaces = {NetworkPath::Interface::Wifi}; break;
        case QNetworkInformation::TransportMedium::Cellular: path.interfaces = {NetworkPath::Interface::Cellular}; break;
        case QNetworkInformation::TransportMedium::Ethernet: path.interfaces = {NetworkPath::Interface::Ethernet}; break;
        default: path.interfaces = {NetworkPath::Interface::Other}; break;
        }
    }
    Q_EMIT pathUpdated(path);
}

} // namespace vantrel::platform
