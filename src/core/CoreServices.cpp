/*
 * Builds the core services from one Environment and leaves starting them to two separate calls.
 * The transport is taken once and shared by the network monitor and the version manager. Both get
 * their addresses and intervals from the environment as they stand at construction.
 */
#include "core/CoreServices.h"

#include "core/Environment.h"
#include "core/Launch.h"
#include "core/NetworkMonitor.h"
#include "core/ServiceLocator.h"
#include "core/VersionManager.h"

namespace vantrel {

CoreServices::CoreServices(Environment &env)
    : m_env(env)
    , m_transport(env.transport())
{
    const Endpoints &endpoints = env.endpoints;
    const Intervals &intervals = env.intervals;
    m_networkMonitor = std::make_unique<NetworkMonitor>(
        env.platform.pathMonitor, m_transport,
        NetworkMonitor::Settings{endpoints.backendBaseUrl, endpoints.internetProbes, intervals.internetProbeTimeout,
                                 intervals.backendProbeTimeout, intervals.firstPathUpdateWait});
    // Given clockSource() rather than a clock value, so it reads whichever clock the environment
    // holds when it asks.
    m_versionManager = std::make_unique<VersionManager>(
        m_transport,
        VersionManager::Settings{endpoints.backendBaseUrl, endpoints.downloadPage, env.applicationVersion, intervals.versionCheck},
        env.clockSource());
    m_logging = std::make_shared<LoggingService>();
    m_locator = std::make_unique<ServiceLocator>();
}

CoreServices::~CoreServices() = default;

void CoreServices::startMonitoring()
{
    m_networkMonitor->start();
}

void CoreServices::startVersionChecks()
{
    m_versionManager->start();
    launch(m_versionManager->checkVersionOnLaunch(), m_versionManager.get());
}

} // namespace vantrel
