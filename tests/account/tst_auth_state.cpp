#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "account/SessionSupervisor.h"
#include "app/AppServices.h"
#include "core/Console.h"
#include "core/NetworkMonitor.h"
#include "platform/fake/FakePathMonitor.h"
#include "platform/fake/FakeSystemEvents.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;

namespace {

const QString AuthenticationChanged = QStringLiteral("authenticationChanged");
const QString SignInNeeded = QStringLiteral("signInNeeded");

// Records what the authentication state and the session supervisor announce while alive.
struct Posted {
    // Signal names in arrival order, so tests compare both which signals fired and their sequence.
    QStringList names;
    // Receiver for both connections: when Posted is destroyed, the context goes with it and Qt
    // drops the connections, so later signals cannot touch names.
    QObject context;
    explicit Posted(TestEnvironment &world)
    {
        QObject::connect(world.account().authContext(), &AuthContext::authenticationChanged, &context,
                         [this] { names.append(AuthenticationChanged); });
        QObject::connect(world.account().session(), &SessionSupervisor::signInNeeded, &context,
                         [this] { names.append(SignInNeeded); });
    }
};

// Counts only token checks that carried a bearer; a check without one, like the second entry in
// periodicCheckAsksOnce, is not counted.
int validations(TestEnvironment &world)
{
    int n = 0;
    for (const auto &r : world.backend().requestsTo("GET", "/v2/auth/validate"))
        n += r.bearer().isEmpty() ? 0 : 1;
    return n;
}

// The session checks the stand-in saw: the internet probe and the token checks, marked
// "token" when they carried one.
QStringList sessionChecks(TestEnvironment &world)
{
    QStringList out;
    for (const auto &r : world.backend().requests()) {
        // The probe path is matched exactly, while the validate path is matched by suffix.
        if (r.path == "/")
            out << QString::fromUtf8(r.method + " /");
        else if (r.path.endsWith("/v2/auth/validate"))
            out << QString::fromUtf8(r.method + " validate" + (r.bearer().isEmpty() ? "" : " token"));
    }
    return out;
}

// Same helper as in the API client tests: starts the monitor, sets an unsatisfied path with no
// interfaces and waits until the monitor reports no connection.
void goOffline(TestEnvironment &world)
{
    auto *monitor = world.core().networkMonitor();
    monitor->start();
    QCoreApplication::processEvents();
    world.pathMonitor()->setPath(platform::NetworkPath{false, {}});
    QVERIFY(waitUntil([monitor] { return !monitor->isConnected(); }));
}

} // namespace

class AuthStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsTheSessionManager();
    void startCheckWithoutUser();
    void startCheckWithUser_data();
    void startCheckWithUser();
    void startCheckWithTokenlessUserAndNothingStored();
    void forceReAuthentication();
    void periodicCheckIsSpaced();
    void oneSessionCheckAtATime();
    void periodicCheckAsksOnce();
    void deletedAccountStaysGone();
};

void AuthStateTest::followsTheSessionManager()
{
    TestEnvironment world;
    auto *auth = world.account().authContext();
    // Before any write the status is Unknown; the first confirmSignedOut turns it into Needs
    // sign-in.
    QCOMPARE(auth->tokenStatus(), QStringLiteral("Unknown"));
    Posted posted(world);
    QSignalSpy spy(auth, &AuthContext::isAuthenticatedChanged);
    auto *manager = world.account().auth();
    // Every write announces, also one that changes nothing.
    manager->confirmSignedOut();
    manager->confirmSignedOut();
    QCOMPARE(auth->tokenStatus(), QStringLiteral("Needs sign-in"));
    signInTestUser(world);
    QCOMPARE(auth->currentUserEmail(), std::optional<QString>(kTestEmail));
    QCOMPARE(auth->tokenStatus(), QStringLiteral("Valid"));
    QCOMPARE(auth->authProvider(), AuthContext::AuthProvider::Firebase);
    // Another account signed in over the first one.
    signInTestUser(world, QStringLiteral("b@example.com"));
    QCOMPARE(auth->currentUserEmail(), std::optional<QString>(QStringLiteral("b@example.com")));
    // Each authenticationChanged is matched by one isAuthenticatedChanged, and signing in, even
    // over another account, never asks for sign-in.
    QCOMPARE(spy.size(), posted.names.size());
    QVERIFY(!posted.names.contains(SignInNeeded));
    await(manager->signOut());
    QCOMPARE(auth->tokenStatus(), QStringLiteral("Needs sign-in"));
    QCOMPARE(auth->authProvider(), AuthContext::AuthProvider::None);
    QVERIFY(!auth->currentUserEmail());
}

void AuthStateTest::startCheckWithoutUser()
{
    {
        TestEnvironment world;
        Posted posted(world);
        ConsoleCapture console;
        await(world.account().session()->checkAtStart());
        QCOMPARE(world.account().authContext()->tokenStatus(), QStringLiteral("Needs sign-in"));
        // An empty keychain gives exactly one change and no signInNeeded.
        QCOMPARE(posted.names, QStringList{AuthenticationChanged});
        QVERIFY(console.contains(QStringLiteral("[AuthContext] No authentication found - setting signed out")));
    }
    // A stored session is restored and marks the state signed in.
    TestEnvironment world;
    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    await(world.account().keychain()->storeSession(FirebaseUser{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}}));
    await(world.account().session()->checkAtStart());
    QCOMPARE(world.account().authContext()->currentUserEmail(), std::optional<QString>(kTestEmail));
}

void AuthStateTest::startCheckWithUser_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("line");
    QTest::newRow("offline") << true << QStringLiteral("[AuthContext] No internet connectivity, preserving session for offline use");
    QTest::newRow("online") << false << QStringLiteral("[AuthContext] Token validation successful");
}

void AuthStateTest::startCheckWithUser()
{
    QFETCH(bool, offline);
    QFETCH(QString, line);
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    // Tokens are revoked on the backend, so a check that asked would fail; the zero validations
    // below show none is asked.
    world.backend().revokeTokensOf(user.userId);
    if (offline)
        goOffline(world);
    world.backend().clearRequests();
    Posted posted(world);
    ConsoleCapture console;
    await(world.account().session()->checkAtStart());
    // The token in memory is all the start check asks for; the console says why it is kept.
    QVERIFY(world.account().authContext()->isAuthenticated());
    QVERIFY(posted.names.isEmpty());
    QCOMPARE(validations(world), 0);
    QVERIFY2(console.contains(line), qPrintable(console.lines().join(QLatin1Char('\n'))));
}

void AuthStateTest::startCheckWithTokenlessUserAndNothingStored()
{
    TestEnvironment world;
    signInTestUser(world);
    // A current user without a token and nothing in the keychain: no token can be had.
    auto *manager = world.account().auth();
    // Copies the signed-in user, drops its token and adopts the copy, then empties the keychain so
    // no token can be restored.
    FirebaseUser tokenless = *manager->currentUser();
    tokenless.idToken.reset();
    adoptStoredSession(world, tokenless);
    await(world.account().keychain()->clearSession());
    Posted posted(world);
    ConsoleCapture console;
    await(world.account().session()->checkAtStart());
    QVERIFY(!world.account().authContext()->isAuthenticated());
    // The state changes first and the supervisor asks for sign-in after it.
    QCOMPARE(posted.names, (QStringList{AuthenticationChanged, SignInNeeded}));
    QVERIFY(console.contains(QStringLiteral("[AuthContext] Session restoration failed - signing out")));
}

void AuthStateTest::forceReAuthentication()
{
    TestEnvironment world;
    signInTestUser(world);
    Posted posted(world);
    ConsoleCapture console;
    world.account().authContext()->forceReAuthentication();
    QCOMPARE(console.lines().value(0), QStringLiteral("[AuthContext] Forcing re-authentication"));
    // Both changes arrive after the call returns, hence the wait; the keychain check is polled for
    // the same reason.
    QVERIFY(waitUntil([&] { return posted.names.size() == 2; }));
    QCOMPARE(posted.names, (QStringList{AuthenticationChanged, AuthenticationChanged}));
    QVERIFY(waitUntil([&] { return !await(world.account().keychain()->loadSession()).has_value(); }));
}

void AuthStateTest::periodicCheckIsSpaced()
{
    TestEnvironment world;
    // The timer fires every 50 ms, but whether a check runs depends on elapsed time on the
    // injected clock, which stays frozen here.
    world.env().intervals.sessionCheck = 50ms;
    QDateTime now = QDateTime::currentDateTimeUtc();
    world.env().clock = [&now] { return now; };
    signInTestUser(world);
    world.account().session()->start();
    world.backend().clearRequests();
    QTest::qWait(200);
    QCOMPARE(validations(world), 0); // the clock stands still: less than one interval since the adoption
    // Moving the clock exactly one interval, 50 ms, is enough: a check runs and records the
    // clock's value as lastSessionCheck.
    now = now.addMSecs(50);
    QVERIFY(waitUntil([&] { return world.account().auth()->lastSessionCheck() == now; }));
    QVERIFY(validations(world) >= 1);
}

void AuthStateTest::oneSessionCheckAtATime()
{
    TestEnvironment world;
    world.env().intervals.sessionCheck = 20ms;
    QDateTime now = QDateTime::currentDateTimeUtc();
    world.env().clock = [&now] { return now; };
    signInTestUser(world);
    world.account().session()->start();
    // The validation answers late: the timer ticks many times, and the app is activated,
    // while the first check still waits for its answer.
    RouteOverride slow;
    // Each validation answers after 400 ms, about twenty timer ticks at 20 ms.
    slow.delayMs = 400;
    world.backend().overrideRoute("GET", "/v2/auth/validate", slow);
    world.backend().clearRequests();
    now = now.addSecs(60);
    QVERIFY(waitUntil([&] { return validations(world) >= 1; }));
    world.systemEvents()->simulateBecameActive();
    QVERIFY(waitUntil([&] { return world.account().auth()->lastSessionCheck() == now; }));
    // Despite the ticks and the activation, only one token check was sent.
    QCOMPARE(validations(world), 1);
}

void AuthStateTest::periodicCheckAsksOnce()
{
    TestEnvironment world;
    world.env().intervals.sessionCheck = 20ms;
    QDateTime now = QDateTime::currentDateTimeUtc();
    world.env().clock = [&now] { return now; };
    signInTestUser(world);
    auto *manager = world.account().auth();
    world.account().session()->start();
    world.backend().clearRequests();
    now = now.addSecs(60);
    QVERIFY(waitUntil([&] { return manager->lastSessionCheck() == now; }));
    // Lets any trailing requests land before the exact sequence is compared.
    QCoreApplication::processEvents();
    // Internet, backend, then the token: once.
    QCOMPARE(sessionChecks(world), (QStringList{"HEAD /", "GET validate", "GET validate token"}));
    QVERIFY(manager->isAuthenticated());
}

void AuthStateTest::deletedAccountStaysGone()
{
    TestEnvironment world;
    signInTestUser(world);
    auto *manager = world.account().auth();
    world.backend().clearRequests();
    // Takes effect without waiting: the checks right after it see the account gone from memory,
    // the state and the keychain.
    manager->forgetDeletedAccount();
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!manager->currentUser());
    QVERIFY(!world.account().authContext()->isAuthenticated());
    QVERIFY(!await(world.account().keychain()->loadSession()).has_value());
    // Nothing is asked of the backend, and no later trigger brings the account back.
    world.systemEvents()->simulateBecameActive();
    world.systemEvents()->simulateWake();
    QVERIFY(!await(manager->restoreSession()));
    QVERIFY(!manager->isAuthenticated());
    QCOMPARE(validations(world), 0);
}

QTEST_GUILESS_MAIN(AuthStateTest)
#include "tst_auth_state.moc"
