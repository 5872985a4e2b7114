#pragma once

#include "billing/BillingV3Records.h"
#include "ui/account/SettingsServices.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

namespace vantrel {

class ModernAccountCard;
class ModernActionsCard;
class ModernCreditsCard;
class ModernDeleteAccountSection;

// The settings' "Profile" tab: who is signed in, the wallet with its pools and plans, "Sign Out"
// and where to delete the account. It works out the signed-in state from the authentication
// state and the session manager, loads the wallet when it appears and again on every
// authentication change, and signs out through the session manager.
class ModernProfileTabView : public QWidget
{
    Q_OBJECT
public:
    explicit ModernProfileTabView(const SettingsServices &services, QWidget *parent = nullptr);

    bool isAuthenticated() const { return m_isAuthenticated; }
    std::optional<QString> userEmail() const { return m_userEmail; }
    std::optional<billingv3::WalletStatusV3> walletStatus() const { return m_walletStatus; }
    bool isLoading() const { return m_isLoading; }
    bool isDeletingAccount() const { return m_isDeletingAccount; }

    ModernAccountCard *accountCard() const { return m_account; }
    ModernCreditsCard *creditsCard() const { return m_credits; }
    ModernActionsCard *actionsCard() const { return m_actions; }
    ModernDeleteAccountSection *deleteSection() const { return m_delete; }

    void loadUserData();
    // Loads the wallet; when loads overlap, the newest one's answer is the one kept.
    QCoro::Task<void> loadWalletStatus();
    void signOut();
    // Asks "Delete Account?" and deletes on "Delete". No control of the tab offers it: the
    // account is deleted in the web dashboard.
    void confirmAccountDeletion();
    QCoro::Task<void> deleteAccount();

Q_SIGNALS:
    // The account was deleted: the sheet closes.
    void closeRequested();
    // Ended: sign-out and the two account-deletion outcomes (tests wait for them).
    void signedOut();
    void accountDeletionFinished(bool deleted);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QCoro::Task<void> finishAccountDeletion();

    SettingsServices m_services;
    std::optional<QString> m_userEmail;
    bool m_isAuthenticated = false;
    std::optional<billingv3::WalletStatusV3> m_walletStatus;
    bool m_isLoading = true;
    bool m_isDeletingAccount = false;
    bool m_appeared = false;
    quint64 m_walletGeneration = 0;

    ModernAccountCard *m_account;
    ModernCreditsCard *m_credits;
    ModernActionsCard *m_actions;
    ModernDeleteAccountSection *m_delete;
};

} // namespace vantrel
