/*
 * Builds one test service and whatever it depends on, each wired the way the composition root
 * wires it. composeService hands a type to a short-lived Composer. The Composer looks the type up
 * in a static recipe table. Each recipe asks get<T>() for its collaborators, which reuses what the
 * Environment already holds, makes default-constructible types directly, or recurses into another
 * recipe. So only the chain the wanted service needs is built. Every object lives in the
 * Environment, and the Composer itself keeps no state beyond its reference to it.
 */
#include "TestComposition.h"

#include "account/APIClient.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/SessionSupervisor.h"
#include "app/AppServices.h"
#include "app/SelectionService.h"
#include "billing/AnalyticsClient.h"
#include "billing/BillingV2Client.h"
#include "billing/BillingV3Client.h"
#include "billing/CreditCheckService.h"
#include "billing/UsageEventsClient.h"
#include "core/Environment.h"
#include "core/NetworkMonitor.h"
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

#include <functional>
#include <unordered_map>

namespace vantrel::testing {

namespace {

// Holds only the Environment, so a new Composer per call sees exactly what earlier calls made.
class Composer
{
public:
    explicit Composer(Environment &env) : m_env(env) {}

    // Returns the one instance of T in the environment, making it on first request. A second
    // get<T>() finds it through existing<T>() and never builds a duplicate.
    template<typename T>
    T *get()
    {
        if (T *made = m_env.existing<T>())
            return made;
        // Default-constructible types need no wiring, so they skip the recipe table and are made
        // in place.
        if constexpr (std::is_default_constructible_v<T>) {
            return m_env.make<T>();
        } else {
            // The recipe registers its product through make<T>(), so existing<T>() is read again
            // afterwards rather than taking a return value from build.
            build(std::type_index(typeid(T)));
            return m_env.existing<T>();
        }
    }

    // Runs the recipe for one type. Types absent from the table fall through to composeAccount,
    // which makes the session's services as a group.
    void build(std::type_index wanted)
    {
        const auto recipe = recipes().find(wanted);
        if (recipe == recipes().end()) {
            // The session's services and the billing client come together.
            AppServices::composeAccount(m_env);
            return;
        }
        recipe->second(*this);
    }

private:
    using Recipe = std::function<void(Composer &)>;

    QString base() const { return m_env.endpoints.backendBaseUrl.toString(); }
    // The returned function reads the environment's clock on every call, so a test that moves the
    // environment's time moves every service built with it. It holds a reference and relies on the
    // Environment outliving those services.
    std::function<QDateTime()> clock() const
    {
        return [&env = m_env] { return env.now(); };
    }

    template<typename T>
    static void add(std::unordered_map<std::type_index, Recipe> &table, std::function<void(Composer &)> recipe)
    {
        table.emplace(std::type_index(typeid(T)), std::move(recipe));
    }

    // The table is built once, on the first call, by the immediately invoked lambda, and is shared
    // by every Composer afterwards. Its recipes take the Composer as a parameter, so none of them
    // captures a particular environment.
    static const std::unordered_map<std::type_index, Recipe> &recipes()
    {
        static const std::unordered_map<std::type_index, Recipe> table = [] {
            std::unordered_map<std::type_index, Recipe> t;
            add<BillingV2Client>(t, [](Composer &c) { c.m_env.make<BillingV2Client>(c.base(), c.get<FirebaseAuthManager>()); });
            add<AnalyticsClient>(t, [](Composer &c) { c.m_env.make<AnalyticsClient>(c.base(), c.get<FirebaseAuthManager>()); });
            add<UsageEventsClient>(t, [](Composer &c) { c.m_env.make<UsageEventsClient>(c.base(), c.get<FirebaseAuthManager>()); });
            add<CreditCheckService>(t, [](Composer &c) {
                c.m_env.make<CreditCheckService>(c.get<BillingV3Client>(), c.get<AuthContext>());
            });
            add<PromptHistoryManager>(t, [](Composer &c) {
                c.m_env.make<PromptHistoryManager>(c.get<APIClient>(), c.get<FirebaseAuthManager>());
            });
            add<ConversationTrackingService>(t, [](Composer &c) {
                c.m_env.make<ConversationTrackingService>(c.get<PromptHistoryManager>(), c.get<FirebaseAuthManager>(),
                                                          c.get<AuthContext>());
            });
            add<ConversationCleanupService>(t, [](Composer &c) {
                c.m_env.make<ConversationCleanupService>(c.get<PromptHistoryManager>(), c.get<FirebaseAuthManager>(),
                                                         c.get<AuthContext>());
            });
            add<ShortcutsClientV2>(t, [](Composer &c) {
                c.m_env.make<ShortcutsClientV2>(c.m_env.endpoints.backendBaseUrl, c.get<FirebaseAuthManager>(), c.get<APIClient>());
            });
            add<ActionCounters>(t, [](Composer &c) {
                c.m_env.make<ActionCounters>(c.get<AnalyticsClient>(), c.m_env.settings(), c.clock());
            });
            // The store gets its sync period and signal wait from the environment's intervals. Its
            // sign-in-required signal is routed to the session supervisor, so building the store
            // also builds the supervisor.
            add<CloudShortcutStoreV2>(t, [](Composer &c) {
                auto *store = c.m_env.make<CloudShortcutStoreV2>(
                    CloudShortcutStoreV2::Collaborators{c.get<ShortcutsClientV2>(), c.get<AuthContext>(), c.get<ActionCounters>()},
                    c.m_env.settings(), CloudShortcutStoreV2::Timing{c.m_env.intervals.shortcutSync, c.m_env.intervals.signalWait},
                    c.clock());
                QObject::connect(store, &CloudShortcutStoreV2::signInRequired, c.get<SessionSupervisor>(),
                                 &SessionSupervisor::reportSignInRequired);
            });
            add<AIClient>(t, [](Composer &c) {
                c.m_env.make<AIClient>(c.m_env.endpoints.backendBaseUrl, c.get<FirebaseAuthManager>(), c.get<NetworkMonitor>());
            });
            add<APIKeyService>(t, [](Composer &c) { c.m_env.make<APIKeyService>(c.get<BillingV3Client>(), c.get<FirebaseAuthManager>()); });
            add<GeminiAPIService>(t, [](Composer &c) {
                c.m_env.make<GeminiAPIService>(c.m_env.endpoints.generativeVendorBase, c.m_env.intervals.requestTimeout,
                                               c.get<APIKeyService>(), c.get<CreditCheckService>());
            });
            add<ConversationContextManager>(t, [](Composer &c) {
                c.m_env.make<ConversationContextManager>(c.clock(), c.m_env.intervals.conversationCleanup);
            });
            add<LoadingStateManager>(t, [](Composer &c) {
                c.m_env.make<LoadingStateManager>(
                    c.clock(), LoadingStateManager::Timing{c.m_env.intervals.loadingShowDelay, c.m_env.intervals.loadingMinimumDisplay});
            });
            add<PromptExecutionTracker>(t, [](Composer &c) {
                c.m_env.make<PromptExecutionTracker>(c.get<PromptHistoryManager>(), c.get<FirebaseAuthManager>(), c.clock());
            });
            // The six collaborators are gathered into one struct before construction, and each
            // get() call may recurse into its own recipe first.
            add<PromptExecutionService>(t, [](Composer &c) {
                PromptExecutionService::Collaborators run{c.get<AIClient>(),     c.get<BillingV3Client>(),
                                                          c.get<FirebaseAuthManager>(), c.get<AuthContext>(),
                                                          c.get<PromptExecutionTracker>(), c.get<LoadingStateManager>()};
                c.m_env.make<PromptExecutionService>(run, c.clock());
            });
            // The desktop layers come straight from the environment's platform slots, whether
            // fakes or real ones, and are not built through get().
            add<SelectionService>(t, [](Composer &c) {
                const Intervals &i = c.m_env.intervals;
                const PlatformLayers &p = c.m_env.platform;
                c.m_env.make<SelectionService>(
                    SelectionService::Layers{p.pasteboard, p.primarySelection, p.keyPoster, p.windowFocus},
                    SelectionService::Timing{i.selectionSnapshotDeadline, i.selectionCopyDeadline, i.selectionLateCopyWatch,
                                             i.signalWait});
            });
            return t;
        }();
        return table;
    }

    Environment &m_env;
};

} // namespace

// A temporary Composer is enough: everything it makes is owned by env and outlives the call.
void composeService(Environment &env, std::type_index wanted)
{
    Composer(env).build(wanted);
}

} // namespace vantrel::testing
