#include "ui/main/MainWindowServices.h"

#include "app/AppServices.h"
#include "core/Environment.h"
#include "execution/ModelManager.h"
#include "shortcuts/Shortcut.h"
#include "ui/account/GracePeriodBanner.h"
#include "ui/account/ModernSettingsView.h"
#include "ui/account/OfflineBanner.h"
#include "ui/account/SettingsServices.h"
#include "ui/account/SignInNotKeptBanner.h"
#include "ui/account/UsageEventsView.h"

namespace vantrel {

MainWindowServices MainWindowServices::from(AppServices &app)
{
    Environment &environment = app.environment();
    MainWindowServices services;
    services.store = app.shortcuts();
    services.counters = app.actionCounters();
    services.accessibility = app.accessibility();
    services.analytics = app.analytics();
    services.auth = app.authContext();
    services.session = app.session();
    services.execution = app.promptExecution();
    services.hotkeys = app.hotkeys();
    services.pasteboard = environment.platform.pasteboard;
    services.systemEvents = environment.platform.systemEvents;
    services.history = PromptHistoryWindowServices::from(app);
    services.clock = [&environment] { return environment.now(); };
    services.makeModelManager = [billing = app.billing()](QObject *parent) { return new ModelManager(billing, parent); };
    services.makeSettingsSheet = [&app](QWidget *parent) { return new ModernSettingsView(SettingsServices::from(app), parent); };
    services.makeUsageLogSheet = [&app](const Shortcut &shortcut, QWidget *parent) {
        return new UsageEventsView(app.usageEvents(), shortcut, parent);
    };
    services.makeGracePeriodBanner = [&app](QWidget *parent) { return new GracePeriodBanner(app.versionManager(), parent); };
    services.makeOfflineBanner = [&app, &environment](QWidget *parent) {
        return new OfflineBanner(app.versionManager(), environment.endpoints.downloadPage, parent);
    };
    services.makeSignInNotKeptBanner = [&app](QWidget *parent) { return new SignInNotKeptBanner(app.keychain(), parent); };
    return services;
}

} // namespace vantrel
