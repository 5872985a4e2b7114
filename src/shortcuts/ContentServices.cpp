/*
 * Builds the billing, analytics, history and shortcut services over the account layer's transport,
 * authentication and session, each after whatever it takes a pointer to. It then wires two
 * signals: the end of a default-shortcut seeding makes the store reload its list, and the store's
 * sign-in-required goes to the session supervisor. start() runs the shortcut client, then the
 * store, and does so only once.
 */
#include "shortcuts/ContentServices.h"

#include "account/AccountServices.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/SessionSupervisor.h"
#include "billing/AnalyticsClient.h"
#include "billing/BillingV2Client.h"
#include "billing/BillingV3Client.h"
#include "billing/CreditCheckService.h"
#include "billing/UsageEventsClient.h"
#include "core/CoreServices.h"
#include "core/Environment.h"
#include "history/ConversationCleanupService.h"
#include "history/ConversationTrackingService.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/ShortcutsClientV2.h"

namespace vantrel {

ContentServices::ContentServices(AccountServices &account)
    : m_account(account)
{
    CoreServices &core = account.core();
    Environment &env = core.environment();
    const HttpTransport &transport = core.transport();
    const QUrl &backend = env.endpoints.backendBaseUrl;
    // The billing, analytics and usage clients take the backend address as text, while the
    // shortcuts client takes the QUrl itself.
    const QString backendText = backend.toString();
    FirebaseAuthManager *auth = account.auth();
    AuthContext *state = account.authContext();

    m_billing = std::make_unique<BillingV3Client>(transport, backendText, auth, state, account.session());
    m_legacyBilling = std::make_unique<BillingV2Client>(transport, backendText, auth);
    m_analytics = std::make_unique<AnalyticsClient>(transport, backendText, env.applicationVersion, auth);
    m_usageEvents = std::make_unique<UsageEventsClient>(transport, backendText, auth);
    // The credit check and the two conversation services take raw pointers to m_billing and
    // m_history, so those must be made first.
    m_creditCheck = std::make_unique<CreditCheckService>(m_billing.get(), state, env.clockSource());
    m_history = std::make_unique<PromptHistoryManager>(account.apiClient(), auth);
    m_conversationTracking =
        std::make_unique<ConversationTrackingService>(m_history.get(), auth, state, env.clockSource());
    m_conversationCleanup = std::make_unique<ConversationCleanupService>(m_history.get(), auth, state);
    m_shortcutsClient = std::make_unique<ShortcutsClientV2>(transport, backend, env.intervals.shortcutTokenRetry, auth,
                                                            account.apiClient());
    m_actionCounters = std::make_unique<ActionCounters>(m_analytics.get(), env.settings(), env.clockSource());
    // The store is made after the shortcuts client and the counters it points to. m_shortcuts is
    // the last member declared, so it is destroyed before both of them.
    m_shortcuts = std::make_unique<CloudShortcutStoreV2>(
        CloudShortcutStoreV2::Collaborators{m_shortcutsClient.get(), state, m_actionCounters.get()}, env.settings(),
        CloudShortcutStoreV2::Timing{env.intervals.shortcutSync, env.intervals.signalWait}, env.clockSource());
    // The list a sign-in loads may be answered before the seeding beside it has written the
    // defaults: the store reads once more when the seeding has ended, however it ended.
    QObject::connect(m_shortcutsClient.get(), &ShortcutsClientV2::defaultShortcutsSeedingEnded, m_shortcuts.get(),
                     &CloudShortcutStoreV2::reloadAfterSeeding);
    // A shortcut request the backend refused for the session hands the session to the supervisor.
    QObject::connect(m_shortcuts.get(), &CloudShortcutStoreV2::signInRequired, account.session(),
                     &SessionSupervisor::reportSignInRequired);
}

ContentServices::~ContentServices() = default;

void ContentServices::start()
{
    // A second call does nothing, so the client and the store are each started at most once.
    if (m_started)
        return;
    m_started = true;
    // The client is started first, so it is already running when the store's start() loads the
    // list for the current authentication state.
    m_shortcutsClient->start();
    m_shortcuts->start();
}

} // namespace vantrel
