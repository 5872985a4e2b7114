/*
 * Wires the execution layer from the content layer. The constructor pulls the account, core and
 * environment pieces out of it and builds each service in dependency order, handing later services
 * raw pointers to the ones it already owns. start only launches the conversation clean-up timer;
 * nothing else runs until callers reach the services through the accessors.
 */
#include "execution/ExecutionServices.h"

#include "account/AccountServices.h"
#include "core/CoreServices.h"
#include "core/Environment.h"
#include "execution/AIClient.h"
#include "execution/APIKeyService.h"
#include "execution/ConversationContextManager.h"
#include "execution/GeminiAPIService.h"
#include "execution/LoadingStateManager.h"
#include "execution/PromptExecutionService.h"
#include "execution/PromptExecutionTracker.h"
#include "shortcuts/ContentServices.h"

namespace vantrel {

ExecutionServices::ExecutionServices(ContentServices &content)
    : m_content(content)
{
    AccountServices &account = content.account();
    CoreServices &core = account.core();
    Environment &env = core.environment();
    const Intervals &intervals = env.intervals;
    // One clock source is shared by the conversation, loading-state, tracker and execution
    // services, so their times agree.
    const auto clock = env.clockSource();

    m_aiClient = std::make_unique<AIClient>(core.transport(), env.endpoints.backendBaseUrl, env.applicationVersion, account.auth(),
                                            core.networkMonitor());
    // The key service is made before the direct-generation service, which keeps a pointer to it.
    m_apiKeys = std::make_unique<APIKeyService>(content.billing(), account.auth());
    m_directGeneration = std::make_unique<GeminiAPIService>(core.transport(), env.endpoints.generativeVendorBase, m_apiKeys.get(),
                                                            content.creditCheck());
    m_conversations = std::make_unique<ConversationContextManager>(clock, intervals.conversationCleanup);
    m_loadingState = std::make_unique<LoadingStateManager>(
        clock, LoadingStateManager::Timing{intervals.loadingShowDelay, intervals.loadingMinimumDisplay});
    m_executionTracker = std::make_unique<PromptExecutionTracker>(content.history(), account.auth(), clock);
    // Built last because it takes pointers to the client, tracker and loading-state manager made
    // above.
    m_execution = std::make_unique<PromptExecutionService>(
        PromptExecutionService::Collaborators{m_aiClient.get(), content.billing(), account.auth(), account.authContext(),
                                              m_executionTracker.get(), m_loadingState.get()},
        clock);
}

// Defined here, where the owned types are complete, so unique_ptr can delete them. Members are
// destroyed in reverse declaration order, so the execution service goes before the client, tracker
// and loading state it points to.
ExecutionServices::~ExecutionServices() = default;

void ExecutionServices::start()
{
    m_conversations->start();
}

} // namespace vantrel
