#include "history/PromptHistoryManager.h"

#include "core/Console.h"
#include "core/Environment.h"

namespace vantrel {

PromptHistoryManager::PromptHistoryManager() = default;

PromptHistoryManager *PromptHistoryManager::shared()
{
    return Environment::current().instance<PromptHistoryManager>();
}

void PromptHistoryManager::clearAllData()
{
    Console::line(QStringLiteral("📚 PromptHistoryManager: Clearing all cached data"));
}

} // namespace vantrel
