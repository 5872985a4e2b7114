#pragma once

#include <QObject>

#include <memory>

namespace vantrel {

class Environment;
class CoreServices;
class AccountServices;
class ContentServices;
class ExecutionServices;
class DesktopServices;
class NetworkMonitor;
class VersionManager;
class APIClient;
class AuthContext;
class KeychainManager;
class IDTokenVerifier;
class UserProfileStore;
class UserManagementClient;
class UserMigrationManager;
class FirebaseAuthManager;
class SessionSupervisor;
class BillingV3Client;
class BillingV2Client;
class AnalyticsClient;
class UsageEventsClient;
class CreditCheckService;
class PromptHistoryManager;
class ConversationTrackingService;
class ConversationCleanupService;
class ShortcutsClientV2;
class ActionCounters;
class CloudShortcutStoreV2;
class AIClient;
class APIKeyService;
class GeminiAPIService;
class ConversationContextManager;
class LoadingStateManager;
class PromptExecutionTracker;
class PromptExecutionService;
class AccessibilityService;
class HotkeyManager;
class SelectionService;

// The composition root: the layers' builders, each made from the one below it and the
// environment's values, on first use (a test builds only the layers it reaches), and all of them
// by start(), which sets them going in one order. The builders own the services; windows and
// controllers receive them from here as constructor arguments.
class AppServices : public QObject
{
    Q_OBJECT
public:
    explicit AppServices(Environment &env, QObject *parent = nullptr);
    ~AppServices() override;

    // Makes every layer, then starts timers, monitors and the restoration of the stored
    // session; once.
    void start();
    bool isStarted() const { return m_started; }

    Environment &environment() const { return m_env; }

    // The layers, each made (with those below it) when first asked for.
    CoreServices &core();
    AccountServices &account();
    ContentServices &content();
    ExecutionServices &execution();
    DesktopServices &desktop();

    // core
    NetworkMonitor *networkMonitor();
    VersionManager *versionManager();
    // account
    APIClient *apiClient();
    AuthContext *authContext();
    KeychainManager *keychain();
    IDTokenVerifier *tokenVerifier();
    UserProfileStore *profileStore();
    UserManagementClient *userManagement();
    UserMigrationManager *migration();
    FirebaseAuthManager *auth();
    SessionSupervisor *session();
    // billing
    BillingV3Client *billing();
    BillingV2Client *legacyBilling();
    AnalyticsClient *analytics();
    UsageEventsClient *usageEvents();
    CreditCheckService *creditCheck();
    // history
    PromptHistoryManager *history();
    ConversationTrackingService *conversationTracking();
    ConversationCleanupService *conversationCleanup();
    // shortcuts
    ShortcutsClientV2 *shortcutsClient();
    CloudShortcutStoreV2 *shortcuts();
    ActionCounters *actionCounters();
    // execution
    AIClient *aiClient();
    APIKeyService *apiKeys();
    GeminiAPIService *directGeneration();
    ConversationContextManager *conversations();
    LoadingStateManager *loadingState();
    PromptExecutionTracker *executionTracker();
    PromptExecutionService *promptExecution();
    // desktop
    AccessibilityService *accessibility();
    HotkeyManager *hotkeys();
    SelectionService *selection();

private:
    Environment &m_env;
    bool m_started = false;
    // Made bottom-up, destroyed top-down.
    std::unique_ptr<CoreServices> m_core;
    std::unique_ptr<AccountServices> m_account;
    std::unique_ptr<ContentServices> m_content;
    std::unique_ptr<ExecutionServices> m_execution;
    std::unique_ptr<DesktopServices> m_desktop;
};

} // namespace vantrel
