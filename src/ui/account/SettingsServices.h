#pragma once

#include "billing/BillingV3Records.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>

namespace vantrel {

class AccessibilityService;
class ActionCounters;
class AnalyticsClient;
class AppServices;
class AuthContext;
class CloudShortcutStoreV2;
class FirebaseAuthManager;
class PromptHistoryManager;
class UserManagementClient;

// What the settings sheet and its tabs work with, handed in by whoever opens the sheet.
struct SettingsServices {
    AuthContext *authContext = nullptr;
    FirebaseAuthManager *session = nullptr;
    CloudShortcutStoreV2 *shortcuts = nullptr;
    // Shown only when the analytics cannot be reached.
    ActionCounters *counters = nullptr;
    AnalyticsClient *analytics = nullptr;
    PromptHistoryManager *history = nullptr;
    UserManagementClient *userManagement = nullptr;
    AccessibilityService *accessibility = nullptr;
    // Reads the wallet (the backend's "/v3/wallet").
    std::function<QCoro::Task<billingv3::WalletStatusV3>()> fetchWallet;
    // The web site's dashboard (account settings) and the web application's (credits and plans).
    QUrl dashboardPage;
    QUrl webAppDashboard;
    QString version;
    QString buildNumber;

    // The application's services, as the composition root made them.
    static SettingsServices from(AppServices &app);
};

} // namespace vantrel
