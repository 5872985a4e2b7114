#include "app/AppServices.h"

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
#include "app/AccessibilityService.h"
#include "app/HotkeyManager.h"
#include "app/SelectionService.h"
#include "billing/AnalyticsClient.h"
#include "billing/BillingV2Client.h"
#include "billing/BillingV3Client.h"
#include "billing/CreditCheckService.h"
#include "billing/UsageEventsClient.h"
#include "core/Environment.h"
#include "core/Launch.h"
#include "core/NetworkMonitor.h"
#include "core/VersionManager.h"
#include "execution/AIClient.h"
#include "execution/APIKeyService.h"
#include "execution/ConversationContextManager.h"
#include "execution/GeminiAPIService.h"
#include "execution/LoadingStateManager.h"
#include "execution/PromptExecutionService.h"
#include "execution/PromptExecutionTracker.h"
#include "history/ConversationCleanupService.h"
#include "history/ConversationTrackingService.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/ShortcutsClientV2.h"

namespace vantrel {

namespace {
// Core services a test reached before the root are taken as they are: they have no
// collaborators of their own.
template<typename T, typename... Args>
T *obtain(Environment &env, Args &&...args)
{
    if (T *made = env.existing<T>())
        return made;
    return env.make<T>(std::forward<Args>(args)...);
}
} // namespace

AppServices::AppServices(Environment &env, QObject *parent)
    : QObject(parent)
    , m_env(env)
{
    // core
    m_networkMonitor = obtain<NetworkMonitor>(env);
    m_versionManager = env.make<VersionManager>();

    // account
    composeAccount(env);
    m_apiClient = env.existing<APIClient>();
    m_keychain = env.existing<KeychainManager>();
    m_migration = env.existing<UserMigrationManager>();
    m_auth = env.existing<FirebaseAuthManager>();
    m_authContext = env.existing<AuthContext>();
    m_session = env.existing<SessionSupervisor>();
    m_tokenVerifier = env.existing<IDTokenVerifier>();
    m_profileStore = env.existing<UserProfileStore>();
    m_userManagement = env.existing<UserManagementClient>();

    const auto clock = [&env] { return env.now(); };

    // billing, history, shortcuts
    m_billing = env.existing<BillingV3Client>();
    m_legacyBilling = env.make<BillingV2Client>(env.endpoints.backendBaseUrl.toString(), m_auth);
    m_analytics = env.make<AnalyticsClient>(env.endpoints.backendBaseUrl.toString(), m_auth);
    m_usageEvents = env.make<UsageEventsClient>(env.endpoints.backendBaseUrl.toString(), m_auth);
    m_creditCheck = env.make<CreditCheckService>(m_billing, m_authContext);
    m_history = env.make<PromptHistoryManager>(m_apiClient, m_auth);
    m_conversationTracking = env.make<ConversationTrackingService>(m_history, m_auth, m_authContext);
    m_conversationCleanup = env.make<ConversationCleanupService>(m_history, m_auth, m_authContext);
    m_shortcutsClient = env.make<ShortcutsClientV2>(env.endpoints.backendBaseUrl, m_auth, m_apiClient);
    m_actionCounters = env.make<ActionCounters>(m_analytics, env.settings(), clock);
    m_shortcuts = env.make<CloudShortcutStoreV2>(
        CloudShortcutStoreV2::Collaborators{m_shortcutsClient, m_authContext, m_actionCounters}, env.settings(),
        CloudShortcutStoreV2::Timing{env.intervals.shortcutSync, env.intervals.signalWait}, clock);
    connect(m_shortcuts, &CloudShortcutStoreV2::signInRequired, m_session, &SessionSupervisor::reportSignInRequired);

    // execution
    m_aiClient = env.make<AIClient>(env.endpoints.backendBaseUrl, m_auth, m_networkMonitor);
    m_apiKeys = env.make<APIKeyService>(m_billing, m_auth);
    m_directGeneration =
        env.make<GeminiAPIService>(env.endpoints.generativeVendorBase, env.intervals.requestTimeout, m_apiKeys, m_creditCheck);
    m_conversations = env.make<ConversationContextManager>(clock, env.intervals.conversationCleanup);
    m_loadingState = env.make<LoadingStateManager>(
        clock, LoadingStateManager::Timing{env.intervals.loadingShowDelay, env.intervals.loadingMinimumDisplay});
    m_executionTracker = env.make<PromptExecutionTracker>(m_history, m_auth, clock);
    m_execution = env.make<PromptExecutionService>(
        PromptExecutionService::Collaborators{m_aiClient, m_billing, m_auth, m_authContext, m_executionTracker, m_loadingState},
        clock);

    // desktop
    m_accessibility = env.make<AccessibilityService>();
    m_hotkeys = env.make<HotkeyManager>();
    const Intervals &intervals = env.intervals;
    m_selection = env.make<SelectionService>(
        SelectionService::Layers{env.platform.pasteboard, env.platform.primarySelection, env.platform.keyPoster,
                                 env.platform.windowFocus},
        SelectionService::Timing{intervals.selectionSnapshotDeadline, intervals.selectionCopyDeadline,
                                 intervals.selectionLateCopyWatch, intervals.signalWait});
}

AppServices::~AppServices() = default;

void AppServices::composeAccount(Environment &env)
{
    if (!env.hasInstance<SessionSupervisor>())
        composeSession(env);
    if (!env.hasInstance<BillingV3Client>())
        env.make<BillingV3Client>(env.endpoints.backendBaseUrl.toString(), env.existing<FirebaseAuthManager>(),
                                  env.existing<AuthContext>(), env.existing<SessionSupervisor>());
}

void AppServices::composeSession(Environment &env)
{
    auto *network = obtain<NetworkMonitor>(env);
    auto *keychain = env.make<KeychainManager>(env.platform.secretStore, env.settings());
    auto *profiles = obtain<UserProfileStore>(env); // no collaborators: a test may have reached it first
    auto *api = env.make<APIClient>(env.endpoints.backendBaseUrl, network, keychain);
    auto *migration = env.make<UserMigrationManager>(api, profiles);
    FirebaseAuthManager::Timings timings;
    timings.sessionCheck = env.intervals.sessionCheck;
    timings.retryFirst = env.intervals.sessionRetryFirst;
    timings.retrySecond = env.intervals.sessionRetrySecond;
    timings.restorationWait = env.intervals.signalWait;
    auto *validator = new BackendSessionValidator(network, env.endpoints.backendBaseUrl, env.intervals.sessionValidationTimeout);
    auto *auth = env.make<FirebaseAuthManager>(keychain, validator, migration, api, timings, [&env] { return env.now(); });
    auto *state = env.make<AuthContext>(auth);
    SessionSupervisor::Policy policy;
    policy.startDelay = env.intervals.sessionRestoreAfterStart;
    policy.wakeDelay = env.intervals.wakeRecoveryDelay;
    policy.checkInterval = env.intervals.sessionCheck;
    policy.joinWait = env.intervals.signalWait;
    auto *supervisor = env.make<SessionSupervisor>(auth, keychain, network, env.platform.systemEvents, policy);
    // The session manager signs in through the client, so the client learns its session last.
    api->attachSession(auth, state, supervisor);
    env.make<UserManagementClient>(env.endpoints.backendBaseUrl, auth);
    env.make<IDTokenVerifier>(env.endpoints.tokenKeySet, env.intervals.requestTimeout, env.settings(), [&env] { return env.now(); });
}

void AppServices::start()
{
    if (m_started)
        return;
    m_started = true;
    // Connectivity first: the restoration and the version check ask it.
    m_networkMonitor->start();
    // The session: periodic checks, and the stored session restored shortly after start-up.
    m_session->start();
    // The shortcut list follows the session from its current state on.
    m_shortcuts->start();
    m_conversations->start();
    // The version gate: at once, then every interval.
    m_versionManager->start();
    launch(m_versionManager->checkVersionOnLaunch(), m_versionManager);
}

} // namespace vantrel
