#include "ui/account/SettingsServices.h"

#include "app/AppServices.h"
#include "billing/WalletAPI.h"
#include "core/Environment.h"

namespace vantrel {

SettingsServices SettingsServices::from(AppServices &app)
{
    const Environment &env = app.environment();
    SettingsServices s;
    s.authContext = app.authContext();
    s.session = app.auth();
    s.shortcuts = app.shortcuts();
    s.counters = app.actionCounters();
    s.analytics = app.analytics();
    s.history = app.history();
    s.userManagement = app.userManagement();
    s.accessibility = app.accessibility();
    s.fetchWallet = [api = app.apiClient()] { return WalletAPI::fetchWalletStatus(api); };
    s.dashboardPage = env.endpoints.dashboardPage;
    s.webAppDashboard = env.endpoints.webAppDashboard;
    s.version = env.applicationVersion;
    s.buildNumber = QStringLiteral(VANTREL_BUILD_NUMBER);
    return s;
}

} // namespace vantrel
