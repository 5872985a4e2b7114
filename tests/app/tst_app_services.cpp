#include "account/FirebaseAuthManager.h"
#include "account/AccountServices.h"
#include "account/KeychainManager.h"
#include "account/SessionSupervisor.h"
#include "account/AuthContext.h"
#include "app/AppServices.h"
#include "app/DesktopServices.h"
#include "app/HotkeyManager.h"
#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/NetworkMonitor.h"
#include "core/VersionManager.h"
#include "history/PromptHistoryManager.h"
#include "platform/fake/FakePathMonitor.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/ContentServices.h"
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>


using namespace vantrel;
using namespace vantrel::testing;
using namespace std::chrono_literals;

class AppServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void makingTheGraphStartsNothing();
    void startRestoresTheSessionAndLoadsWhatFollowsIt();
    void signOutClearsHistoryThroughTheGraph();
    void aLayerMakesOnlyWhatItNeeds();
    void theContentLayersConnectionReachesTheSupervisor();
    void twoCompositionsShareNothing();
};

void AppServicesTest::makingTheGraphStartsNothing()
{
    TestEnvironment world;
    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    AppServices &services = world.services();
    services.account().keychain()->storeSession(FirebaseUser{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}});

    // The world's layers are the root's.
    QCOMPARE(world.account().auth(), services.account().auth());
    QCOMPARE(world.content().shortcuts(), services.content().shortcuts());
    QCOMPARE(world.desktop().hotkeys(), services.desktop().hotkeys());

    QCoreApplication::processEvents();
    QVERIFY(!world.pathMonitor()->started());
    QVERIFY(world.backend().requests().isEmpty());
    QVERIFY(!services.account().auth()->isAuthenticated());
    QVERIFY(!services.content().shortcuts()->lastSyncTime());
}

void AppServicesTest::startRestoresTheSessionAndLoadsWhatFollowsIt()
{
    TestEnvironment world;
    world.env().intervals.sessionRestoreAfterStart = 10ms;
    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    AppServices &services = world.services();
    services.account().keychain()->storeSession(FirebaseUser{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}});

    services.start();
    services.start(); // once is all it takes
    QVERIFY(world.pathMonitor()->started());
    QVERIFY(waitUntil([&] { return services.account().auth()->isAuthenticated(); }));
    QVERIFY(waitUntil([&] { return services.content().shortcuts()->lastSyncTime().has_value(); }));
    QVERIFY(world.backend().waitForRequest("GET", QStringLiteral("/v1/version/check")));
}

void AppServicesTest::signOutClearsHistoryThroughTheGraph()
{
    TestEnvironment world;
    AppServices &services = world.services();
    services.content();
    signInTestUser(world);
    ConsoleCapture console;
    await(services.account().auth()->signOut());
    QVERIFY(console.contains(QStringLiteral("📚 PromptHistoryManager: Clearing all cached data")));
}

void AppServicesTest::aLayerMakesOnlyWhatItNeeds()
{
    // The content layer made and a user signed in, but not started: the shortcut list does not
    // follow the sign-in and nothing is seeded.
    TestEnvironment world;
    ContentServices &content = world.content();
    signInTestUser(world);
    QTest::qWait(50);
    QCOMPARE(world.backend().countOf("POST", QStringLiteral("/v2/shortcuts/seed-defaults")), 0);
    QCOMPARE(world.backend().countOf("GET", QStringLiteral("/v2/shortcuts")), 0);
    QVERIFY(!content.shortcuts()->lastSyncTime());

    // Started, it follows the session from its current state on.
    content.start();
    QVERIFY(waitUntil([&] { return content.shortcuts()->lastSyncTime().has_value(); }));
}

void AppServicesTest::theContentLayersConnectionReachesTheSupervisor()
{
    // The store's refusal reaches the supervisor through the connection the content layer makes,
    // the same in the application and in every test that builds that layer.
    TestEnvironment world;
    ContentServices &content = world.content();
    QSignalSpy needed(world.account().session(), &SessionSupervisor::signInNeeded);
    Q_EMIT content.shortcuts()->signInRequired();
    QCOMPARE(needed.size(), 1);
}

void AppServicesTest::twoCompositionsShareNothing()
{
    TestEnvironment first;
    TestEnvironment second;
    QVERIFY(&first.env() != &second.env());
    QVERIFY(first.env().network() != second.env().network());
    QVERIFY(first.account().auth() != second.account().auth());
    QVERIFY(first.content().history() != second.content().history());
    QVERIFY(first.core().networkMonitor() != second.core().networkMonitor());

    // A sign-in in one is not seen by the other, nor does the other's backend hear of it.
    signInTestUser(first);
    QVERIFY(first.account().auth()->isAuthenticated());
    QVERIFY(!second.account().auth()->isAuthenticated());
    QVERIFY(!second.account().authContext()->isAuthenticated());
    QVERIFY(second.backend().requests().isEmpty());
}

QTEST_GUILESS_MAIN(AppServicesTest)
#include "tst_app_services.moc"
