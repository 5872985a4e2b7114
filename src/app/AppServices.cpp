#include "app/AppServices.h"

#include "account/APIClient.h"
#include "account/AuthContext.h"
#include "account/BackendSessionValidator.h"
#include "account/FirebaseAuthManager.h"
#include "account/IDTokenVerifier.h"
#include "account/KeychainManager.h"
#include "account/UserManagementClient.h"
#include "account/UserMigrationManager.h"
#include "account/UserProfileStore.h"
#include "app/AccessibilityService.h"
#include "app/HotkeyManager.h"
#include "billing/AnalyticsClient.h"
#include "billing/BillingV2Client.h"
#include "billing/BillingV3Client.h"
#include "billing/CreditCheckService.h"
#include "billing/UsageEventsClient.h"
#include "core/Environment.h"
#include "core/Launch.h"
#include "core/NetworkMonitor.h"
#include "core/NotificationCenter.h"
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
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/ShortcutsClientV2.h"

namespace vantrel {

AppServices::AppServices(Environment &env, QObject *parent)
    : QObject(parent)
    , m_env(env)
{
    // A service made before this one would have made its own collaborators: the root alone
    // builds the graph.
    if (env.hasInstance<FirebaseAuthManager>() || env.hasInstance<NetworkMonitor>())
        qFatal("The services of this environment were made before its composition root");

    // core
    m_notifications = env.make<NotificationCenter>();
    m_networkMonitor = env.make<NetworkMonitor>();
    m_versionManager = env.make<VersionManager>();

    // account
    m_apiClient = env.make<APIClient>();
    m_authContext = env.make<AuthContext>();
    m_keychain = env.make<KeychainManager>();
    m_tokenVerifier = env.make<IDTokenVerifier>();
    m_profileStore = env.make<UserProfileStore>();
    m_userManagement = env.make<UserManagementClient>(env.endpoints.backendBaseUrl);
    m_migration = env.make<UserMigrationManager>();
    m_auth = env.make<FirebaseAuthManager>(m_keychain, new BackendSessionValidator(m_networkMonitor), m_migration);

    // billing, history, shortcuts
    m_billing = env.make<BillingV3Client>(env.endpoints.backendBaseUrl.toString());
    m_legacyBilling = env.make<BillingV2Client>(env.endpoints.backendBaseUrl.toString());
    m_analytics = env.make<AnalyticsClient>(env.endpoints.backendBaseUrl.toString());
    m_usageEvents = env.make<UsageEventsClient>(env.endpoints.backendBaseUrl.toString());
    m_creditCheck = env.make<CreditCheckService>(m_billing, m_authContext);
    m_history = env.make<PromptHistoryManager>(m_apiClient, m_auth);
    m_conversationTracking = env.make<ConversationTrackingService>(m_history, m_auth, m_authContext);
    m_conversationCleanup = env.make<ConversationCleanupService>(m_history, m_auth, m_authContext);
    m_shortcutsClient = env.make<ShortcutsClientV2>(m_auth);
    m_shortcuts = env.make<CloudShortcutStoreV2>(m_shortcutsClient);

    // execution
    m_aiClient = env.make<AIClient>(env.endpoints.backendBaseUrl);
    m_apiKeys = env.make<APIKeyService>(m_billing);
    m_directGeneration = env.make<GeminiAPIService>(m_apiKeys, m_creditCheck);
    m_conversations = env.make<ConversationContextManager>();
    m_loadingState = env.make<LoadingStateManager>();
    m_executionTracker = env.make<PromptExecutionTracker>(m_history, m_auth);
    m_execution = env.make<PromptExecutionService>();

    // desktop
    m_accessibility = env.make<AccessibilityService>();
    m_hotkeys = env.make<HotkeyManager>();
}

AppServices::~AppServices() = default;

void AppServices::start()
{
    if (m_started)
        return;
    m_started = true;
    // Connectivity first: the restoration and the version check ask it.
    m_networkMonitor->start();
    // The session: periodic checks, and the stored session restored shortly after start-up.
    m_auth->start();
    // The shortcut list follows the session from its current state on.
    m_shortcuts->start();
    m_conversations->start();
    // The version gate: at once, then every interval.
    m_versionManager->start();
    launch(m_versionManager->checkVersionOnLaunch(), m_versionManager);
}

} // namespace vantrel
