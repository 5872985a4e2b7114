#include "account/FirebaseAuthManager.h"

#include "account/APIClient.h"
#include "account/AuthContext.h"
#include "account/AuthRecords.h"
#include "account/BackendSessionValidator.h"
#include "account/CredentialRules.h"
#include "account/FirebaseAuthError.h"
#include "account/KeychainManager.h"
#include "account/SessionRestorer.h"
#include "account/UserMigrationManager.h"
#include "core/Environment.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/NetworkMonitor.h"
#include "core/NotificationCenter.h"
#include "core/SignalWait.h"
#include "core/TypeName.h"
#include "platform/SystemEvents.h"

#include <QPointer>
#include <QScopeGuard>



namespace vantrel {

namespace {

void logDebug(const QString &text) { qCDebug(Log::auth()).noquote() << text; }
void logInfo(const QString &text) { qCInfo(Log::auth()).noquote() << text; }
void logError(const QString &text) { qCCritical(Log::auth()).noquote() << text; }

// Calls that present credentials: a 401 there is a refusal, not an expired session.
constexpr APIClient::Options kCredentialCall{false};

// The log lines of a failed sign-in; the user text is CredentialRules' business.
void logSignInFailure(const Error &error)
{
    logError(QStringLiteral("Sign-in failed: ") + Log::priv(error.errorDescription()));
    logDebug(QStringLiteral("Error type: ") + unqualifiedTypeName(typeid(error)));
    const auto *api = dynamic_cast<const APIError *>(&error);
    if (!api) {
        logError(QStringLiteral("Non-API error: ") + Log::priv(error.errorDescription()));
        return;
    }
    if (api->kind() == APIError::Kind::ServerError) {
        logError(QStringLiteral("Server error: ") + Log::priv(api->message()));
    } else if (api->kind() == APIError::Kind::DecodingError) {
        logError(QStringLiteral("Decoding error details: ") + Log::priv(api->message()));
        logError(QStringLiteral("Decoding error localized: ") + Log::priv(api->errorDescription()));
    }
}

} // namespace

// ---- construction, published state ----

FirebaseAuthManager::FirebaseAuthManager()
    : FirebaseAuthManager(KeychainManager::shared(), new BackendSessionValidator(NetworkMonitor::shared()),
                          UserMigrationManager::shared())
{
}

FirebaseAuthManager::FirebaseAuthManager(KeychainManager *keychain, SessionValidator *validator, UserMigrationManager *migration)
    : m_keychain(keychain), m_validator(validator), m_migration(migration)
{
    validator->setParent(this);
    SessionRestorer::Session session;
    session.currentEmail = [this]() -> std::optional<QString> {
        return m_currentUser ? std::optional<QString>(m_currentUser->email) : std::nullopt;
    };
    session.isAuthenticated = [this] { return m_isAuthenticated; };
    session.adopt = [this](const FirebaseUser &user) { restoreValidSession(user); };
    session.reject = [this] { return rejectSession(); };
    m_restorer = new SessionRestorer(keychain, validator, std::move(session), {}, this);
    setupSessionMonitoring();
    setupNetworkMonitoring();
}

void FirebaseAuthManager::start()
{
    m_started = true;
    m_checkTimer.start();
    QTimer::singleShot(Environment::current().intervals.sessionRestoreAfterStart, this, [this] {
        launch(restoreSession(), this, [](bool restored) {
            if (!restored)
                logInfo(QStringLiteral("No valid session found on startup"));
        });
    });
}

FirebaseAuthManager::~FirebaseAuthManager() = default;

FirebaseAuthManager *FirebaseAuthManager::shared()
{
    return Environment::current().instance<FirebaseAuthManager>();
}

bool FirebaseAuthManager::isAuthenticated() const { return m_isAuthenticated; }
std::optional<FirebaseUser> FirebaseAuthManager::currentUser() const { return m_currentUser; }
bool FirebaseAuthManager::isLoading() const { return m_isLoading; }
std::optional<QString> FirebaseAuthManager::errorMessage() const { return m_errorMessage; }

void FirebaseAuthManager::setCurrentUser(const std::optional<FirebaseUser> &user)
{
    m_currentUser = user;
    Q_EMIT currentUserChanged();
}

void FirebaseAuthManager::setIsAuthenticated(bool value)
{
    m_isAuthenticated = value;
    Q_EMIT isAuthenticatedChanged(value);
}

void FirebaseAuthManager::setIsLoading(bool value)
{
    m_isLoading = value;
    Q_EMIT isLoadingChanged(value);
}

void FirebaseAuthManager::setErrorMessage(const std::optional<QString> &value)
{
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

// ---- tokens ----

QCoro::Task<QString> FirebaseAuthManager::getIdToken()
{
    if (!m_currentUser)
        throw FirebaseAuthError::notAuthenticated();
    if (m_currentUser->idToken)
        co_return QString(*m_currentUser->idToken);
    QPointer<FirebaseAuthManager> self(this);
    logDebug(QStringLiteral("No ID token available, attempting session recovery..."));
    co_await attemptSessionRecovery();
    if (!self || !m_currentUser || !m_currentUser->idToken)
        throw FirebaseAuthError::notAuthenticated();
    co_return QString(*m_currentUser->idToken);
}

QCoro::Task<QString> FirebaseAuthManager::getIdTokenForNonCriticalOperation()
{
    if (!m_currentUser)
        throw FirebaseAuthError::notAuthenticated();
    if (m_currentUser->idToken) {
        logDebug(QStringLiteral("Using stored token for non-critical operation"));
        co_return QString(*m_currentUser->idToken);
    }
    QPointer<FirebaseAuthManager> self(this);
    logDebug(QStringLiteral("No stored token, attempting session refresh for non-critical operation"));
    co_await refreshSessionIfNeeded();
    if (!self || !m_currentUser || !m_currentUser->idToken)
        throw FirebaseAuthError::notAuthenticated();
    logDebug(QStringLiteral("Successfully obtained token after refresh"));
    co_return QString(*m_currentUser->idToken);
}

QCoro::Task<bool> FirebaseAuthManager::retryStoredSession()
{
    m_keychain->allowUnlockPrompt();
    co_return co_await restoreSession();
}

QCoro::Task<void> FirebaseAuthManager::attemptSessionRecovery()
{
    logDebug(QStringLiteral("Attempting session recovery (using new restoreSession method)..."));
    co_await restoreSession();
}

// ---- restoration ----

QCoro::Task<bool> FirebaseAuthManager::restoreSession()
{
    QPointer<FirebaseAuthManager> self(this);
    logInfo(QStringLiteral("🔄 Starting session restoration..."));
    if (m_restoring) {
        logInfo(QStringLiteral("⏸️ Session restoration already in progress, skipping..."));
        // Share the running restoration's answer instead of the state it is about to change.
        const auto result = co_await waitForSignalValue<bool>(this, &FirebaseAuthManager::restorationFinished,
                                                              Environment::current().intervals.signalWait);
        co_return self && result.value_or(false);
    }
    m_restoring = true;
    bool result = false;
    // Whatever ends this restoration, also a throw, frees the flag and answers the callers
    // that wait for it: a flag left set would keep every later restoration waiting forever.
    const auto finish = qScopeGuard([self, &result] {
        if (!self)
            return;
        self->m_restoring = false;
        Q_EMIT self->restorationFinished(result);
    });
    try {
        result = co_await m_restorer->restore();
    } catch (...) {
        logError(QStringLiteral("❌ Session restoration failed: ") + Log::priv(errorText(std::current_exception())));
    }
    co_return self && result;
}

QCoro::Task<void> FirebaseAuthManager::rejectSession()
{
    logError(QStringLiteral("🔐 Token was rejected by the backend - sign-in required"));
    if (!m_isAuthenticated)
        co_return;
    QPointer<FirebaseAuthManager> self(this);
    co_await signOut();
    if (self)
        NotificationCenter::shared()->post(Notifications::SignInRequired);
}

void FirebaseAuthManager::restoreValidSession(const FirebaseUser &user)
{
    setCurrentUser(user);
    setIsAuthenticated(true);
    setErrorMessage(std::nullopt);
    m_lastSessionCheck = Environment::current().now();
    AuthContext::shared()->setAuthenticated(user.email, AuthContext::AuthProvider::Firebase);
    startSessionMonitoring();
    logInfo(QStringLiteral("Session restored successfully for user: ") + Log::priv(user.email));
}

void FirebaseAuthManager::startSessionMonitoring()
{
    // (Re)started, so the first check comes one interval after the adoption.
    m_checkTimer.start();
}

void FirebaseAuthManager::stopSessionMonitoring()
{
    // Once started, the timer also restores a stored session while nobody is signed in: it
    // goes on.
    if (!m_started)
        m_checkTimer.stop();
}

void FirebaseAuthManager::noteSessionCheck()
{
    m_lastSessionCheck = Environment::current().now();
    // The next check is due one interval from now. A tick left on its old phase would find
    // less than an interval gone, skip, and leave twice the interval between checks.
    if (m_checkTimer.isActive())
        m_checkTimer.start();
}

void FirebaseAuthManager::clearSession()
{
    setCurrentUser(std::nullopt);
    setIsAuthenticated(false);
    setErrorMessage(std::nullopt);
    AuthContext::shared()->setSignedOut();
}

QCoro::Task<void> FirebaseAuthManager::signOut()
{
    setIsLoading(true);
    // The keychain's turn may wait for an unlock prompt: the sign-out does not.
    launch(m_keychain->clearSession(), m_keychain);
    clearSession();
    Q_EMIT userDataCleared();
    setIsAuthenticated(false);
    setCurrentUser(std::nullopt);
    setErrorMessage(std::nullopt);
    stopSessionMonitoring();
    setIsLoading(false);
    co_return;
}

void FirebaseAuthManager::forgetDeletedAccount()
{
    launch(m_keychain->clearSession(), m_keychain);
    stopSessionMonitoring();
    clearSession();
}

// ---- periodic checks ----

QCoro::Task<void> FirebaseAuthManager::refreshSessionIfNeeded()
{
    if (!m_isAuthenticated || isRefreshing())
        co_return;
    QPointer<FirebaseAuthManager> self(this);
    m_refreshing = true;
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_refreshing = false;
    });
    QPointer<SessionValidator> validator = m_validator;
    const bool online = validator ? co_await validator->hasInternet() : true;
    if (!self)
        co_return;
    if (!online) {
        logDebug(QStringLiteral("No internet connectivity, skipping session refresh to preserve session"));
        co_return;
    }
    try {
        co_await getIdTokenForNonCriticalOperation();
        if (self) {
            logDebug(QStringLiteral("Session validation successful"));
            if (m_currentUser)
                AuthContext::shared()->setAuthenticated(m_currentUser->email, AuthContext::AuthProvider::Firebase);
            noteSessionCheck();
        }
    } catch (const Error &e) {
        // No restoration here: the callers only need the refresh to end without failing.
        logError(QStringLiteral("Session validation failed: ") + e.errorDescription());
    }
}

QCoro::Task<void> FirebaseAuthManager::performPeriodicSessionCheck()
{
    auto &env = Environment::current();
    if (m_lastSessionCheck.isValid() && m_lastSessionCheck.msecsTo(env.now()) < env.intervals.sessionCheck.count())
        co_return;
    // Until a check has answered, lastSessionCheck has not moved and every tick (and every
    // activation) would start another one.
    if (m_checkingSession)
        co_return;
    QPointer<FirebaseAuthManager> self(this);
    m_checkingSession = true;
    const auto checked = qScopeGuard([self] {
        if (self)
            self->m_checkingSession = false;
    });
    if (m_isAuthenticated) {
        QPointer<SessionValidator> validator = m_validator;
        // The full check asks whether the internet and then the backend answer before it sends
        // the token. A backend that confirms the token has answered both: ask it first, and go
        // the long way only when it did not confirm.
        if (validator && m_currentUser && m_currentUser->idToken) {
            const QString token = *m_currentUser->idToken;
            const bool confirmed = co_await validator->confirm(token);
            if (!self)
                co_return;
            if (confirmed) {
                // A session adopted meanwhile has been checked by its adoption.
                if (m_currentUser && m_currentUser->idToken == token)
                    noteSessionCheck();
                co_return;
            }
        }
        const bool online = validator ? co_await validator->hasInternet() : true;
        if (!self)
            co_return;
        if (online)
            co_await validateCurrentSession();
        else
            logDebug(QStringLiteral("No internet connectivity, skipping session validation to preserve session"));
    } else {
        const bool stored = co_await m_keychain->hasSession();
        if (self && stored)
            co_await restoreSession();
    }
}

QCoro::Task<void> FirebaseAuthManager::validateCurrentSession()
{
    if (!m_currentUser || !m_currentUser->idToken) {
        logDebug(QStringLiteral("No current user or token for validation"));
        co_return;
    }
    QPointer<FirebaseAuthManager> self(this);
    QPointer<SessionValidator> validator = m_validator;
    const QString token = *m_currentUser->idToken;
    const SessionValidator::Verdict verdict = validator ? co_await validator->validate(token) : SessionValidator::Verdict::Valid;
    if (!self)
        co_return;
    if (verdict == SessionValidator::Verdict::Valid) {
        noteSessionCheck();
        co_return;
    }
    logError(QStringLiteral("Current session is invalid, attempting restoration..."));
    co_await restoreSession();
    // A rejected token that no stored session replaced leaves nothing usable in memory.
    if (self && verdict == SessionValidator::Verdict::Rejected && m_isAuthenticated && m_currentUser && m_currentUser->idToken == token)
        co_await rejectSession();
}

// ---- sign-up, sign-in, password reset, seeding ----

QCoro::Task<void> FirebaseAuthManager::signUp(const QString &email, const QString &password, const std::optional<QString> &name)
{
    QPointer<FirebaseAuthManager> self(this);
    const SignUpRequest body{email, password, name};
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    try {
        CredentialRules::checkEmail(email);
        CredentialRules::checkPassword(password);
        const auto answer = co_await APIClient::shared()->post<SignUpResponse>(QStringLiteral("/v2/auth/signup"), body, kCredentialCall);
        if (!self)
            co_return;
        // A refusal with "success": false signs nobody in.
        if (!answer.success || !answer.user)
            throw FirebaseAuthError(FirebaseAuthError::Kind::ServerError, answer.message.value_or(CredentialRules::signUpRefusedText()));
        co_await setAuthenticatedUser(*answer.user);
        if (self)
            setIsLoading(false);
    } catch (const Error &e) {
        if (self) {
            setErrorMessage(e.errorDescription());
            setIsLoading(false);
        }
        throw;
    }
}

QCoro::Task<void> FirebaseAuthManager::signIn(const QString &email, const QString &password)
{
    QPointer<FirebaseAuthManager> self(this);
    const SignInRequest body{email, password};
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    try {
        CredentialRules::checkEmail(email);
        logDebug(QStringLiteral("Attempting sign-in for email: ") + Log::priv(email));
        const auto answer = co_await APIClient::shared()->post<SignInResponse>(QStringLiteral("/v2/auth/signin"), body, kCredentialCall);
        if (!self)
            co_return;
        if (!answer.success || !answer.user)
            throw FirebaseAuthError(FirebaseAuthError::Kind::ServerError, answer.message.value_or(CredentialRules::signInRefusedText()));
        logInfo(QStringLiteral("Sign-in successful, storing session"));
        co_await setAuthenticatedUser(*answer.user);
        if (self)
            setIsLoading(false);
    } catch (const Error &e) {
        logSignInFailure(e);
        const QString text = CredentialRules::signInFailureText(e);
        if (self) {
            setErrorMessage(text);
            setIsLoading(false);
        }
        throw;
    }
}

QCoro::Task<void> FirebaseAuthManager::sendPasswordReset(const QString &email)
{
    QPointer<FirebaseAuthManager> self(this);
    const PasswordResetRequest body{email};
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    try {
        CredentialRules::checkEmail(email);
        co_await APIClient::shared()->post<PasswordResetResponse>(QStringLiteral("/v2/auth/password-reset"), body, kCredentialCall);
        if (self)
            setIsLoading(false);
    } catch (const Error &e) {
        if (self) {
            setErrorMessage(e.errorDescription());
            setIsLoading(false);
        }
        throw;
    }
}

QCoro::Task<void> FirebaseAuthManager::setAuthenticatedUser(const FirebaseUser &user)
{
    KeychainManager *keychain = m_keychain;
    if (m_currentUser && m_currentUser->email != user.email) {
        logError(QStringLiteral("⚠️ SECURITY: Switching from user %1 to %2. Clearing old session.")
                     .arg(Log::priv(m_currentUser->email), Log::priv(user.email)));
        launch(keychain->clearSession(), keychain);
        clearSession();
        Q_EMIT userDataCleared();
    }
    setCurrentUser(user);
    setIsAuthenticated(true);
    setErrorMessage(std::nullopt);
    // The sign-in holds whether or not the keychain takes it (it may first ask the user to
    // unlock it): a record it refuses is published as not kept, and the user is told.
    launch(keychain->storeSession(user), keychain);
    m_lastSessionCheck = Environment::current().now();
    startSessionMonitoring();
    AuthContext::shared()->setAuthenticated(user.email, AuthContext::AuthProvider::Firebase);
    // The shortcuts client asks for the default shortcuts.
    Q_EMIT userSignedIn();
    co_return;
}

// ---- legacy accounts ----

QCoro::Task<UserMigrationStatusResponse> FirebaseAuthManager::checkMigrationStatus(const QString &legacyGoogleUid)
{
    QPointer<UserMigrationManager> migration = m_migration;
    if (!migration)
        throw MigrationError(MigrationError::Kind::InvalidState);
    co_return co_await migration->requestMigrationStatus(legacyGoogleUid);
}

QCoro::Task<LinkLegacyUserResponse> FirebaseAuthManager::linkLegacyUser(const QString &legacyGoogleUid, const QString &email,
                                                                        const QString &password, const std::optional<QString> &name)
{
    QPointer<FirebaseAuthManager> self(this);
    const LinkLegacyUserRequest body{legacyGoogleUid, email, password, name};
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    try {
        CredentialRules::checkEmail(email);
        CredentialRules::checkPassword(password);
        QPointer<UserMigrationManager> migration = m_migration;
        if (!migration)
            throw MigrationError(MigrationError::Kind::InvalidState);
        const auto answer = co_await migration->requestLink(body);
        if (self)
            setIsLoading(false);
        co_return answer;
    } catch (const Error &e) {
        if (self) {
            setErrorMessage(e.errorDescription());
            setIsLoading(false);
        }
        throw;
    }
}

// ---- restoration triggers ----

void FirebaseAuthManager::setupSessionMonitoring()
{
    auto *events = PlatformLayers::required(Environment::current().platform.systemEvents, "system events source");
    connect(events, &platform::SystemEvents::becameActive, this, [this] {
        logDebug(QStringLiteral("App became active, checking session..."));
        launch(handleAppBecameActive(), this);
    });
    connect(events, &platform::SystemEvents::didWake, this, [this] {
        logDebug(QStringLiteral("App woke from sleep, checking session..."));
        QTimer::singleShot(Environment::current().intervals.sessionWakeDelay, this, [this] { launch(handleWakeFromSleep(), this); });
    });
}

void FirebaseAuthManager::setupNetworkMonitoring()
{
    NotificationCenter::shared()->observe(Notifications::NetworkConnectionRestored, this, [this](const Notification &) {
        logDebug(QStringLiteral("Network connection restored, attempting session restoration..."));
        launch(handleNetworkRestored(), this);
    });
    m_checkTimer.setInterval(Environment::current().intervals.sessionCheck);
    // Never early: a tick before the interval has passed since the last check would be skipped.
    m_checkTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { launch(performPeriodicSessionCheck(), this); });
}

QCoro::Task<void> FirebaseAuthManager::handleAppBecameActive()
{
    QPointer<FirebaseAuthManager> self(this);
    if (!m_isAuthenticated) {
        const bool stored = co_await m_keychain->hasSession();
        if (!self || !stored || m_isAuthenticated)
            co_return;
        logDebug(QStringLiteral("App became active but not authenticated, attempting session restoration..."));
        co_await restoreSession();
    } else if (!m_checkingSession) {
        m_checkingSession = true;
        const auto checked = qScopeGuard([self] {
            if (self)
                self->m_checkingSession = false;
        });
        co_await validateCurrentSession();
    }
}

QCoro::Task<void> FirebaseAuthManager::handleWakeFromSleep()
{
    QPointer<FirebaseAuthManager> self(this);
    const bool stored = co_await m_keychain->hasSession();
    if (!self || !stored)
        co_return;
    logDebug(QStringLiteral("Woke from sleep, attempting session restoration..."));
    co_await restoreSession();
}

QCoro::Task<void> FirebaseAuthManager::handleNetworkRestored()
{
    QPointer<FirebaseAuthManager> self(this);
    const bool stored = co_await m_keychain->hasSession();
    if (!self || !stored)
        co_return;
    logDebug(QStringLiteral("Network restored, attempting session restoration..."));
    const bool restored = co_await restoreSession();
    if (!self)
        co_return;
    if (restored)
        logInfo(QStringLiteral("Session successfully restored after network reconnection"));
    else
        logError(QStringLiteral("Session restoration failed after network reconnection, but session preserved"));
}

} // namespace vantrel
