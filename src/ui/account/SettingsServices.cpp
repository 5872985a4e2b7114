/*
 * Gathers the pointers, URLs and version strings the settings sheet needs from the application's
 * services into one plain struct, which is returned by value to whoever opens the sheet.
 */
#include "ui/account/SettingsServices.h"

#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "app/DesktopServices.h"
#include "billing/WalletAPI.h"
#include "core/Environment.h"
#include "shortcuts/ContentServices.h"

namespace vantrel {

SettingsServices SettingsServices::from(AppServices &app)
{
    const Environment &env = app.environment();
    SettingsServices s;
    s.authContext = app.account().authContext();
    s.session = app.account().auth();
    s.shortcuts = app.content().shortcuts();
    s.counters = app.content().actionCounters();
    s.analytics = app.content().analytics();
    s.history = app.content().history();
    s.userManagement = app.account().userManagement();
    s.accessibility = app.desktop().accessibility();
    // The lambda captures the API client returned here by value. Each later call to fetchWallet
    // starts a new wallet fetch with that client.
    s.fetchWallet = [api = app.account().apiClient()] { return WalletAPI::fetchWalletStatus(api); };
    s.dashboardPage = env.endpoints.dashboardPage;
    s.webAppDashboard = env.endpoints.webAppDashboard;
    s.version = env.applicationVersion;
    // The build number comes from a compile-time macro, so it is fixed at build time.
    s.buildNumber = QStringLiteral(VANTREL_BUILD_NUMBER);
    return s;
}

} // namespace vantrel
