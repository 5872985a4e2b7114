#pragma once

#include <memory>

namespace vantrel {

class AIClient;
class APIKeyService;
class ContentServices;
class ConversationContextManager;
class GeminiAPIService;
class LoadingStateManager;
class PromptExecutionService;
class PromptExecutionTracker;

// The execution layer of the composition: generation, conversations and the run pipeline, made
// over the content layer. It owns what it makes; its constructor starts nothing.
class ExecutionServices
{
public:
    explicit ExecutionServices(ContentServices &content);
    ~ExecutionServices();
    ExecutionServices(const ExecutionServices &) = delete;
    ExecutionServices &operator=(const ExecutionServices &) = delete;

    // The periodic clean-up of old conversations.
    void start();

    ContentServices &content() const { return m_content; }
    AIClient *aiClient() const { return m_aiClient.get(); }
    APIKeyService *apiKeys() const { return m_apiKeys.get(); }
    GeminiAPIService *directGeneration() const { return m_directGeneration.get(); }
    ConversationContextManager *conversations() const { return m_conversations.get(); }
    LoadingStateManager *loadingState() const { return m_loadingState.get(); }
    PromptExecutionTracker *executionTracker() const { return m_executionTracker.get(); }
    PromptExecutionService *promptExecution() const { return m_execution.get(); }

private:
    ContentServices &m_content;
    std::unique_ptr<AIClient> m_aiClient;
    std::unique_ptr<APIKeyService> m_apiKeys;
    std::unique_ptr<GeminiAPIService> m_directGeneration;
    std::unique_ptr<ConversationContextManager> m_conversations;
    std::unique_ptr<LoadingStateManager> m_loadingState;
    std::unique_ptr<PromptExecutionTracker> m_executionTracker;
    std::unique_ptr<PromptExecutionService> m_execution;
};

} // namespace vantrel
