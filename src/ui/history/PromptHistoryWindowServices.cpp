#include "ui/history/PromptHistoryWindowServices.h"

#include "core/Environment.h"
#include "core/NotificationCenter.h"
#include "history/PromptHistoryManager.h"

namespace vantrel {

PromptHistoryWindowServices PromptHistoryWindowServices::from(Environment &environment)
{
    PromptHistoryWindowServices services;
    services.history = environment.instance<PromptHistoryManager>();
    services.pasteboard = environment.platform.pasteboard;
    services.notifications = environment.instance<NotificationCenter>();
    services.settings = environment.settings();
    services.clock = [&environment] { return environment.now(); };
    services.detailReveal = environment.intervals.historyDetailReveal;
    services.copyConfirmation = environment.intervals.copyConfirmation;
    return services;
}

} // namespace vantrel
