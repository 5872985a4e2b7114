/*
 * Fills a result window's services from the application's: the prompt execution, loading state and
 * conversations from its execution services, and the pasteboard, floating panels, settings and
 * download page from its environment.
 */
#include "ui/result/AIResultWindowServices.h"

#include "app/AppServices.h"
#include "core/Environment.h"
#include "execution/ExecutionServices.h"

namespace vantrel {

AIResultWindowServices AIResultWindowServices::from(AppServices &app)
{
    // One environment reference serves the four members taken from it.
    Environment &environment = app.environment();
    AIResultWindowServices services;
    services.execution = app.execution().promptExecution();
    services.loading = app.execution().loadingState();
    services.conversations = app.execution().conversations();
    services.pasteboard = environment.platform.pasteboard;
    services.floatingPanels = environment.platform.floatingPanels;
    services.settings = environment.settings();
    services.downloadPage = environment.endpoints.downloadPage;
    return services;
}

} // namespace vantrel
