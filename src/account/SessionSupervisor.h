#pragma once

#include "account/SessionRecovery.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace vantrel {

class FirebaseAuthManager;
class KeychainManager;
class NetworkMonitor;

namespace platform {
class SystemEvents;
}

// The one owner of when the session is checked, restored or given up. It alone listens, for
// the session, to the start, the application becoming active, a wake from sleep, the network
// coming back, its periodic check and a request answered 401, and it runs one recovery at a
// time: an event that arrives while one runs either waits for its answer (the start check, a
// 401, the user's retry) or is dropped (the others: the running recovery answers it).
//
// The policy, per event:
// - Signed in: the token in memory is checked with the backend, once; the keychain is not
//   read. The periodic check does so only when the last check is one interval old and the
//   internet answers; the start check asks nothing of the network. A request answered 401
//   restores the stored session instead (it may hold a newer token): one read, one check.
//   That recovery is had once per token: a 401 for the token the last such recovery left in
//   use is answered "not usable" at once, with nothing read or asked (see recoverAfterUnauthorized).
// - Signed out: the stored session is restored (one keychain read; a token check unless
//   offline). Nothing stored, or a keychain that cannot be read, changes nothing; at the start
//   check it settles the published state as signed out.
// - Whatever the event, the stored session is removed only when the backend refused its
//   token, and then the user is told: signInNeeded(reason) is sent once, with the text the
//   sign-in view shows. A wake that leaves nobody signed in also asks for the sign-in view,
//   without a reason. Offline, an unreachable or failing backend keep the session as it is.
// - A sign-in or sign-out that happens while a recovery waits (for the keychain's unlock
//   prompt, say) wins: the recovery neither signs the new session out nor removes it.
// - What the sign-in view says about why it is shown is signInReason(): the reason of the last
//   signInNeeded() that gave one, until the session is cleared or adopted again. A user who
//   simply signed out reads nothing there.
class SessionSupervisor : public QObject, public SessionRecovery
{
    Q_OBJECT
public:
    struct Policy {
        std::chrono::milliseconds startDelay{1000};    // start() to the start check
        std::chrono::milliseconds wakeDelay{5000};     // a wake to its check: the network comes back first
        std::chrono::milliseconds checkInterval{30000}; // the periodic check's tick
        std::chrono::milliseconds joinWait{120000};    // the longest a caller waits for a running recovery
    };

    enum class Event { Start, Activation, Wake, NetworkBack, PeriodicTick, Unauthorized, Retry };
    Q_ENUM(Event)

    SessionSupervisor(FirebaseAuthManager *manager, KeychainManager *keychain, NetworkMonitor *network,
                      platform::SystemEvents *events, Policy policy, QObject *parent = nullptr);
    ~SessionSupervisor() override;

    // Starts the periodic check and, after its delay, the start check.
    void start();
    // The start check, run now unless it ran or runs already (then its answer is awaited).
    QCoro::Task<void> checkAtStart();
    // The user asked to read the saved sign-in again: the keychain may show its unlock prompt
    // again, even after the user dismissed it. True when a session was adopted.
    QCoro::Task<bool> retryStoredSession();
    // The bound of every loop between a refusing endpoint and the recovery (a 401, a
    // restoration, an adoption, a reload, a 401 again): one recovery per token. The keychain
    // holds the session this run signed in or restored, so a second restoration could only bring
    // back the token already in use, which the backend has just confirmed or kept; an endpoint
    // that refuses it anyway would refuse it again. So a 401 for the token the last recovery
    // after a 401 left in use answers false at once, with no keychain read and no request,
    // whatever the backend answers; restorations after 401s are then at most one per sign-in or
    // restoration, and a caller's requests are its own one re-send per call on its own timers.
    // The user reads the caller's failure text; a token the backend itself refuses is caught by
    // the periodic check, which signs out.
    QCoro::Task<bool> recoverAfterUnauthorized() override;
    // Another part found that nobody is signed in where a session was expected.
    void reportSignInRequired();

    // Why the sign-in view is shown: the text of a stored session that stopped working (the
    // backend's reason, or the session-expired text); empty when there is nothing to say.
    QString signInReason() const { return m_signInReason; }

    bool isSessionCheckScheduled() const { return m_checkTimer.isActive(); }
    bool isRecovering() const { return m_recovering; }

Q_SIGNALS:
    // The sign-in view must come up; reason is what it says why (empty: nothing to say).
    void signInNeeded(const QString &reason);
    // A recovery ended; true when a session is usable.
    void recoveryFinished(bool usable);
    void signInReasonChanged(const QString &reason);

private:
    void onEvent(Event event);
    QCoro::Task<bool> handle(Event event);
    QCoro::Task<bool> recover(Event event);
    QCoro::Task<bool> checkSignedIn(Event event);
    QCoro::Task<bool> restoreSignedOut(Event event);
    QCoro::Task<bool> restoreStored(bool quietWhenNothingStored);
    // The token in memory now (or its absence) had its recovery after a 401 already.
    bool hadRecoveryForCurrentToken() const;

    QPointer<FirebaseAuthManager> m_manager;
    QPointer<KeychainManager> m_keychain;
    QPointer<NetworkMonitor> m_network;
    Policy m_policy;
    void setSignInReason(const QString &reason);

    QString m_signInReason;
    QTimer m_checkTimer;
    QTimer m_startTimer;
    bool m_started = false;
    bool m_recovering = false;
    bool m_startChecked = false;
    bool m_signInAsked = false; // during the running recovery
    bool m_signInShown = false; // since the last adoption
    // A recovery after a 401 ran, and the token in use when it ended (none: nobody signed in).
    bool m_recoveredAfter401 = false;
    std::optional<QString> m_tokenAfter401;
};

} // namespace vantrel
