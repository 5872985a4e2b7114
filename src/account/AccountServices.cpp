/*
 * Builds the account layer over the core services in dependency order: the keychain and the
 * profile store, the API client over the core transport, migration, the session manager with its
 * validator, the auth context, and the supervisor, followed by the user-management client and the
 * token verifier. Interval settings from the environment are copied into the manager's timings and
 * the supervisor's policy. The client is given its session only after the manager, context and
 * supervisor exist. start() then starts the supervisor.
 */
#include "account/AccountServices.h"

#include "account/APIClient.h"
#include "account/AuthContext.h"
#include "account/BackendSessionValidator.h"
#include "account/FirebaseAuthManager.h"
#include "account/IDTokenVerifier.h"
#include "account/KeychainManager.h"
#include "account/SessionSupervisor.h"
#include "account/UserManagementClient.h"
#include "account/UserMigrationManager.h"
#include "account/UserProfileStore.h"
#include "core/CoreServices.h"
#include "core/Environment.h"

namespace vantrel {

AccountServices::AccountServices(CoreServices &core)
    : m_core(core)
{
    Environment &env = core.environment();
    const Intervals &intervals = env.intervals;
    const QUrl &backend = env.endpoints.backendBaseUrl;
    NetworkMonitor *network = core.networkMonitor();

    m_keychain = std::make_unique<KeychainManager>(env.platform.secretStore, env.settings());
    m_profileStore = std::make_unique<UserProfileStore>();
    m_apiClient = std::make_unique<APIClient>(core.transport(), backend, env.applicationVersion, network, m_keychain.get());
    m_migration = std::make_unique<UserMigrationManager>(m_apiClient.get(), m_profileStore.get());
    // intervals.sessionCheck feeds both the manager's sessionCheck and the supervisor's
    // checkInterval. intervals.signalWait feeds both restorationWait and joinWait.
    FirebaseAuthManager::Timings timings;
    timings.sessionCheck = intervals.sessionCheck;
    timings.retryFirst = intervals.sessionRetryFirst;
    timings.retrySecond = intervals.sessionRetrySecond;
    timings.restorationWait = intervals.signalWait;
    // The session manager takes the validator as its child.
    auto *validator = new BackendSessionValidator(core.transport(), network, backend, intervals.sessionValidationTimeout);
    m_auth = std::make_unique<FirebaseAuthManager>(m_keychain.get(), validator, m_migration.get(), m_apiClient.get(), timings,
                                                   env.clockSource());
    m_authContext = std::make_unique<AuthContext>(m_auth.get());
    SessionSupervisor::Policy policy;
    policy.startDelay = intervals.sessionRestoreAfterStart;
    policy.wakeDelay = intervals.wakeRecoveryDelay;
    policy.checkInterval = intervals.sessionCheck;
    policy.joinWait = intervals.signalWait;
    m_session = std::make_unique<SessionSupervisor>(m_auth.get(), m_keychain.get(), network, env.platform.systemEvents, policy);
    // The session manager signs in through the client, so the client learns its session last.
    m_apiClient->attachSession(m_auth.get(), m_authContext.get(), m_session.get());
    m_userManagement = std::make_unique<UserManagementClient>(core.transport(), backend, m_auth.get());
    m_tokenVerifier = std::make_unique<IDTokenVerifier>(core.transport(), env.endpoints.tokenKeySet, env.settings(), env.clockSource());
}

// Defined here, where the owned types are complete, so the unique_ptrs can delete them. Members
// are destroyed in reverse declaration order: the token verifier first and the keychain last.
AccountServices::~AccountServices() = default;

// Must follow construction, because the constructor starts nothing.
void AccountServices::start()
{
    m_session->start();
}

} // namespace vantrel
