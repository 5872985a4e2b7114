/*
 * Fills the window's services from the application: the content's history manager, the platform
 * pasteboard, settings, clock, and the detail and copy intervals.
 */
#include "ui/history/PromptHistoryWindowServices.h"

#include "app/AppServices.h"
#include "core/Environment.h"
#include "shortcuts/ContentServices.h"

namespace vantrel {

PromptHistoryWindowServices PromptHistoryWindowServices::from(AppServices &app)
{
    Environment &environment = app.environment();
    PromptHistoryWindowServices services;
    services.history = app.content().history();
    services.pasteboard = environment.platform.pasteboard;
    services.settings = environment.settings();
    // Captures the environment by reference, so it must outlive every copy of these services.
    services.clock = [&environment] { return environment.now(); };
    services.detailReveal = environment.intervals.historyDetailReveal;
    services.copyConfirmation = environment.intervals.copyConfirmation;
    return services;
}

} // namespace vantrel
