#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "core/Console.h"
#include "core/NetworkMonitor.h"
#include "core/NotificationCenter.h"
#include "platform/fake/FakePathMonitor.h"
#include "platform/fake/FakeSystemEvents.h"

#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

struct Posted {
    QStringList names;
    QObject context;
    Posted()
    {
        for (const QString &name : {Notifications::AuthenticationChanged, Notifications::SignInRequired})
            NotificationCenter::shared()->observe(name, &context, [this](const Notification &n) { names.append(n.name); });
    }
};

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
        if (r.path == "/")
            out << QString::fromUtf8(r.method + " /");
        else if (r.path.endsWith("/v2/auth/validate"))
            out << QString::fromUtf8(r.method + " validate" + (r.bearer().isEmpty() ? "" : " token"));
    }
    return out;
}

void goOffline(TestEnvironment &world)
{
    auto *monitor = NetworkMonitor::shared();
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
    void settersWriteAndPostEveryTime();
    void checkWithoutUser();
    void checkWithUserOffline();
    void checkWithUserTokenFailsAndRestorationFails();
    void forceReAuthentication();
    void becameActiveValidatesOrRestores();
    void wakeAndNetworkRestore();
    void periodicCheckIsSpaced();
    void oneSessionCheckAtATime();
    void periodicCheckSendsTheTokenFirst_data();
    void periodicCheckSendsTheTokenFirst();
    void deletedAccountStaysGone();
};

void AuthStateTest::settersWriteAndPostEveryTime()
{
    TestEnvironment world;
    auto *auth = AuthContext::shared();
    QCOMPARE(auth->tokenStatus(), QStringLiteral("Unknown"));
    Posted posted;
    QSignalSpy spy(auth, &AuthContext::isAuthenticatedChanged);
    auth->setSignedOut();
    auth->setSignedOut();
    auth->setAuthenticated(QStringLiteral("a@example.com"), AuthContext::AuthProvider::Firebase);
    auth->setAuthenticated(QStringLiteral("b@example.com"), AuthContext::AuthProvider::Firebase);
    QCOMPARE(spy.size(), 4);
    QCOMPARE(posted.names.size(), 4);
    QCOMPARE(auth->currentUserEmail(), std::optional<QString>(QStringLiteral("b@example.com")));
    QCOMPARE(auth->tokenStatus(), QStringLiteral("Valid"));
    KeychainManager::shared()->storeSession(FirebaseUser{"u", "b@example.com", {}, true, {}, {}});
    auth->setUnauthenticated();
    QCOMPARE(auth->tokenStatus(), QStringLiteral("Needs sign-in"));
    QCOMPARE(auth->authProvider(), AuthContext::AuthProvider::None);
    QVERIFY(await(KeychainManager::shared()->hasSession()));
}

void AuthStateTest::checkWithoutUser()
{
    TestEnvironment world;
    Posted posted;
    await(AuthContext::shared()->checkAuthenticationStatus());
    QCOMPARE(AuthContext::shared()->tokenStatus(), QStringLiteral("Needs sign-in"));
    QCOMPARE(posted.names, QStringList{Notifications::AuthenticationChanged});

    // A stored session is restored and marks the state signed in.
    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    KeychainManager::shared()->storeSession(FirebaseUser{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}});
    await(AuthContext::shared()->checkAuthenticationStatus());
    QCOMPARE(AuthContext::shared()->currentUserEmail(), std::optional<QString>(kTestEmail));
}

void AuthStateTest::checkWithUserOffline()
{
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    world.backend().revokeTokensOf(user.userId);
    goOffline(world);
    world.backend().clearRequests();
    Posted posted;
    await(AuthContext::shared()->checkAuthenticationStatus());
    QVERIFY(AuthContext::shared()->isAuthenticated());
    QCOMPARE(posted.names, QStringList{Notifications::AuthenticationChanged});
    QCOMPARE(validations(world), 0);
}

void AuthStateTest::checkWithUserTokenFailsAndRestorationFails()
{
    TestEnvironment world;
    signInTestUser(world);
    // A current user without a token and nothing in the keychain: no token can be had.
    auto *manager = FirebaseAuthManager::shared();
    FirebaseUser tokenless = *manager->currentUser();
    tokenless.idToken.reset();
    adoptStoredSession(world, tokenless);
    KeychainManager::shared()->clearSession();
    Posted posted;
    ConsoleCapture console;
    await(AuthContext::shared()->checkAuthenticationStatus());
    QVERIFY(!AuthContext::shared()->isAuthenticated());
    QCOMPARE(posted.names, (QStringList{Notifications::AuthenticationChanged, Notifications::SignInRequired}));
    QVERIFY(console.contains(QStringLiteral("[AuthContext] Session restoration failed - signing out")));
}

void AuthStateTest::forceReAuthentication()
{
    TestEnvironment world;
    signInTestUser(world);
    Posted posted;
    ConsoleCapture console;
    AuthContext::shared()->forceReAuthentication();
    QCOMPARE(console.lines().value(0), QStringLiteral("[AuthContext] Forcing re-authentication"));
    QVERIFY(waitUntil([&] { return posted.names.size() == 2; }));
    QCOMPARE(posted.names, (QStringList{Notifications::AuthenticationChanged, Notifications::AuthenticationChanged}));
    QVERIFY(!await(KeychainManager::shared()->hasSession()));
}

void AuthStateTest::becameActiveValidatesOrRestores()
{
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    world.backend().clearRequests();
    world.systemEvents()->simulateBecameActive();
    QVERIFY(waitUntil([&] { return validations(world) == 1; }));

    // Signed out in memory with a stored session: a restoration adopts it again.
    auto *manager = FirebaseAuthManager::shared();
    manager->forgetDeletedAccount();
    KeychainManager::shared()->storeSession(user);
    world.systemEvents()->simulateBecameActive();
    QVERIFY(waitUntil([&] { return manager->isAuthenticated(); }));
    QCOMPARE(manager->currentUser()->email, user.email);
}

void AuthStateTest::wakeAndNetworkRestore()
{
    TestEnvironment world;
    auto *manager = FirebaseAuthManager::shared();
    world.systemEvents()->simulateWake();
    QTest::qWait(100);
    QCOMPARE(validations(world), 0); // nothing stored: nothing to do

    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    KeychainManager::shared()->storeSession(FirebaseUser{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}});
    world.systemEvents()->simulateWake();
    QVERIFY(waitUntil([&] { return manager->isAuthenticated(); }));

    const FirebaseUser restored = *manager->currentUser();
    manager->forgetDeletedAccount();
    KeychainManager::shared()->storeSession(restored);
    NotificationCenter::shared()->post(Notifications::NetworkConnectionRestored);
    QVERIFY(waitUntil([&] { return manager->isAuthenticated(); }));
}

void AuthStateTest::periodicCheckIsSpaced()
{
    TestEnvironment world;
    world.env().intervals.sessionCheck = 50ms;
    QDateTime now = QDateTime::currentDateTimeUtc();
    world.env().clock = [&now] { return now; };
    signInTestUser(world);
    FirebaseAuthManager::shared()->start();
    world.backend().clearRequests();
    QTest::qWait(200);
    QCOMPARE(validations(world), 0); // the clock stands still: less than one interval since the adoption
    now = now.addMSecs(50);
    QVERIFY(waitUntil([&] { return FirebaseAuthManager::shared()->lastSessionCheck() == now; }));
    QVERIFY(validations(world) >= 1);
}

void AuthStateTest::oneSessionCheckAtATime()
{
    TestEnvironment world;
    world.env().intervals.sessionCheck = 20ms;
    QDateTime now = QDateTime::currentDateTimeUtc();
    world.env().clock = [&now] { return now; };
    signInTestUser(world);
    FirebaseAuthManager::shared()->start();
    // The validation answers late: both timers tick many times, and the app is activated,
    // while the first check still waits for its answer.
    RouteOverride slow;
    slow.delayMs = 400;
    world.backend().overrideRoute("GET", "/v2/auth/validate", slow);
    world.backend().clearRequests();
    now = now.addSecs(60);
    QVERIFY(waitUntil([&] { return validations(world) >= 1; }));
    world.systemEvents()->simulateBecameActive();
    QVERIFY(waitUntil([&] { return FirebaseAuthManager::shared()->lastSessionCheck() == now; }));
    QCOMPARE(validations(world), 1);
}

void AuthStateTest::periodicCheckSendsTheTokenFirst_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("confirmed") << QList<int>{} << QStringList{"GET validate token"};
    // What did not confirm is checked the full way: internet, backend, then the token.
    QTest::newRow("not confirmed")
        << QList<int>{500} << QStringList{"GET validate token", "HEAD /", "GET validate", "GET validate token"};
}

void AuthStateTest::periodicCheckSendsTheTokenFirst()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, requests);
    TestEnvironment world;
    world.env().intervals.sessionCheck = 20ms;
    QDateTime now = QDateTime::currentDateTimeUtc();
    world.env().clock = [&now] { return now; };
    signInTestUser(world);
    auto *manager = FirebaseAuthManager::shared();
    manager->start();
    world.backend().module<StandInAccounts>().scriptedValidations = answers;
    world.backend().clearRequests();
    now = now.addSecs(60);
    QVERIFY(waitUntil([&] { return manager->lastSessionCheck() == now; }));
    QCoreApplication::processEvents();
    QCOMPARE(sessionChecks(world), requests);
    QVERIFY(manager->isAuthenticated());
}

QTEST_GUILESS_MAIN(AuthStateTest)
void AuthStateTest::deletedAccountStaysGone()
{
    TestEnvironment world;
    signInTestUser(world);
    auto *manager = FirebaseAuthManager::shared();
    world.backend().clearRequests();
    manager->forgetDeletedAccount();
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!manager->currentUser());
    QVERIFY(!AuthContext::shared()->isAuthenticated());
    QVERIFY(!await(KeychainManager::shared()->hasSession()));
    // Nothing is asked of the backend, and no later trigger brings the account back.
    world.systemEvents()->simulateBecameActive();
    world.systemEvents()->simulateWake();
    QVERIFY(!await(manager->restoreSession()));
    QVERIFY(!manager->isAuthenticated());
    QCOMPARE(validations(world), 0);
}

#include "tst_auth_state.moc"
