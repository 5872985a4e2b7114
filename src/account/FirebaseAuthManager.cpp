#include "account/FirebaseAuthManager.h"

#include "account/APIClient.h"
#include "account/CredentialRules.h"
#include "account/AuthContext.h"
#include "account/AuthRecords.h"
#include "account/FirebaseAuthError.h"
#include "account/KeychainManager.h"
#include "core/AuthorizedRequest.h"
#include "core/Environment.h"
#include "core/HttpTransport.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/NetworkMonitor.h"
#include "core/NotificationCenter.h"
#include "core/SignalWait.h"
#include "core/TypeName.h"
#include "core/UrlPath.h"
#include "core/Utf8Text.h"
#include "platform/SystemEvents.h"

#include <QPointer>
#include <QScopeGuard>

#include <QCoroTimer>
#include <QCoroSignal>


namespace vantrel {

namespace {

void logDebug(const QString &text) { qCDebug(Log::auth()).noquote() << text; }
void logInfo(const QString &text) { qCInfo(Log::auth()).noquote() << text; }
void logError(const QString &text) { qCCritical(Log::auth()).noquote() << text; }

const QString kSignInGeneric = QStringLiteral("Sign-in failed. Please try again.");
const QString kSignUpGeneric = QStringLiteral("An unexpected error occurred. Please try again");

// Calls that present credentials: a 401 there is a refusal, not an expired session.
constexpr APIClient::Options kCredentialCall{false};

// The text a failed sign-in shows, with the log lines that go with it.
QString signInFailureText(const Error &error)
{
    logError(QStringLiteral("Sign-in failed: ") + Log::priv(error.errorDescription()));
    logDebug(QStringLiteral("Error type: ") + unqualifiedTypeName(typeid(error)));
    const auto *api = dynamic_cast<const APIError *>(&error);
    if (!api) {
        logError(QStringLiteral("Non-API error: ") + Log::priv(error.errorDescription()));
        return error.errorDescription();
    }
    switch (api->kind()) {
    case APIError::Kind::HttpError: {
        const int status = api->status();
        if (status == 401)
            return QStringLiteral("Invalid email or password. Please try again.");
        if (status == 404)
            return QStringLiteral("Account not found. Please check your email or sign up.");
        if (status == 403)
            return QStringLiteral("Account access denied. Please contact support.");
        if (status >= 500 && status <= 599)
            return QStringLiteral("Server error. Please try again later.");
        return kSignInGeneric;
    }
    case APIError::Kind::ServerError:
        logError(QStringLiteral("Server error: ") + Log::priv(api->message()));
        return QStringLiteral("Server error: ") + api->message();
    case APIError::Kind::DecodingError:
        logError(QStringLiteral("Decoding error details: ") + Log::priv(api->message()));
        logError(QStringLiteral("Decoding error localized: ") + Log::priv(api->errorDescription()));
        return QStringLiteral("Sign-in failed. Please check your credentials and try again.");
    case APIError::Kind::NetworkError:
        return QStringLiteral("Network error. Please check your connection and try again.");
    case APIError::Kind::EncodingError:
    case APIError::Kind::InvalidResponse:
        break;
    }
    return kSignInGeneric;
}

} // namespace

// ---- construction, published state ----

FirebaseAuthManager::FirebaseAuthManager()
{
    setupSessionMonitoring();
    setupNetworkMonitoring();
}

void FirebaseAuthManager::start()
{
    m_monitorTimer.start();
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
        result = co_await runRestoration();
    } catch (...) {
        logError(QStringLiteral("❌ Session restoration failed: ") + Log::priv(errorText(std::current_exception())));
    }
    co_return self && result;
}

QCoro::Task<bool> FirebaseAuthManager::runRestoration()
{
    QPointer<FirebaseAuthManager> self(this);
    auto *keychain = KeychainManager::shared();
    const auto stored = keychain->loadSession();
    if (!stored) {
        logError(QStringLiteral("❌ No persisted session found in keychain"));
        co_return false;
    }
    logInfo(QStringLiteral("✅ Found persisted session for user: ") + Log::priv(stored->email));
    if (m_currentUser && m_currentUser->email != stored->email) {
        logError(QStringLiteral("⚠️ SECURITY: Persisted session email (%1) doesn't match current user (%2). Clearing old session.")
                     .arg(Log::priv(stored->email), Log::priv(m_currentUser->email)));
        keychain->clearSession();
        co_return false;
    }

    // A sign-out or a sign-in while this restoration awaits makes the record loaded above
    // stale: adopting it would sign the user back in, or put the previous account over the
    // one just signed in; rejecting it would sign that new account out.
    auto superseded = [this, keychain, &stored] {
        if (m_currentUser && m_currentUser->email != stored->email)
            return true;
        const auto now = keychain->loadSession();
        return !now || *now != *stored;
    };
    auto keepCurrentState = [this] {
        logInfo(QStringLiteral("Stored session changed during restoration, keeping the current session"));
        return m_isAuthenticated;
    };

    logInfo(QStringLiteral("🌐 Checking network connectivity..."));
    const bool online = co_await NetworkMonitor::shared()->checkInternetConnectivity();
    if (!self)
        co_return false;
    if (!online) {
        logError(QStringLiteral("📡 No internet connectivity detected"));
        logInfo(QStringLiteral("💾 Preserving session locally until network returns"));
        if (superseded())
            co_return keepCurrentState();
        restoreValidSession(*stored);
        co_return true;
    }
    logInfo(QStringLiteral("✅ Network connectivity confirmed, proceeding with token validation"));

    const auto &intervals = Environment::current().intervals;
    for (int attempt = 1; attempt <= maxRetryAttempts; ++attempt) {
        logInfo(QStringLiteral("🔄 Session restoration attempt %1/%2").arg(attempt).arg(maxRetryAttempts));
        const TokenVerdict verdict = co_await validateStoredToken(stored->idToken);
        if (!self)
            co_return false;
        if (verdict != TokenVerdict::Invalid && superseded())
            co_return keepCurrentState();
        if (verdict == TokenVerdict::Valid) {
            restoreValidSession(*stored);
            logInfo(QStringLiteral("✅ Session restoration successful for ") + Log::priv(stored->email));
            co_return true;
        }
        if (verdict == TokenVerdict::Rejected) {
            // The backend said no: this session cannot be used, whatever the retries would say.
            co_await rejectSession();
            co_return false;
        }
        logError(QStringLiteral("❌ Token validation failed - token appears to be expired or invalid"));
        logError(QStringLiteral("❌ Session restoration attempt %1 failed: Token validation failed - authentication expired").arg(attempt));
        if (attempt < maxRetryAttempts) {
            const milliseconds wait = attempt == 1 ? intervals.sessionRetryFirst : intervals.sessionRetrySecond;
            logInfo(QString::asprintf("⏳ Retrying in %f seconds...", double(wait.count()) / 1000.0));
            co_await QCoro::sleepFor(wait);
            if (!self)
                co_return false;
        } else {
            logError(QStringLiteral("❌ All %1 restoration attempts failed").arg(maxRetryAttempts));
        }
    }
    logError(QStringLiteral("❌ Session restoration failed after %1 attempts").arg(maxRetryAttempts));
    logInfo(QStringLiteral("💾 Preserving session for future automatic re-authentication attempts"));
    logInfo(QStringLiteral("🔄 Will retry token refresh when network becomes available or app becomes active"));
    if (superseded())
        co_return keepCurrentState();
    restoreValidSession(*stored);
    co_return true;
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

QCoro::Task<FirebaseAuthManager::TokenVerdict> FirebaseAuthManager::validateStoredToken(std::optional<QString> token)
{
    if (!token) {
        logError(QStringLiteral("❌ No token provided for validation"));
        co_return TokenVerdict::Invalid;
    }
    QPointer<FirebaseAuthManager> self(this);
    const auto &env = Environment::current();
    const AuthorizedRequest requests(env.endpoints.backendBaseUrl, env.intervals.sessionValidationTimeout);
    // An unusable address goes out as one, and fails as a request without an answer would.
    HttpRequest request = requests.make("GET", QStringLiteral("/v2/auth/validate"), *token).value_or(HttpRequest());
    request.setHeader("Accept", "application/json");
    logInfo(QStringLiteral("🔐 Validating stored authentication token..."));
    logInfo(QStringLiteral("🌐 Checking backend connectivity..."));
    const bool reachable = co_await NetworkMonitor::shared()->checkBackendConnectivity();
    if (!self)
        co_return TokenVerdict::Valid;
    if (!reachable) {
        logError(QStringLiteral("📡 Backend is not reachable"));
        logInfo(QStringLiteral("💾 Assuming token is valid for offline use"));
        co_return TokenVerdict::Valid;
    }
    logInfo(QStringLiteral("✅ Backend is reachable, validating token..."));

    const HttpResponse response = co_await HttpTransport::send(request);
    if (!self)
        co_return TokenVerdict::Valid;

    if (!response.isHttp()) {
        switch (response.error) {
        case TransportError::NotConnected:
        case TransportError::ConnectionLost:
            logError(QStringLiteral("📡 Network error during validation - assuming valid for offline use"));
            break;
        case TransportError::TimedOut:
            logError(QStringLiteral("⏰ Token validation timed out - assuming valid for offline use"));
            break;
        default:
            logError(QStringLiteral("❌ Network error during token validation: ") + response.errorDescription());
            break;
        }
        co_return TokenVerdict::Valid;
    }
    const int status = *response.status;
    if (status == 200) {
        logInfo(QStringLiteral("✅ Token validation successful - token is valid"));
        co_return TokenVerdict::Valid;
    }
    logError(QStringLiteral("❌ Token validation failed - HTTP %1").arg(status));
    if (const auto text = utf8Text(response.body))
        logError(QStringLiteral("Response: ") + Log::priv(*text));
    if (status == 401 || status == 403)
        co_return TokenVerdict::Rejected;
    co_return TokenVerdict::Invalid;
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
    m_refreshTimer = std::make_unique<QTimer>();
    m_refreshTimer->setInterval(Environment::current().intervals.sessionCheck);
    connect(m_refreshTimer.get(), &QTimer::timeout, this, [this] { launch(performPeriodicSessionCheck(), this); });
    m_refreshTimer->start();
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
    KeychainManager::shared()->clearSession();
    clearSession();
    Q_EMIT userDataCleared();
    setIsAuthenticated(false);
    setCurrentUser(std::nullopt);
    setErrorMessage(std::nullopt);
    m_refreshTimer.reset();
    setIsLoading(false);
    co_return;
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
    const bool online = co_await NetworkMonitor::shared()->checkInternetConnectivity();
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
            m_lastSessionCheck = Environment::current().now();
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
    // Both timers tick every interval, each at its own phase; until a check has answered,
    // lastSessionCheck has not moved and every tick would start another one.
    if (m_checkingSession)
        co_return;
    QPointer<FirebaseAuthManager> self(this);
    m_checkingSession = true;
    const auto checked = qScopeGuard([self] {
        if (self)
            self->m_checkingSession = false;
    });
    if (m_isAuthenticated) {
        const bool online = co_await NetworkMonitor::shared()->checkInternetConnectivity();
        if (!self)
            co_return;
        if (online)
            co_await validateCurrentSession();
        else
            logDebug(QStringLiteral("No internet connectivity, skipping session validation to preserve session"));
    } else if (KeychainManager::shared()->hasSession()) {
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
    const QString token = *m_currentUser->idToken;
    const TokenVerdict verdict = co_await validateStoredToken(token);
    if (!self)
        co_return;
    if (verdict == TokenVerdict::Valid) {
        m_lastSessionCheck = Environment::current().now();
        co_return;
    }
    logError(QStringLiteral("Current session is invalid, attempting restoration..."));
    co_await restoreSession();
    // A rejected token that no stored session replaced leaves nothing usable in memory.
    if (self && verdict == TokenVerdict::Rejected && m_isAuthenticated && m_currentUser && m_currentUser->idToken == token)
        co_await rejectSession();
}

// ---- sign-up, sign-in, password reset, seeding ----

void FirebaseAuthManager::validateEmail(const QString &email)
{
    CredentialRules::checkEmail(email);
}

void FirebaseAuthManager::validatePassword(const QString &password)
{
    CredentialRules::checkPassword(password);
}

QCoro::Task<void> FirebaseAuthManager::signUp(const QString &email, const QString &password, const std::optional<QString> &name)
{
    QPointer<FirebaseAuthManager> self(this);
    const SignUpRequest body{email, password, name};
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    try {
        validateEmail(email);
        validatePassword(password);
        const auto answer = co_await APIClient::shared()->post<SignUpResponse>(QStringLiteral("/v2/auth/signup"), body, kCredentialCall);
        if (!self)
            co_return;
        // A refusal with "success": false signs nobody in.
        if (!answer.success || !answer.user)
            throw FirebaseAuthError(FirebaseAuthError::Kind::ServerError, answer.message.value_or(kSignUpGeneric));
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
        validateEmail(email);
        logDebug(QStringLiteral("Attempting sign-in for email: ") + Log::priv(email));
        const auto answer = co_await APIClient::shared()->post<SignInResponse>(QStringLiteral("/v2/auth/signin"), body, kCredentialCall);
        if (!self)
            co_return;
        if (!answer.success || !answer.user)
            throw FirebaseAuthError(FirebaseAuthError::Kind::ServerError, answer.message.value_or(kSignInGeneric));
        logInfo(QStringLiteral("Sign-in successful, storing session"));
        co_await setAuthenticatedUser(*answer.user);
        if (self)
            setIsLoading(false);
    } catch (const Error &e) {
        const QString text = signInFailureText(e);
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
        validateEmail(email);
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
    auto *keychain = KeychainManager::shared();
    if (m_currentUser && m_currentUser->email != user.email) {
        logError(QStringLiteral("⚠️ SECURITY: Switching from user %1 to %2. Clearing old session.")
                     .arg(Log::priv(m_currentUser->email), Log::priv(user.email)));
        keychain->clearSession();
        clearSession();
        Q_EMIT userDataCleared();
    }
    setCurrentUser(user);
    setIsAuthenticated(true);
    setErrorMessage(std::nullopt);
    keychain->storeSession(user);
    m_lastSessionCheck = Environment::current().now();
    startSessionMonitoring();
    AuthContext::shared()->setAuthenticated(user.email, AuthContext::AuthProvider::Firebase);
    launch(seedDefaultShortcutsIfNeeded(), this);
    co_return;
}

QCoro::Task<void> FirebaseAuthManager::seedDefaultShortcutsIfNeeded()
{
    if (!m_currentUser)
        co_return;
    try {
        const auto answer = co_await APIClient::shared()->post<SeedDefaultsResponse>(QStringLiteral("/v2/shortcuts/seed-defaults"), EmptyRequest{});
        if (answer.success)
            logInfo(QStringLiteral("Default shortcuts seeded successfully: %1 created, %2 skipped").arg(answer.result.created).arg(answer.result.skipped));
        else
            logError(QStringLiteral("Default shortcuts seeding completed with issues: ") + Log::priv(answer.message));
    } catch (const Error &e) {
        logError(QStringLiteral("Failed to seed default shortcuts: ") + Log::priv(e.errorDescription()));
    }
}

// ---- legacy accounts ----

QCoro::Task<UserMigrationStatusResponse> FirebaseAuthManager::checkMigrationStatus(const QString &legacyGoogleUid)
{
    const QString path = QStringLiteral("/v2/auth/migration-status/") + pathSegment(legacyGoogleUid);
    co_return co_await APIClient::shared()->get<UserMigrationStatusResponse>(path);
}

QCoro::Task<LinkLegacyUserResponse> FirebaseAuthManager::linkLegacyUser(const QString &legacyGoogleUid, const QString &email,
                                                                        const QString &password, const std::optional<QString> &name)
{
    QPointer<FirebaseAuthManager> self(this);
    const LinkLegacyUserRequest body{legacyGoogleUid, email, password, name};
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    try {
        validateEmail(email);
        validatePassword(password);
        const auto answer = co_await APIClient::shared()->post<LinkLegacyUserResponse>(QStringLiteral("/v2/auth/link-legacy"), body, kCredentialCall);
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
    m_monitorTimer.setInterval(Environment::current().intervals.sessionCheck);
    connect(&m_monitorTimer, &QTimer::timeout, this, [this] { launch(performPeriodicSessionCheck(), this); });
}

QCoro::Task<void> FirebaseAuthManager::handleAppBecameActive()
{
    if (!m_isAuthenticated && KeychainManager::shared()->hasSession()) {
        logDebug(QStringLiteral("App became active but not authenticated, attempting session restoration..."));
        co_await restoreSession();
    } else if (m_isAuthenticated && !m_checkingSession) {
        QPointer<FirebaseAuthManager> self(this);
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
    if (!KeychainManager::shared()->hasSession())
        co_return;
    logDebug(QStringLiteral("Woke from sleep, attempting session restoration..."));
    co_await restoreSession();
}

QCoro::Task<void> FirebaseAuthManager::handleNetworkRestored()
{
    if (!KeychainManager::shared()->hasSession())
        co_return;
    QPointer<FirebaseAuthManager> self(this);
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
