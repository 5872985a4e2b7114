/*
 * Fills a MainWindowServices from the application's service groups: raw pointers for the services,
 * and lambdas for the clock and for each sheet and banner factory. The lambdas hold app and the
 * environment by reference, so they may only be called while app lives; each call builds a new
 * widget under the given parent. The capture and close timings keep the struct's defaults; only
 * untoldPatience comes from the environment.
 */
#include "ui/main/MainWindowServices.h"

#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "app/DesktopServices.h"
#include "core/CoreServices.h"
#include "core/Environment.h"
#include "execution/ExecutionServices.h"
#include "execution/ModelManager.h"
#include "shortcuts/ContentServices.h"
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
    services.store = app.content().shortcuts();
    services.counters = app.content().actionCounters();
    services.accessibility = app.desktop().accessibility();
    services.analytics = app.content().analytics();
    services.auth = app.account().authContext();
    services.session = app.account().session();
    services.execution = app.execution().promptExecution();
    services.hotkeys = app.desktop().hotkeys();
    services.pasteboard = environment.platform.pasteboard;
    services.systemEvents = environment.platform.systemEvents;
    services.history = PromptHistoryWindowServices::from(app);
    // Replaces the struct's default UTC clock: each call asks the environment for the time.
    services.clock = [&environment] { return environment.now(); };
    services.untoldPatience = environment.intervals.untoldPatience;
    // The billing service is looked up once, here, and held by the lambda; each call makes a new
    // ModelManager on it.
    services.makeModelManager = [billing = app.content().billing()](QObject *parent) { return new ModelManager(billing, parent); };
    // SettingsServices are assembled anew each time the sheet is opened.
    services.makeSettingsSheet = [&app](QWidget *parent) { return new ModernSettingsView(SettingsServices::from(app), parent); };
    services.makeUsageLogSheet = [&app](const Shortcut &shortcut, QWidget *parent) {
        return new UsageEventsView(app.content().usageEvents(), shortcut, parent);
    };
    services.makeGracePeriodBanner = [&app](QWidget *parent) { return new GracePeriodBanner(app.core().versionManager(), parent); };
    services.makeOfflineBanner = [&app, &environment](QWidget *parent) {
        return new OfflineBanner(app.core().versionManager(), environment.endpoints.downloadPage, parent);
    };
    services.makeSignInNotKeptBanner = [&app](QWidget *parent) { return new SignInNotKeptBanner(app.account().keychain(), parent); };
    return services;
}

} // namespace vantrel
