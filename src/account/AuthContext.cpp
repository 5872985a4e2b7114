#include "account/AuthContext.h"

#include "account/FirebaseAuthManager.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/Error.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/NetworkMonitor.h"
#include "core/NotificationCenter.h"

#include <QPointer>

namespace vantrel {

AuthContext::AuthContext() = default;

AuthContext *AuthContext::shared()
{
    return Environment::current().instance<AuthContext>();
}

bool AuthContext::isAuthenticated() const { return m_isAuthenticated; }
std::optional<QString> AuthContext::currentUserEmail() const { return m_currentUserEmail; }
QString AuthContext::tokenStatus() const { return m_tokenStatus; }
AuthContext::AuthProvider AuthContext::authProvider() const { return m_authProvider; }

void AuthContext::setAuthenticated(const QString &email, AuthProvider provider)
{
    m_currentUserEmail = email;
    Q_EMIT currentUserEmailChanged();
    Q_EMIT stateChanged();
    m_isAuthenticated = true;
    Q_EMIT isAuthenticatedChanged(true);
    Q_EMIT stateChanged();
    m_tokenStatus = QStringLiteral("Valid");
    Q_EMIT tokenStatusChanged(m_tokenStatus);
    Q_EMIT stateChanged();
    m_authProvider = provider;
    Q_EMIT authProviderChanged();
    Q_EMIT stateChanged();
    NotificationCenter::shared()->post(Notifications::AuthenticationChanged);
}

void AuthContext::setSignedOut()
{
    m_currentUserEmail.reset();
    Q_EMIT currentUserEmailChanged();
    Q_EMIT stateChanged();
    m_isAuthenticated = false;
    Q_EMIT isAuthenticatedChanged(false);
    Q_EMIT stateChanged();
    m_tokenStatus = QStringLiteral("Needs sign-in");
    Q_EMIT tokenStatusChanged(m_tokenStatus);
    Q_EMIT stateChanged();
    m_authProvider = AuthProvider::None;
    Q_EMIT authProviderChanged();
    Q_EMIT stateChanged();
    NotificationCenter::shared()->post(Notifications::AuthenticationChanged);
}

QCoro::Task<void> AuthContext::checkAuthenticationStatus()
{
    QPointer<AuthContext> self(this);
    Console::line(QStringLiteral("[AuthContext] Checking authentication status..."));
    const bool online = co_await NetworkMonitor::shared()->checkInternetConnectivity();
    if (!self)
        co_return;
    auto *manager = FirebaseAuthManager::shared();
    const auto user = manager->currentUser();

    auto adoptAfterRestoration = [this, manager] {
        Console::line(QStringLiteral("[AuthContext] Session restoration successful"));
        if (const auto restored = manager->currentUser())
            setAuthenticated(restored->email, AuthProvider::Firebase);
    };

    if (!user) {
        Console::line(QStringLiteral("[AuthContext] No authentication found - attempting session restoration..."));
        const bool restored = co_await manager->restoreSession();
        if (!self)
            co_return;
        if (!restored) {
            Console::line(QStringLiteral("[AuthContext] No authentication found - setting signed out"));
            setSignedOut();
            co_return;
        }
        adoptAfterRestoration();
        co_return;
    }

    const QString email = user->email;
    Console::line(QStringLiteral("[AuthContext] Found Firebase user with email: ") + Log::priv(email));
    if (!online) {
        Console::line(QStringLiteral("[AuthContext] No internet connectivity, preserving session for offline use"));
        setAuthenticated(email, AuthProvider::Firebase);
        co_return;
    }

    bool tokenObtained = false;
    QString failure;
    try {
        co_await manager->getIdTokenForNonCriticalOperation();
        tokenObtained = true;
    } catch (const Error &e) {
        failure = e.errorDescription();
    }
    if (!self)
        co_return;
    if (tokenObtained) {
        Console::line(QStringLiteral("[AuthContext] Token validation successful"));
        setAuthenticated(email, AuthProvider::Firebase);
        co_return;
    }
    Console::line(QStringLiteral("[AuthContext] Token validation failed: ") + failure);
    Console::line(QStringLiteral("[AuthContext] Attempting session restoration..."));
    const bool restored = co_await manager->restoreSession();
    if (!self)
        co_return;
    if (restored) {
        adoptAfterRestoration();
        co_return;
    }
    Console::line(QStringLiteral("[AuthContext] Session restoration failed - signing out"));
    setSignedOut();
    NotificationCenter::shared()->post(Notifications::SignInRequired);
}

void AuthContext::refreshAuthenticationStatus()
{
    launch(checkAuthenticationStatus(), this);
}

void AuthContext::forceReAuthentication()
{
    Console::line(QStringLiteral("[AuthContext] Forcing re-authentication"));
    launch(FirebaseAuthManager::shared()->signOut(), this, [this] { setSignedOut(); });
}

} // namespace vantrel
