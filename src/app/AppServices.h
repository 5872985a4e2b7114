#pragma once

#include <QObject>

namespace vantrel {

class Environment;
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

// The composition root. Over an installed environment whose desktop layers are set, it makes
// every service once, from the bottom layer up, hands each its collaborators, and start() sets
// them going in one order. The environment owns the services (shared() returns these very
// instances); windows and controllers receive them from here as constructor arguments.
class AppServices : public QObject
{
    Q_OBJECT
public:
    explicit AppServices(Environment &env, QObject *parent = nullptr);
    ~AppServices() override;

    // The services that take the session's collaborators in their constructors (keychain,
    // session manager, authentication state, supervisor, the billing client) and what they
    // need; made once, also before the rest of the root.
    static void composeAccount(Environment &env);

    // Starts timers, monitors and the restoration of the stored session; once.
    void start();
    bool isStarted() const { return m_started; }

    Environment &environment() const { return m_env; }

    // core
    NetworkMonitor *networkMonitor() const { return m_networkMonitor; }
    VersionManager *versionManager() const { return m_versionManager; }
    // account
    APIClient *apiClient() const { return m_apiClient; }
    AuthContext *authContext() const { return m_authContext; }
    KeychainManager *keychain() const { return m_keychain; }
    IDTokenVerifier *tokenVerifier() const { return m_tokenVerifier; }
    UserProfileStore *profileStore() const { return m_profileStore; }
    UserManagementClient *userManagement() const { return m_userManagement; }
    UserMigrationManager *migration() const { return m_migration; }
    FirebaseAuthManager *auth() const { return m_auth; }
    SessionSupervisor *session() const { return m_session; }
    // billing
    BillingV3Client *billing() const { return m_billing; }
    BillingV2Client *legacyBilling() const { return m_legacyBilling; }
    AnalyticsClient *analytics() const { return m_analytics; }
    UsageEventsClient *usageEvents() const { return m_usageEvents; }
    CreditCheckService *creditCheck() const { return m_creditCheck; }
    // history
    PromptHistoryManager *history() const { return m_history; }
    ConversationTrackingService *conversationTracking() const { return m_conversationTracking; }
    ConversationCleanupService *conversationCleanup() const { return m_conversationCleanup; }
    // shortcuts
    ShortcutsClientV2 *shortcutsClient() const { return m_shortcutsClient; }
    CloudShortcutStoreV2 *shortcuts() const { return m_shortcuts; }
    ActionCounters *actionCounters() const { return m_actionCounters; }
    // execution
    AIClient *aiClient() const { return m_aiClient; }
    APIKeyService *apiKeys() const { return m_apiKeys; }
    GeminiAPIService *directGeneration() const { return m_directGeneration; }
    ConversationContextManager *conversations() const { return m_conversations; }
    LoadingStateManager *loadingState() const { return m_loadingState; }
    PromptExecutionTracker *executionTracker() const { return m_executionTracker; }
    PromptExecutionService *execution() const { return m_execution; }
    // desktop
    AccessibilityService *accessibility() const { return m_accessibility; }
    HotkeyManager *hotkeys() const { return m_hotkeys; }
    SelectionService *selection() const { return m_selection; }

private:
    static void composeSession(Environment &env);

    Environment &m_env;
    bool m_started = false;

    NetworkMonitor *m_networkMonitor = nullptr;
    VersionManager *m_versionManager = nullptr;
    APIClient *m_apiClient = nullptr;
    AuthContext *m_authContext = nullptr;
    KeychainManager *m_keychain = nullptr;
    IDTokenVerifier *m_tokenVerifier = nullptr;
    UserProfileStore *m_profileStore = nullptr;
    UserManagementClient *m_userManagement = nullptr;
    UserMigrationManager *m_migration = nullptr;
    FirebaseAuthManager *m_auth = nullptr;
    SessionSupervisor *m_session = nullptr;
    BillingV3Client *m_billing = nullptr;
    BillingV2Client *m_legacyBilling = nullptr;
    AnalyticsClient *m_analytics = nullptr;
    UsageEventsClient *m_usageEvents = nullptr;
    CreditCheckService *m_creditCheck = nullptr;
    PromptHistoryManager *m_history = nullptr;
    ConversationTrackingService *m_conversationTracking = nullptr;
    ConversationCleanupService *m_conversationCleanup = nullptr;
    ShortcutsClientV2 *m_shortcutsClient = nullptr;
    CloudShortcutStoreV2 *m_shortcuts = nullptr;
    ActionCounters *m_actionCounters = nullptr;
    AIClient *m_aiClient = nullptr;
    APIKeyService *m_apiKeys = nullptr;
    GeminiAPIService *m_directGeneration = nullptr;
    ConversationContextManager *m_conversations = nullptr;
    LoadingStateManager *m_loadingState = nullptr;
    PromptExecutionTracker *m_executionTracker = nullptr;
    PromptExecutionService *m_execution = nullptr;
    AccessibilityService *m_accessibility = nullptr;
    HotkeyManager *m_hotkeys = nullptr;
    SelectionService *m_selection = nullptr;
};

} // namespace vantrel
