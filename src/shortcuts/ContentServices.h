#pragma once

#include <memory>

namespace vantrel {

class AccountServices;
class ActionCounters;
class AnalyticsClient;
class BillingV2Client;
class BillingV3Client;
class CloudShortcutStoreV2;
class ConversationCleanupService;
class ConversationTrackingService;
class CreditCheckService;
class PromptHistoryManager;
class ShortcutsClientV2;
class UsageEventsClient;

// The user's content in the composition: billing, history and shortcuts, made over the account
// layer. It owns what it makes. Its constructor starts nothing and sends nothing: the shortcut
// list and the seeding follow sign-ins only from start() on.
class ContentServices
{
public:
    explicit ContentServices(AccountServices &account);
    ~ContentServices();
    ContentServices(const ContentServices &) = delete;
    ContentServices &operator=(const ContentServices &) = delete;

    // The shortcut list follows the session from its current state on, and every sign-in seeds
    // the default shortcuts (the list follows every seeding, whatever it answered); once.
    void start();

    AccountServices &account() const { return m_account; }
    BillingV3Client *billing() const { return m_billing.get(); }
    BillingV2Client *legacyBilling() const { return m_legacyBilling.get(); }
    AnalyticsClient *analytics() const { return m_analytics.get(); }
    UsageEventsClient *usageEvents() const { return m_usageEvents.get(); }
    CreditCheckService *creditCheck() const { return m_creditCheck.get(); }
    PromptHistoryManager *history() const { return m_history.get(); }
    ConversationTrackingService *conversationTracking() const { return m_conversationTracking.get(); }
    ConversationCleanupService *conversationCleanup() const { return m_conversationCleanup.get(); }
    ShortcutsClientV2 *shortcutsClient() const { return m_shortcutsClient.get(); }
    CloudShortcutStoreV2 *shortcuts() const { return m_shortcuts.get(); }
    ActionCounters *actionCounters() const { return m_actionCounters.get(); }

private:
    AccountServices &m_account;
    bool m_started = false;
    std::unique_ptr<BillingV3Client> m_billing;
    std::unique_ptr<BillingV2Client> m_legacyBilling;
    std::unique_ptr<AnalyticsClient> m_analytics;
    std::unique_ptr<UsageEventsClient> m_usageEvents;
    std::unique_ptr<CreditCheckService> m_creditCheck;
    std::unique_ptr<PromptHistoryManager> m_history;
    std::unique_ptr<ConversationTrackingService> m_conversationTracking;
    std::unique_ptr<ConversationCleanupService> m_conversationCleanup;
    std::unique_ptr<ShortcutsClientV2> m_shortcutsClient;
    std::unique_ptr<ActionCounters> m_actionCounters;
    std::unique_ptr<CloudShortcutStoreV2> m_shortcuts;
};

} // namespace vantrel
