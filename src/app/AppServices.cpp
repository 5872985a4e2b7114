#include "app/AppServices.h"

#include "account/AccountServices.h"
#include "app/DesktopServices.h"
#include "core/CoreServices.h"
#include "core/Environment.h"
#include "execution/ExecutionServices.h"
#include "shortcuts/ContentServices.h"

namespace vantrel {

AppServices::AppServices(Environment &env, QObject *parent)
    : QObject(parent)
    , m_env(env)
{
}

AppServices::~AppServices()
{
    // The upper layers hold on to the lower ones: they go first.
    m_desktop.reset();
    m_execution.reset();
    m_content.reset();
    m_account.reset();
    m_core.reset();
}

CoreServices &AppServices::core()
{
    if (!m_core)
        m_core = std::make_unique<CoreServices>(m_env);
    return *m_core;
}

AccountServices &AppServices::account()
{
    if (!m_account)
        m_account = std::make_unique<AccountServices>(core());
    return *m_account;
}

ContentServices &AppServices::content()
{
    if (!m_content)
        m_content = std::make_unique<ContentServices>(account());
    return *m_content;
}

ExecutionServices &AppServices::execution()
{
    if (!m_execution)
        m_execution = std::make_unique<ExecutionServices>(content());
    return *m_execution;
}

DesktopServices &AppServices::desktop()
{
    if (!m_desktop)
        m_desktop = std::make_unique<DesktopServices>(m_env);
    return *m_desktop;
}

NetworkMonitor *AppServices::networkMonitor() { return core().networkMonitor(); }
VersionManager *AppServices::versionManager() { return core().versionManager(); }
APIClient *AppServices::apiClient() { return account().apiClient(); }
AuthContext *AppServices::authContext() { return account().authContext(); }
KeychainManager *AppServices::keychain() { return account().keychain(); }
IDTokenVerifier *AppServices::tokenVerifier() { return account().tokenVerifier(); }
UserProfileStore *AppServices::profileStore() { return account().profileStore(); }
UserManagementClient *AppServices::userManagement() { return account().userManagement(); }
UserMigrationManager *AppServices::migration() { return account().migration(); }
FirebaseAuthManager *AppServices::auth() { return account().auth(); }
SessionSupervisor *AppServices::session() { return account().session(); }
BillingV3Client *AppServices::billing() { return content().billing(); }
BillingV2Client *AppServices::legacyBilling() { return content().legacyBilling(); }
AnalyticsClient *AppServices::analytics() { return content().analytics(); }
UsageEventsClient *AppServices::usageEvents() { return content().usageEvents(); }
CreditCheckService *AppServices::creditCheck() { return content().creditCheck(); }
PromptHistoryManager *AppServices::history() { return content().history(); }
ConversationTrackingService *AppServices::conversationTracking() { return content().conversationTracking(); }
ConversationCleanupService *AppServices::conversationCleanup() { return content().conversationCleanup(); }
ShortcutsClientV2 *AppServices::shortcutsClient() { return content().shortcutsClient(); }
CloudShortcutStoreV2 *AppServices::shortcuts() { return content().shortcuts(); }
ActionCounters *AppServices::actionCounters() { return content().actionCounters(); }
AIClient *AppServices::aiClient() { return execution().aiClient(); }
APIKeyService *AppServices::apiKeys() { return execution().apiKeys(); }
GeminiAPIService *AppServices::directGeneration() { return execution().directGeneration(); }
ConversationContextManager *AppServices::conversations() { return execution().conversations(); }
LoadingStateManager *AppServices::loadingState() { return execution().loadingState(); }
PromptExecutionTracker *AppServices::executionTracker() { return execution().executionTracker(); }
PromptExecutionService *AppServices::promptExecution() { return execution().promptExecution(); }
AccessibilityService *AppServices::accessibility() { return desktop().accessibility(); }
HotkeyManager *AppServices::hotkeys() { return desktop().hotkeys(); }
SelectionService *AppServices::selection() { return desktop().selection(); }

void AppServices::start()
{
    if (m_started)
        return;
    m_started = true;
    CoreServices &coreLayer = core();
    AccountServices &accountLayer = account();
    ContentServices &contentLayer = content();
    ExecutionServices &executionLayer = execution();
    desktop();
    // Connectivity first: the restoration and the version check ask it.
    coreLayer.startMonitoring();
    // The session: periodic checks, and the stored session restored shortly after start-up.
    accountLayer.start();
    // The shortcut list follows the session from its current state on.
    contentLayer.start();
    executionLayer.start();
    // The version gate: at once, then every interval.
    coreLayer.startVersionChecks();
}

} // namespace vantrel
