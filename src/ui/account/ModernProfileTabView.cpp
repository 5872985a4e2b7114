/*
 * Drives the Profile tab from two authentication sources, the auth context and the session
 * manager, and fills four cards from the merged result. loadUserData merges the sources and starts
 * a wallet load whose answer a generation counter filters. render pushes the state into the cards
 * after each change. Sign-out and account deletion run as coroutines, each holding a QPointer to
 * the view and a copy of the services, so the store can still be cleared after the tab is
 * destroyed mid-await. Deletion runs in order: confirmation alert, deletion request, result alert,
 * then finishAccountDeletion, which signs out and clears the stores before asking the sheet to
 * close.
 */
#include "ui/account/ModernProfileTabView.h"

#include "ui/design/TabOrder.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/UserManagementClient.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/UserFacingText.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "ui/AlertPresenter.h"
#include "ui/account/ModernAccountCard.h"
#include "ui/account/ModernActionsCard.h"
#include "ui/account/ModernCreditsCard.h"
#include "ui/account/ModernDeleteAccountSection.h"

#include <QJsonDocument>
#include <QPointer>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// Account deletion was the settings sheet's work before it had tabs: it keeps its name.
const QString settingsSheetPrefix = QStringLiteral("ModernSettingsView: ");

// Logs booleans as "true" or "false" rather than 1 or 0.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
}

// The credits card gets a callback that starts a fresh loadWalletStatus, so its reloads pass the
// same generation check as the tab's own.
ModernProfileTabView::ModernProfileTabView(const SettingsServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_account(new ModernAccountCard(this))
    , m_credits(new ModernCreditsCard([this] { return loadWalletStatus(); }, services.webAppDashboard, this))
    , m_actions(new ModernActionsCard(this))
    , m_delete(new ModernDeleteAccountSection(services.dashboardPage, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(m_account);
    layout->addWidget(m_credits);
    layout->addWidget(m_actions);
    layout->addWidget(m_delete);
    layout->addStretch(1);
    connect(m_actions, &ModernActionsCard::signOutRequested, this, &ModernProfileTabView::signOut);
    // Without an auth context the tab loads only on first appearance; with one, every
    // authentication change reloads the user data and wallet.
    if (m_services.authContext)
        connect(m_services.authContext, &AuthContext::authenticationChanged, this, &ModernProfileTabView::loadUserData);
    // This first render, before any data, shows the signed-out state with m_isLoading still at its
    // initial true, and hides the three signed-in cards.
    render();
}

void ModernProfileTabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show loads; later hides and shows keep the loaded state.
    if (m_appeared)
        return;
    m_appeared = true;
    loadUserData();
}

void ModernProfileTabView::loadUserData()
{
    Console::line(QStringLiteral("🔍 [Settings] Loading user data"));
    const bool contextSays = m_services.authContext && m_services.authContext->isAuthenticated();
    const bool sessionSays = m_services.session && m_services.session->isAuthenticated();
    const std::optional<FirebaseUser> user = m_services.session ? m_services.session->currentUser() : std::nullopt;
    Console::line(QStringLiteral("🔍 [Settings] AuthContext.isAuthenticated: ") + boolText(contextSays));
    Console::line(QStringLiteral("🔍 [Settings] FirebaseAuthManager.isAuthenticated: ") + boolText(sessionSays));
    Console::line(QStringLiteral("🔍 [Settings] FirebaseAuthManager.currentUser: ")
                  + (user ? Log::priv(user->email) : QStringLiteral("nil")));

    // Either source that says signed in wins; the e-mail comes from the authentication state first.
    m_isAuthenticated = contextSays || sessionSays;
    m_userEmail = m_services.authContext ? m_services.authContext->currentUserEmail() : std::nullopt;
    if (!m_userEmail && user)
        m_userEmail = user->email;
    Console::line(QStringLiteral("🔍 [Settings] Final isAuthenticated: ") + boolText(m_isAuthenticated));
    Console::line(QStringLiteral("🔍 [Settings] Final userEmail: ") + (m_userEmail ? Log::priv(*m_userEmail) : QStringLiteral("nil")));

    if (m_isAuthenticated) {
        Console::line(QStringLiteral("✅ [Settings] User is authenticated, loading wallet status..."));
        m_isLoading = true;
        // The render below shows the loading state until loadWalletStatus clears m_isLoading.
        launch(loadWalletStatus(), this);
    } else {
        Console::line(QStringLiteral("❌ [Settings] User is NOT authenticated"));
        m_isLoading = false;
    }
    render();
}

QCoro::Task<void> ModernProfileTabView::loadWalletStatus()
{
    QPointer<ModernProfileTabView> self(this);
    // Each call takes the next generation number. For example, loads 1 and 2 overlap and load 1
    // answers last: its generation 1 no longer equals m_walletGeneration 2, so its answer is
    // dropped and load 2's stands.
    const quint64 generation = ++m_walletGeneration;
    Console::line(QStringLiteral("🔍 [Settings] Starting loadWalletStatus"));
    std::optional<billingv3::WalletStatusV3> wallet;
    QString failure;
    try {
        // A missing fetcher is turned into an exception so it takes the same failure path and log
        // line as a failed fetch.
        if (!m_services.fetchWallet)
            throw std::runtime_error("no wallet source");
        wallet = co_await m_services.fetchWallet();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // A newer load has started since: its answer is the one to show.
    if (!self || generation != self->m_walletGeneration)
        co_return;
    // On failure the previous wallet stays in m_walletStatus; in both cases loading ends and the
    // cards are rendered again.
    if (wallet) {
        Console::line(QStringLiteral("✅ [Settings] Successfully loaded wallet status: ") + wallet->describe());
        self->m_walletStatus = wallet;
    } else {
        Console::line(QStringLiteral("❌ [Settings] Failed to load wallet status: ") + failure);
    }
    self->m_isLoading = false;
    self->render();
}

void ModernProfileTabView::signOut()
{
    QPointer<ModernProfileTabView> self(this);
    // The view pointer and services are coroutine parameters, not lambda captures, so they live in
    // the coroutine frame after the lambda temporary and signOut are gone.
    auto run = [](QPointer<ModernProfileTabView> view, SettingsServices services) -> QCoro::Task<void> {
        if (services.session)
            co_await services.session->signOut();
        // If the view was destroyed during sign-out, the coroutine stops here and the shortcut
        // store is left as it was.
        if (!view)
            co_return;
        if (services.shortcuts)
            services.shortcuts->setShortcuts({});
        // The view is checked again after the store is cleared, before any of its members are
        // touched.
        if (!view)
            co_return;
        view->m_userEmail.reset();
        view->m_isAuthenticated = false;
        view->m_walletStatus.reset();
        view->render();
        // signedOut is emitted only when the view survived the whole sequence.
        Q_EMIT view->signedOut();
    };
    launch(run(self, m_services), this);
}

void ModernProfileTabView::confirmAccountDeletion()
{
    // Only Discard starts the deletion; Cancel or any other answer does nothing.
    AlertPresenter::present(this, QStringLiteral("Delete Account"),
                            QStringLiteral("Are you sure you want to delete your account? This action cannot be undone and "
                                           "will permanently remove all your shortcuts and data."),
                            QMessageBox::Warning, QMessageBox::Cancel | QMessageBox::Discard,
                            [this](QMessageBox::StandardButton answer) {
                                if (answer == QMessageBox::Discard)
                                    launch(deleteAccount(), this);
                            });
}

QCoro::Task<void> ModernProfileTabView::deleteAccount()
{
    QPointer<ModernProfileTabView> self(this);
    // The services are copied into the frame so the cleanup below can still reach the store when
    // the view is gone.
    const SettingsServices services = m_services;
    m_isDeletingAccount = true;
    Console::line(settingsSheetPrefix + QStringLiteral("Setting deletion flag to prevent API calls..."));
    // The store's deletion flag is raised before the request and lowered on each way out: view
    // gone, failure, or at the end of finishAccountDeletion.
    if (services.shortcuts)
        services.shortcuts->setDeletingAccount(true);
    Console::line(settingsSheetPrefix + QStringLiteral("Starting account deletion..."));
    QString failure;
    bool deleted = false;
    try {
        if (!services.userManagement)
            throw std::runtime_error("no account service");
        const auto response = co_await services.userManagement->pseudonymizeUserAccount();
        Console::line(settingsSheetPrefix + QStringLiteral("Account deletion successful, response: ")
                      + Log::priv(QString::fromUtf8(QJsonDocument(response.toJson()).toJson(QJsonDocument::Compact))));
        deleted = true;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // If the tab was destroyed during the request, only the flag is lowered: no alert and no
    // signal.
    if (!self) {
        if (services.shortcuts)
            services.shortcuts->setDeletingAccount(false);
        co_return;
    }
    // On failure the error text becomes a sentence inside the alert, and
    // accountDeletionFinished(false) follows the alert.
    if (!deleted) {
        m_isDeletingAccount = false;
        AlertPresenter::present(this, QStringLiteral("Account Deletion Failed"),
                                QStringLiteral("Failed to delete your account: ") + UserFacingText::sentence(failure)
                                    + QStringLiteral(" Please try again or contact support."),
                                QMessageBox::Warning);
        if (services.shortcuts)
            services.shortcuts->setDeletingAccount(false);
        Q_EMIT accountDeletionFinished(false);
        co_return;
    }
    // On success the flag stays raised and m_isDeletingAccount stays true until this alert is
    // dismissed, whatever the answer. finishAccountDeletion then completes the work.
    AlertPresenter::present(this, QStringLiteral("Account Deleted Successfully"),
                            QStringLiteral("Your account has been successfully deleted. You will now be signed out."),
                            QMessageBox::Information, QMessageBox::Ok,
                            [this](QMessageBox::StandardButton) { launch(finishAccountDeletion(), this); });
}

QCoro::Task<void> ModernProfileTabView::finishAccountDeletion()
{
    QPointer<ModernProfileTabView> self(this);
    const SettingsServices services = m_services;
    Console::line(settingsSheetPrefix + QStringLiteral("Clearing all state after successful deletion..."));
    // The session manager's own sign-out: it forgets the stored session, stops its timers and
    // has the history cleared, as any sign-out does.
    if (services.session)
        co_await services.session->signOut();
    // Shortcuts and history are cleared through the copied services even if the view is gone.
    if (services.shortcuts)
        services.shortcuts->setShortcuts({});
    if (services.history)
        services.history->clearAllData();
    if (self) {
        m_userEmail.reset();
        m_isAuthenticated = false;
        m_walletStatus.reset();
        m_isDeletingAccount = false;
        render();
        Console::line(settingsSheetPrefix + QStringLiteral("Account deletion completed successfully"));
    }
    // The deletion flag is lowered last, after the store and history are emptied, whether or not
    // the view survived.
    if (services.shortcuts)
        services.shortcuts->setDeletingAccount(false);
    if (self) {
        // The sheet connects closeRequested to its close; accountDeletionFinished(true) comes
        // after it.
        Q_EMIT closeRequested();
        Q_EMIT accountDeletionFinished(true);
    }
}

void ModernProfileTabView::render()
{
    // All card state passes through here; each change to the email, signed-in state, wallet or
    // loading flag ends with a call to render.
    m_account->setState(m_userEmail, m_isAuthenticated, m_walletStatus, m_isLoading);
    // The credits, actions and deletion cards appear only when signed in; the account card shows
    // either state.
    m_credits->setVisible(m_isAuthenticated);
    m_actions->setVisible(m_isAuthenticated);
    m_delete->setVisible(m_isAuthenticated);
    m_credits->setState(m_walletStatus, m_isLoading);
    // The cards rebuild their buttons as the data arrives: Tab follows the cards as drawn.
    TabOrder::followLayout(this);
}

} // namespace vantrel
