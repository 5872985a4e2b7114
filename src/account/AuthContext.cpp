/*
 * Mirrors the session manager's state for readers. sessionAdopted sets an authenticated Firebase
 * user with the given email, and sessionCleared resets to signed out. Each setter updates its four
 * fields one at a time and emits that field's signal and stateChanged after each, then
 * authenticationChanged once at the end.
 */
#include "account/AuthContext.h"

#include "account/FirebaseAuthManager.h"
#include "core/Console.h"
#include "core/Launch.h"


namespace vantrel {

const QString AuthContext::consolePrefix = QStringLiteral("[AuthContext] ");

AuthContext::AuthContext(FirebaseAuthManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    connect(manager, &FirebaseAuthManager::sessionAdopted, this,
            [this](const QString &email) { setAuthenticated(email, AuthProvider::Firebase); });
    connect(manager, &FirebaseAuthManager::sessionCleared, this, &AuthContext::setSignedOut);
}

bool AuthContext::isAuthenticated() const { return m_isAuthenticated; }
std::optional<QString> AuthContext::currentUserEmail() const { return m_currentUserEmail; }
QString AuthContext::tokenStatus() const { return m_tokenStatus; }
AuthContext::AuthProvider AuthContext::authProvider() const { return m_authProvider; }

// A listener of an early signal sees later fields still old: at currentUserEmailChanged,
// isAuthenticated can still be false. Every call emits stateChanged four times, even when no value
// changed.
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
    Q_EMIT authenticationChanged();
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
    Q_EMIT authenticationChanged();
}

// Without a manager nothing changes. Otherwise the state is cleared by the callback given to
// launch, which belongs to signOut(), not right away.
void AuthContext::forceReAuthentication()
{
    Console::line(consolePrefix + QStringLiteral("Forcing re-authentication"));
    if (m_manager)
        launch(m_manager->signOut(), this, [this] { setSignedOut(); });
}

} // namespace vantrel
