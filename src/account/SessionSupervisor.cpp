#include "account/SessionSupervisor.h"
#include "account/AuthLog.h"

#include "account/AuthContext.h"

#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "core/Console.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/NetworkMonitor.h"
#include "core/SignalWait.h"
#include "core/platform/SystemEvents.h"

#include <QScopeGuard>

namespace vantrel {

namespace {
void supervisorDebug(const QString &text) { qCDebug(Log::auth()).noquote() << text; }
void print(const QString &line) { Console::line(AuthContext::consolePrefix + line); }
}

SessionSupervisor::SessionSupervisor(FirebaseAuthManager *manager, KeychainManager *keychain, NetworkMonitor *network,
                                     platform::SystemEvents *events, Policy policy, QObject *parent)
    : QObject(parent), m_manager(manager), m_keychain(keychain), m_network(network), m_policy(policy)
{
    m_checkTimer.setInterval(policy.checkInterval);
    // Never early: a tick before the interval has passed since the last check would be skipped.
    m_checkTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { onEvent(Event::PeriodicTick); });
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(policy.startDelay);
    connect(&m_startTimer, &QTimer::timeout, this, [this] { launch(checkAtStart(), this); });

    if (events) {
        connect(events, &platform::SystemEvents::becameActive, this, [this] {
            supervisorDebug(QStringLiteral("App became active, checking session..."));
            onEvent(Event::Activation);
        });
        connect(events, &platform::SystemEvents::didWake, this, [this] {
            qCInfo(Log::app) << "System woke from sleep - initiating authentication recovery";
            supervisorDebug(QStringLiteral("App woke from sleep, checking session..."));
            QTimer::singleShot(m_policy.wakeDelay, this, [this] { onEvent(Event::Wake); });
        });
    }
    if (network)
        connect(network, &NetworkMonitor::connectionRestored, this, [this] {
            supervisorDebug(QStringLiteral("Network connection restored, attempting session restoration..."));
            onEvent(Event::NetworkBack);
        });

    // The periodic check counts from the last adoption or confirmation. Before start() it runs
    // only while a session is adopted.
    connect(manager, &FirebaseAuthManager::sessionAdopted, this, [this] {
        m_signInShown = false;
        setSignInReason(QString());
        m_checkTimer.start();
    });
    // The sign-in view, once asked for, stays until a session is adopted: asking again says nothing new.
    connect(this, &SessionSupervisor::signInNeeded, this, [this](const QString &reason) {
        m_signInShown = true;
        if (!reason.isEmpty())
            setSignInReason(reason);
    });
    connect(manager, &FirebaseAuthManager::sessionChecked, this, [this] {
        // A tick left on its old phase would find less than an interval gone, skip, and leave
        // twice the interval between checks.
        if (m_checkTimer.isActive())
            m_checkTimer.start();
    });
    // A sign-out clears the reason; a refusal that signs out gives its own right after. (A
    // check that only settles the state as signed out is no sign-out: it keeps the reason.)
    connect(manager, &FirebaseAuthManager::userDataCleared, this, [this] { setSignInReason(QString()); });
    connect(manager, &FirebaseAuthManager::sessionCleared, this, [this] {
        if (!m_started)
            m_checkTimer.stop();
    });
    connect(manager, &FirebaseAuthManager::sessionRejected, this, [this](const QString &reason) {
        m_signInAsked = true;
        Q_EMIT signInNeeded(reason);
    });
}

SessionSupervisor::~SessionSupervisor() = default;

void SessionSupervisor::setSignInReason(const QString &reason)
{
    if (m_signInReason == reason)
        return;
    m_signInReason = reason;
    Q_EMIT signInReasonChanged(reason);
}

void SessionSupervisor::start()
{
    if (m_started)
        return;
    m_started = true;
    m_checkTimer.start();
    m_startTimer.start();
}

void SessionSupervisor::onEvent(Event event)
{
    // Nobody awaits these: a recovery already running answers them.
    if (m_recovering)
        return;
    launch(handle(event), this);
}

QCoro::Task<void> SessionSupervisor::checkAtStart()
{
    QPointer<SessionSupervisor> self(this);
    m_startTimer.stop();
    if (m_startChecked && !m_recovering)
        co_return;
    m_startChecked = true;
    co_await handle(Event::Start);
}

QCoro::Task<bool> SessionSupervisor::retryStoredSession()
{
    if (m_keychain)
        m_keychain->allowUnlockPrompt();
    co_return co_await handle(Event::Retry);
}

QCoro::Task<bool> SessionSupervisor::recoverAfterUnauthorized()
{
    co_return co_await handle(Event::Unauthorized);
}

void SessionSupervisor::reportSignInRequired()
{
    // A running recovery settles whether the user must sign in, and says so once.
    if (m_recovering || !m_manager)
        return;
    // Still signed in: the backend refused a request, which is checked as any 401 is, once per
    // token. The session stays: the caller has told the user its request was refused.
    if (m_manager->isAuthenticated()) {
        if (!hadRecoveryForCurrentToken())
            onEvent(Event::Unauthorized);
        return;
    }
    if (m_signInShown)
        return;
    qCInfo(Log::auth) << "Sign-in required: no session could be had";
    Q_EMIT signInNeeded(QString());
}

bool SessionSupervisor::hadRecoveryForCurrentToken() const
{
    if (!m_manager || !m_recoveredAfter401)
        return false;
    const auto user = m_manager->currentUser();
    return (user ? user->idToken : std::nullopt) == m_tokenAfter401;
}

QCoro::Task<bool> SessionSupervisor::handle(Event event)
{
    QPointer<SessionSupervisor> self(this);
    // The bound of the loop a refusing endpoint and the reactions to a recovery could form: one
    // recovery after a 401 per token, whatever the backend answers (see recoverAfterUnauthorized).
    if (event == Event::Unauthorized && !m_recovering && hadRecoveryForCurrentToken()) {
        supervisorDebug(QStringLiteral("A request was refused with the token its last recovery left in use: no further recovery"));
        co_return false;
    }
    if (m_recovering) {
        // One recovery at a time: its answer is this event's too.
        const auto usable = co_await waitForSignalValue<bool>(this, &SessionSupervisor::recoveryFinished, m_policy.joinWait);
        if (!self || !m_manager)
            co_return false;
        if (event == Event::Start && !m_manager->isAuthenticated())
            m_manager->confirmSignedOut();
        // The user's retry asks the keychain once more, whatever the other recovery found.
        if (event != Event::Retry || m_recovering)
            co_return usable.value_or(m_manager->isAuthenticated());
    }
    if (!m_manager)
        co_return false;
    m_recovering = true;
    m_signInAsked = false;
    bool usable = false;
    const auto finish = qScopeGuard([self, &usable] {
        if (!self)
            return;
        self->m_recovering = false;
        Q_EMIT self->recoveryFinished(usable);
    });
    usable = co_await recover(event);
    if (self && event == Event::Unauthorized && m_manager) {
        const auto user = m_manager->currentUser();
        m_recoveredAfter401 = true;
        m_tokenAfter401 = user ? user->idToken : std::nullopt;
    }
    co_return usable;
}

QCoro::Task<bool> SessionSupervisor::recover(Event event)
{
    if (event == Event::Start)
        print(QStringLiteral("Checking authentication status..."));
    if (m_manager->isAuthenticated())
        co_return co_await checkSignedIn(event);
    co_return co_await restoreSignedOut(event);
}

QCoro::Task<bool> SessionSupervisor::checkSignedIn(Event event)
{
    QPointer<SessionSupervisor> self(this);
    QPointer<FirebaseAuthManager> manager = m_manager;
    const auto user = manager->currentUser();
    if (event == Event::Unauthorized) {
        // The stored session may carry a token the one in memory does not: one restoration
        // (one keychain read, one token check), and the caller re-sends once when it adopted.
        const bool restored = co_await restoreStored(true);
        co_return self && restored;
    }
    if (event == Event::Start) {
        // The token in memory is all the start check asks for: the network is not needed.
        print(QStringLiteral("Found Firebase user with email: ") + Log::priv(user ? user->email : QString()));
        if (user && user->idToken) {
            // Kept either way; what the connectivity monitor last saw (no probe) says which.
            if (m_network && m_network->isKnownOffline())
                print(QStringLiteral("No internet connectivity, preserving session for offline use"));
            else
                print(QStringLiteral("Token validation successful"));
            co_return true;
        }
        print(QStringLiteral("Token validation failed: User is not authenticated"));
        print(QStringLiteral("Attempting session restoration..."));
        const bool restored = co_await restoreStored(false);
        if (!self || !manager)
            co_return false;
        if (restored && manager->currentUser() && manager->currentUser()->idToken) {
            print(QStringLiteral("Session restoration successful"));
            co_return true;
        }
        print(QStringLiteral("Session restoration failed - signing out"));
        co_await manager->signOut();
        if (self && !m_signInAsked) {
            m_signInAsked = true;
            Q_EMIT signInNeeded(FirebaseAuthManager::sessionExpiredText());
        }
        co_return false;
    }
    if (event == Event::PeriodicTick) {
        if (!manager->isSessionCheckDue())
            co_return true;
        QPointer<NetworkMonitor> network = m_network;
        const bool online = network ? co_await network->checkInternetConnectivity() : true;
        if (!self || !manager)
            co_return false;
        if (!online) {
            supervisorDebug(QStringLiteral("No internet connectivity, skipping session validation to preserve session"));
            co_return true;
        }
    }
    const auto check = co_await manager->validateCurrentSession();
    if (!self || !manager)
        co_return false;
    switch (check) {
    case FirebaseAuthManager::SessionCheck::Confirmed:
    case FirebaseAuthManager::SessionCheck::Kept:
        co_return manager->isAuthenticated();
    case FirebaseAuthManager::SessionCheck::Rejected:
        co_return false;
    case FirebaseAuthManager::SessionCheck::NoSession:
        break;
    }
    co_return manager->isAuthenticated();
}

QCoro::Task<bool> SessionSupervisor::restoreSignedOut(Event event)
{
    QPointer<SessionSupervisor> self(this);
    QPointer<FirebaseAuthManager> manager = m_manager;
    switch (event) {
    case Event::Start:
        print(QStringLiteral("No authentication found - attempting session restoration..."));
        break;
    case Event::Activation:
        supervisorDebug(QStringLiteral("App became active but not authenticated, attempting session restoration..."));
        break;
    case Event::Wake:
        qCInfo(Log::app) << "Network should be ready, attempting session restoration...";
        break;
    case Event::NetworkBack:
        supervisorDebug(QStringLiteral("Network restored, attempting session restoration..."));
        break;
    case Event::PeriodicTick:
        if (!manager->isSessionCheckDue())
            co_return false;
        break;
    case Event::Unauthorized:
    case Event::Retry:
        break;
    }
    // The triggers only ask whether a session is stored: an empty keychain is no news there.
    const bool quiet = event != Event::Start && event != Event::Retry;
    const bool restored = co_await restoreStored(quiet);
    if (!self || !manager)
        co_return false;
    switch (event) {
    case Event::Start:
        if (restored) {
            print(QStringLiteral("Session restoration successful"));
        } else {
            print(QStringLiteral("No authentication found - setting signed out"));
            authInfo(QStringLiteral("No valid session found on startup"));
            manager->confirmSignedOut();
        }
        break;
    case Event::Wake:
        if (restored) {
            qCInfo(Log::app) << "Session restored successfully after wake from sleep";
        } else {
            qCCritical(Log::app) << "Session restoration failed after wake from sleep";
            qCCritical(Log::app) << "Authentication failed after wake from sleep - user needs to sign in";
            if (!m_signInAsked && !m_signInShown) {
                m_signInAsked = true;
                Q_EMIT signInNeeded(QString());
            }
        }
        break;
    case Event::NetworkBack:
        if (restored)
            authInfo(QStringLiteral("Session successfully restored after network reconnection"));
        break;
    default:
        break;
    }
    co_return restored;
}

QCoro::Task<bool> SessionSupervisor::restoreStored(bool quietWhenNothingStored)
{
    QPointer<FirebaseAuthManager> manager = m_manager;
    if (!manager)
        co_return false;
    // The one place a restoration of the stored session starts.
    co_return co_await manager->restoreSession(quietWhenNothingStored);
}

} // namespace vantrel
