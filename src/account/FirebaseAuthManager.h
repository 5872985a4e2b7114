#pragma once

#include "core/AssignAndNotify.h"
#include "account/FirebaseUser.h"
#include "account/KeychainManager.h"
#include "account/MigrationRecords.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

class APIClient;
class Error;
class SessionRestorer;
class SessionValidator;
class UserMigrationManager;

// The session manager: holds the signed-in user's session, restores and checks it, hands
// out the bearer token every backend call sends, and signs out. The restoration itself is
// SessionRestorer's, the rules of a form CredentialRules', the legacy backend calls the
// migration manager's; the shortcuts client seeds the defaults when userSignedIn() is sent.
// When to check or restore is the SessionSupervisor's business, not this class's: nothing here
// listens to the desktop or runs a timer.
class FirebaseAuthManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    struct Timings {
        std::chrono::milliseconds sessionCheck{30000}; // a session checked this recently needs no periodic check
        std::chrono::milliseconds retryFirst{2000};
        std::chrono::milliseconds retrySecond{4000};
        std::chrono::milliseconds restorationWait{120000}; // the longest a caller waits for another's restoration
    };
    using Clock = std::function<QDateTime()>;

    // What a check of the session in memory found.
    enum class SessionCheck {
        NoSession, // nobody signed in, or no token to check
        Confirmed, // the backend took the token, or could not be asked (kept for offline use)
        Kept,      // the backend failed: a restoration kept the session for a later check
        Rejected,  // the backend refused the token: signed out, the stored session removed
    };

    // The validator becomes the manager's child.
    FirebaseAuthManager(KeychainManager *keychain, SessionValidator *validator, UserMigrationManager *migration, APIClient *api,
                        Timings timings, Clock clock, QObject *parent = nullptr);
    ~FirebaseAuthManager() override;

    // What the user reads on the sign-in view when a stored session stopped working and the
    // backend gave no reason of its own.
    static QString sessionExpiredText();

    bool isAuthenticated() const;
    std::optional<FirebaseUser> currentUser() const;
    bool isLoading() const;
    std::optional<QString> errorMessage() const;
    // The sign-in view takes a shown failure away when it empties its form.
    void clearErrorMessage() { setErrorMessage(std::nullopt); }

    // The current user's stored ID token; throws FirebaseAuthError(NotAuthenticated).
    QCoro::Task<QString> getIdToken();
    // The same for a client that may have lost its manager: none is nobody signed in. A plain
    // pointer: it is used before the first suspension only.
    static QCoro::Task<QString> idTokenOf(FirebaseAuthManager *manager);
    QCoro::Task<QString> getIdTokenForNonCriticalOperation();
    QCoro::Task<void> attemptSessionRecovery();
    // Adopts the stored session after checking it; never throws. A call made while a
    // restoration runs waits for that one and answers its result. Quiet leaves out the line
    // for an empty keychain.
    QCoro::Task<bool> restoreSession(bool quietWhenNothingStored = false);
    // Checks the token in memory with the backend (one request at most).
    QCoro::Task<SessionCheck> validateCurrentSession();
    QCoro::Task<void> signOut();
    // A check found nobody signed in: the published state says so (from "Unknown" at start).
    // Never signs out a session adopted meanwhile.
    void confirmSignedOut();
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
    // The periodic check is due: a session adopted or confirmed at least one interval ago.
    bool isSessionCheckDue() const;
    bool isRefreshing() const { return m_restoring || m_refreshing; }
    // Moves whenever the session in memory changes (sign-in, sign-out, adoption).
    quint64 sessionEpoch() const { return m_epoch; }

Q_SIGNALS:
    void isAuthenticatedChanged(bool value);
    void currentUserChanged();
    void isLoadingChanged(bool value);
    void errorMessageChanged();
    // A session was adopted or confirmed for this address (the authentication state follows).
    void sessionAdopted(const QString &email);
    // The session in memory was cleared (the authentication state follows).
    void sessionCleared();
    // The session was adopted or confirmed just now: the next periodic check is one interval away.
    void sessionChecked();
    // The backend refused the session: signed out, its stored copy removed. The reason is the
    // user text (the backend's, or sessionExpiredText()).
    void sessionRejected(const QString &reason);
    // A restoration ended with this result (callers that asked meanwhile wait for it).
    void restorationFinished(bool result);
    // The previous user's data must go: a sign-out, or another account signed in over it.
    void userDataCleared();
    // A user signed in or up (not a restoration): the moment to seed the default shortcuts.
    void userSignedIn();

private:
    void setCurrentUser(const std::optional<FirebaseUser> &user);
    void setIsAuthenticated(bool value)
    {
        assignAndNotify(this, m_isAuthenticated, value, &FirebaseAuthManager::isAuthenticatedChanged);
    }
    void setIsLoading(bool value)
    {
        assignAndNotify(this, m_isLoading, value, &FirebaseAuthManager::isLoadingChanged);
    }
    void setErrorMessage(const std::optional<QString> &value)
    {
        assignAndNotify(this, m_errorMessage, value, &FirebaseAuthManager::errorMessageChanged);
    }
    // One sign-up, sign-in or password reset: the loading flag is up while it runs and the error
    // message cleared; a failure leaves the text the user reads in the message and is rethrown.
    QCoro::Task<void> credentialCall(std::function<QCoro::Task<void>()> call,
                                     std::function<QString(const Error &)> failureText);

    void restoreValidSession(const FirebaseUser &user);
    void noteSessionCheck();
    void clearSession();
    QCoro::Task<void> refreshSessionIfNeeded();
    QCoro::Task<void> dropRejectedSession(QString reason);

    QCoro::Task<void> setAuthenticatedUser(const FirebaseUser &user);

    QPointer<KeychainManager> m_keychain;
    SessionValidator *m_validator;    // a child
    QPointer<UserMigrationManager> m_migration;
    QPointer<APIClient> m_api;
    Timings m_timings;
    Clock m_clock;
    SessionRestorer *m_restorer = nullptr; // a child
    bool m_isAuthenticated = false;
    std::optional<FirebaseUser> m_currentUser;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_restoring = false;
    bool m_refreshing = false;
    quint64 m_epoch = 0;
    QDateTime m_lastSessionCheck;
};

} // namespace vantrel
