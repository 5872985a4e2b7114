#pragma once

#include "core/HttpTransport.h"

#include <memory>

namespace vantrel {

class Environment;
class LoggingService;
class NetworkMonitor;
class ServiceLocator;
class VersionManager;

// The bottom layer of the composition: connectivity, the version gate and the registry, made
// from the environment's values. It owns what it makes; its constructor starts nothing.
class CoreServices
{
public:
    explicit CoreServices(Environment &env);
    ~CoreServices();
    CoreServices(const CoreServices &) = delete;
    CoreServices &operator=(const CoreServices &) = delete;

    // Connectivity first: the session's restoration and the version check ask it.
    void startMonitoring();
    // The version gate: at once, then every interval.
    void startVersionChecks();

    Environment &environment() const { return m_env; }
    // What the backend clients of every layer send on.
    const HttpTransport &transport() const { return m_transport; }

    NetworkMonitor *networkMonitor() const { return m_networkMonitor.get(); }
    VersionManager *versionManager() const { return m_versionManager.get(); }
    ServiceLocator *locator() const { return m_locator.get(); }
    const std::shared_ptr<LoggingService> &logging() const { return m_logging; }

private:
    Environment &m_env;
    HttpTransport m_transport;
    std::unique_ptr<NetworkMonitor> m_networkMonitor;
    std::unique_ptr<VersionManager> m_versionManager;
    std::shared_ptr<LoggingService> m_logging;
    std::unique_ptr<ServiceLocator> m_locator;
};

} // namespace vantrel
