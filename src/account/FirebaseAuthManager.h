#pragma once

#include "account/FirebaseUser.h"
#include "account/KeychainManager.h"
#include "account/MigrationRecords.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <optional>

namespace vantrel {

class SessionRestorer;
class SessionValidator;
class UserMigrationManager;

// The session manager: holds the signed-in user's session, restores and checks it, hands
// out the bearer token every backend call sends, and signs out. The restoration itself is
// SessionRestorer's, the rules of a form CredentialRules', the legacy backend calls the
// migration manager's; the shortcuts client seeds the defaults when userSignedIn() is sent.
class FirebaseAuthManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    FirebaseAuthManager();
    // The validator becomes the manager's child.
    FirebaseAuthManager(KeychainManager *keychain, SessionValidator *validator, UserMigrationManager *migration);
    ~FirebaseAuthManager() override;
    static FirebaseAuthManager *shared();

    // Checks the session every interval, and restores the stored one shortly after start-up.
    void start();

    bool isAuthenticated() const;
    std::optional<FirebaseUser> currentUser() const;
    bool isLoading() const;
    std::optional<QString> errorMessage() const;
    // The sign-in view takes a shown failure away when it empties its form.
    void clearErrorMessage() { setErrorMessage(std::nullopt); }

    // The current user's stored ID token; throws FirebaseAuthError(NotAuthenticated).
    QCoro::Task<QString> getIdToken();
    QCoro::Task<QString> getIdTokenForNonCriticalOperation();
    QCoro::Task<void> attemptSessionRecovery();
    // Adopts the stored session after checking it; never throws. A call made while a
    // restoration runs waits for that one and answers its result.
    QCoro::Task<bool> restoreSession();
    // The user asked to read the saved sign-in again: the keychain may show its unlock prompt
    // again, even after the user dismissed it.
    QCoro::Task<bool> retryStoredSession();
    QCoro::Task<void> signOut();
    // The backend deleted the account: forgets its stored session and the one in memory, and
    // marks the authentication state signed out. Asks the backend nothing; the shortcut list
    // and the history are the caller's to clear.
    void forgetDeletedAccount();

    // Sign-up, sign-in and password reset set isLoading and errorMessage, and rethrow the
    // failure after setting errorMessage to its user text.
    QCoro::Task<void> signUp(const QString &email, const QString &password, const std::optional<QString> &name = std::nullopt);
    QCoro::Task<void> signIn(const QString &email, const QString &password);
    QCoro::Task<void> sendPasswordReset(const QString &email);

    // Legacy accounts. The link answer carries no token, so a successful link signs nobody
    // in: the user then signs in with the new account's e-mail and password.
    QCoro::Task<UserMigrationStatusResponse> checkMigrationStatus(const QString &legacyGoogleUid);
    QCoro::Task<LinkLegacyUserResponse> linkLegacyUser(const QString &legacyGoogleUid, const QString &email,
                                                       const QString &password, const std::optional<QString> &name);

    // When the session was last adopted or confirmed (invalid: never).
    QDateTime lastSessionCheck() const { return m_lastSessionCheck; }
    bool isRefreshing() const { return m_restoring || m_refreshing; }
    // The periodic check runs: from start() on, and from the adoption of a session until its
    // sign-out when start() was never called.
    bool isSessionCheckScheduled() const { return m_checkTimer.isActive(); }

Q_SIGNALS:
    void isAuthenticatedChanged(bool value);
    void currentUserChanged();
    void isLoadingChanged(bool value);
    void errorMessageChanged();
    // A restoration ended with this result (callers that asked meanwhile wait for it).
    void restorationFinished(bool result);
    // The previous user's data must go: a sign-out, or another account signed in over it.
    void userDataCleared();
    // A user signed in or up (not a restoration): the moment to seed the default shortcuts.
    void userSignedIn();

private:
    void setCurrentUser(const std::optional<FirebaseUser> &user);
    void setIsAuthenticated(bool value);
    void setIsLoading(bool value);
    void setErrorMessage(const std::optional<QString> &value);

    void restoreValidSession(const FirebaseUser &user);
    void startSessionMonitoring();
    void stopSessionMonitoring();
    // The session was adopted or confirmed just now: the next periodic check is one interval away.
    void noteSessionCheck();
    void clearSession();
    QCoro::Task<void> refreshSessionIfNeeded();
    QCoro::Task<void> performPeriodicSessionCheck();
    QCoro::Task<void> validateCurrentSession();
    QCoro::Task<void> rejectSession();

    QCoro::Task<void> setAuthenticatedUser(const FirebaseUser &user);

    void setupSessionMonitoring();
    void setupNetworkMonitoring();
    QCoro::Task<void> handleAppBecameActive();
    QCoro::Task<void> handleWakeFromSleep();
    QCoro::Task<void> handleNetworkRestored();

    QPointer<KeychainManager> m_keychain;
    SessionValidator *m_validator;    // a child
    QPointer<UserMigrationManager> m_migration;
    SessionRestorer *m_restorer = nullptr; // a child
    bool m_isAuthenticated = false;
    std::optional<FirebaseUser> m_currentUser;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    // One timer serves the periodic check, whether a session is adopted (it validates) or not
    // (it restores a stored one).
    QTimer m_checkTimer;
    bool m_started = false;
    bool m_restoring = false;
    bool m_refreshing = false;
    bool m_checkingSession = false; // a periodic or activation check awaits its answer
    QDateTime m_lastSessionCheck;
};

} // namespace vantrel
