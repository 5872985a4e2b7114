#include "account/FirebaseAuthManager.h"
#include "account/AuthLog.h"

#include "account/APIClient.h"
#include "account/AuthRecords.h"
#include "account/CredentialRules.h"
#include "account/FirebaseAuthError.h"
#include "account/KeychainManager.h"
#include "account/SessionRestorer.h"
#include "account/SessionValidator.h"
#include "account/UserMigrationManager.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/SignalWait.h"
#include "core/TypeName.h"
#include "core/UserFacingText.h"

#include <QPointer>
#include <QScopeGuard>

namespace vantrel {

namespace {

void logDebug(const QString &text) { qCDebug(Log::auth()).noquote() << text; }

// Calls that present credentials: a 401 there is a refusal, not an expired session.
constexpr APIClient::Options kCredentialCall{false};

// The log lines of a failed sign-in; the user text is CredentialRules' business.
void logSignInFailure(const Error &error)
{
    authError(QStringLiteral("Sign-in failed: ") + Log::priv(error.errorDescription()));
    logDebug(QStringLiteral("Error type: ") + unqualifiedTypeName(typeid(error)));
    const auto *api = dynamic_cast<const APIError *>(&error);
    if (!api) {
        authError(QStringLiteral("Non-API error: ") + Log::priv(error.errorDescription()));
        return;
    }
    if (api->kind() == APIError::Kind::ServerError) {
        authError(QStringLiteral("Server error: ") + Log::priv(api->message()));
    } else if (api->kind() == APIError::Kind::DecodingError) {
        authError(QStringLiteral("Decoding error details: ") + Log::priv(api->message()));
        authError(QStringLiteral("Decoding error localized: ") + Log::priv(api->errorDescription()));
    }
}

// The backend's reason for refusing, as the user may read it.
std::optional<QString> refusal(const std::optional<QString> &message)
{
    return message ? UserFacingText::backendText(*message) : std::nullopt;
}

} // namespace

// ---- construction, published state ----

FirebaseAuthManager::FirebaseAuthManager(KeychainManager *keychain, SessionValidator *validator, UserMigrationManager *migration,
                                         APIClient *api, Timings timings, Clock clock, QObject *parent)
    : QObject(parent), m_keychain(keychain), m_validator(validator), m_migration(migration), m_api(api), m_timings(timings),
      m_clock(std::move(clock))
{
    validator->setParent(this);
    SessionRestorer::Session session;
    session.currentEmail = [this]() -> std::optional<QString> {
        return m_currentUser ? std::optional<QString>(m_currentUser->email) : std::nullopt;
    };
    session.isAuthenticated = [this] { return m_isAuthenticated; };
    session.adopt = [this](const FirebaseUser &user) { restoreValidSession(user); };
    session.epoch = [this] { return m_epoch; };
    m_restorer = new SessionRestorer(keychain, validator, std::move(session), {timings.retryFirst, timings.retrySecond}, {}, this);
}

FirebaseAuthManager::~FirebaseAuthManager() = default;

QString FirebaseAuthManager::sessionExpiredText()
{
    return QStringLiteral("Your session has expired. Please sign in again.");
}

bool FirebaseAuthManager::isAuthenticated() const { return m_isAuthenticated; }
std::optional<FirebaseUser> FirebaseAuthManager::currentUser() const { return m_currentUser; }
bool FirebaseAuthManager::isLoading() const { return m_isLoading; }
std::optional<QString> FirebaseAuthManager::errorMessage() const { return m_errorMessage; }

void FirebaseAuthManager::setCurrentUser(const std::optional<FirebaseUser> &user)
{
    ++m_epoch;
    m_currentUser = user;
    Q_EMIT currentUserChanged();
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

QCoro::Task<QString> FirebaseAuthManager::idTokenOf(FirebaseAuthManager *manager)
{
    if (!manager)
        throw FirebaseAuthError::notAuthenticated();
    co_return co_await manager->getIdToken();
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

QCoro::Task<bool> FirebaseAuthManager::restoreSession(bool quietWhenNothingStored)
{
    QPointer<FirebaseAuthManager> self(this);
    authInfo(QStringLiteral("🔄 Starting session restoration..."));
    if (m_restoring) {
        authInfo(QStringLiteral("⏸️ Session restoration already in progress, skipping..."));
        // Share the running restoration's answer instead of the state it is about to change.
        const auto result = co_await waitForSignalValue<bool>(this, &FirebaseAuthManager::restorationFinished,
                                                              m_timings.restorationWait);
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
        QPointer<SessionValidator> validator = m_validator;
        switch (co_await m_restorer->restore(quietWhenNothingStored)) {
        case SessionRestorer::Outcome::Adopted:
            result = true;
            break;
        case SessionRestorer::Outcome::Superseded:
            result = self && m_isAuthenticated;
            break;
        case SessionRestorer::Outcome::Rejected:
            if (self) {
                // Not a conditional inside the co_await: GCC destroys such temporaries twice.
                const QString reason = validator ? validator->refusalReason() : QString();
                co_await dropRejectedSession(reason);
            }
            break;
        case SessionRestorer::Outcome::NothingStored:
        case SessionRestorer::Outcome::OtherUser:
            break;
        }
    } catch (...) {
        authError(QStringLiteral("❌ Session restoration failed: ") + Log::priv(errorText(std::current_exception())));
    }
    co_return self && result;
}

QCoro::Task<void> FirebaseAuthManager::dropRejectedSession(QString reason)
{
    authError(QStringLiteral("🔐 Token was rejected by the backend - sign-in required"));
    QPointer<FirebaseAuthManager> self(this);
    // The one place a stored session is removed for the backend's sake: its token will never
    // be taken again, and keeping it would only have every later event ask once more.
    if (m_isAuthenticated)
        co_await signOut();
    else
        launch(m_keychain->clearSession(), m_keychain);
    if (self)
        Q_EMIT sessionRejected(reason.isEmpty() ? sessionExpiredText() : reason);
}

void FirebaseAuthManager::restoreValidSession(const FirebaseUser &user)
{
    // The stored session is the one in use (a restoration after a refused request finds the
    // token that request carried): nothing changes, so nothing is announced as adopted, and
    // nobody that reloads on an adoption sends the refused request again.
    if (m_isAuthenticated && m_currentUser == user) {
        noteSessionCheck();
        authInfo(QStringLiteral("Stored session is the one in use, kept"));
        return;
    }
    setCurrentUser(user);
    setIsAuthenticated(true);
    setErrorMessage(std::nullopt);
    m_lastSessionCheck = m_clock();
    Q_EMIT sessionAdopted(user.email);
    Q_EMIT sessionChecked();
    authInfo(QStringLiteral("Session restored successfully for user: ") + Log::priv(user.email));
}

void FirebaseAuthManager::noteSessionCheck()
{
    m_lastSessionCheck = m_clock();
    Q_EMIT sessionChecked();
}

bool FirebaseAuthManager::isSessionCheckDue() const
{
    // A clock set back (by hand, by time synchronisation) reads earlier than the last check: that
    // counts as due, and the next interval is measured from the check it brings. Measured as a
    // plain difference it would hold the check off for as long as the clock was set back.
    if (!m_lastSessionCheck.isValid())
        return true;
    const qint64 elapsed = m_lastSessionCheck.msecsTo(m_clock());
    return elapsed < 0 || elapsed >= m_timings.sessionCheck.count();
}

void FirebaseAuthManager::clearSession()
{
    setCurrentUser(std::nullopt);
    setIsAuthenticated(false);
    setErrorMessage(std::nullopt);
    Q_EMIT sessionCleared();
}

void FirebaseAuthManager::confirmSignedOut()
{
    if (!m_isAuthenticated)
        clearSession();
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
    setIsLoading(false);
    co_return;
}

void FirebaseAuthManager::forgetDeletedAccount()
{
    launch(m_keychain->clearSession(), m_keychain);
    clearSession();
}

// ---- checks ----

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
                Q_EMIT sessionAdopted(m_currentUser->email);
            noteSessionCheck();
        }
    } catch (const Error &e) {
        // No restoration here: the callers only need the refresh to end without failing.
        authError(QStringLiteral("Session validation failed: ") + e.errorDescription());
    }
}

QCoro::Task<FirebaseAuthManager::SessionCheck> FirebaseAuthManager::validateCurrentSession()
{
    if (!m_currentUser || !m_currentUser->idToken) {
        logDebug(QStringLiteral("No current user or token for validation"));
        co_return SessionCheck::NoSession;
    }
    QPointer<FirebaseAuthManager> self(this);
    QPointer<SessionValidator> validator = m_validator;
    const QString token = *m_currentUser->idToken;
    const SessionValidator::Verdict verdict = validator ? co_await validator->validate(token) : SessionValidator::Verdict::Valid;
    if (!self)
        co_return SessionCheck::NoSession;
    // A session adopted or cleared meanwhile is not the one this answer is about.
    if (!m_currentUser || m_currentUser->idToken != token)
        co_return m_isAuthenticated ? SessionCheck::Confirmed : SessionCheck::NoSession;
    switch (verdict) {
    case SessionValidator::Verdict::Valid:
        noteSessionCheck();
        co_return SessionCheck::Confirmed;
    case SessionValidator::Verdict::Rejected: {
        // The stored copy carries the same token: no restoration could bring a usable one.
        const QString reason = validator ? validator->refusalReason() : QString();
        co_await dropRejectedSession(reason);
        co_return SessionCheck::Rejected;
    }
    case SessionValidator::Verdict::Invalid:
        break;
    }
    authError(QStringLiteral("Current session is invalid, attempting restoration..."));
    co_await restoreSession();
    co_return SessionCheck::Kept;
}

// ---- sign-up, sign-in, password reset, seeding ----

QCoro::Task<void> FirebaseAuthManager::credentialCall(std::function<QCoro::Task<void>()> call,
                                                      std::function<QString(const Error &)> failureText)
{
    QPointer<FirebaseAuthManager> self(this);
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    try {
        co_await call();
    } catch (const Error &e) {
        const QString text = failureText(e);
        if (self) {
            setErrorMessage(text);
            setIsLoading(false);
        }
        throw;
    }
    if (self)
        setIsLoading(false);
}

QCoro::Task<void> FirebaseAuthManager::signUp(const QString &email, const QString &password, const std::optional<QString> &name)
{
    auto call = [this, body = SignUpRequest{email, password, name}]() -> QCoro::Task<void> {
        QPointer<FirebaseAuthManager> self(this);
        CredentialRules::checkEmail(body.email);
        CredentialRules::checkPassword(body.password);
        const auto answer = co_await m_api->post<SignUpResponse>(QStringLiteral("/v2/auth/signup"), body, kCredentialCall);
        if (!self)
            co_return;
        // A refusal with "success": false signs nobody in.
        if (!answer.success || !answer.user)
            throw FirebaseAuthError(FirebaseAuthError::Kind::ServerError, refusal(answer.message).value_or(CredentialRules::signUpRefusedText()));
        co_await setAuthenticatedUser(*answer.user);
    };
    return credentialCall(std::move(call), [](const Error &e) { return e.errorDescription(); });
}

QCoro::Task<void> FirebaseAuthManager::signIn(const QString &email, const QString &password)
{
    auto call = [this, body = SignInRequest{email, password}]() -> QCoro::Task<void> {
        QPointer<FirebaseAuthManager> self(this);
        CredentialRules::checkEmail(body.email);
        logDebug(QStringLiteral("Attempting sign-in for email: ") + Log::priv(body.email));
        const auto answer = co_await m_api->post<SignInResponse>(QStringLiteral("/v2/auth/signin"), body, kCredentialCall);
        if (!self)
            co_return;
        if (!answer.success || !answer.user)
            throw FirebaseAuthError(FirebaseAuthError::Kind::ServerError, refusal(answer.message).value_or(CredentialRules::signInRefusedText()));
        authInfo(QStringLiteral("Sign-in successful, storing session"));
        co_await setAuthenticatedUser(*answer.user);
    };
    return credentialCall(std::move(call), [](const Error &e) {
        logSignInFailure(e);
        return CredentialRules::signInFailureText(e);
    });
}

QCoro::Task<void> FirebaseAuthManager::sendPasswordReset(const QString &email)
{
    auto call = [this, body = PasswordResetRequest{email}]() -> QCoro::Task<void> {
        CredentialRules::checkEmail(body.email);
        const auto answer = co_await m_api->post<PasswordResetResponse>(QStringLiteral("/v2/auth/password-reset"), body, kCredentialCall);
        // A refusal sent no e-mail: the user must not wait for one.
        if (!answer.success)
            throw FirebaseAuthError(FirebaseAuthError::Kind::ServerError,
                                    refusal(answer.message).value_or(CredentialRules::passwordResetRefusedText()));
    };
    return credentialCall(std::move(call), [](const Error &e) { return e.errorDescription(); });
}

QCoro::Task<void> FirebaseAuthManager::setAuthenticatedUser(const FirebaseUser &user)
{
    KeychainManager *keychain = m_keychain;
    if (m_currentUser && m_currentUser->email != user.email) {
        authError(QStringLiteral("⚠️ SECURITY: Switching from user %1 to %2. Clearing old session.")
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
    m_lastSessionCheck = m_clock();
    Q_EMIT sessionChecked();
    Q_EMIT sessionAdopted(user.email);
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

} // namespace vantrel
