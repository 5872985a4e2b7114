#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "app/AppServices.h"
#include "app/HotkeyManager.h"
#include "core/Console.h"
#include "core/NetworkMonitor.h"
#include "core/VersionManager.h"
#include "history/PromptHistoryManager.h"
#include "platform/fake/FakePathMonitor.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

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
};

void AppServicesTest::makingTheGraphStartsNothing()
{
    TestEnvironment world;
    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    AppServices &services = world.services();
    services.keychain()->storeSession(FirebaseUser{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}});

    // shared() hands out the root's instances.
    QCOMPARE(testing::service<FirebaseAuthManager>(), services.auth());
    QCOMPARE(testing::service<CloudShortcutStoreV2>(), services.shortcuts());
    QCOMPARE(HotkeyManager::shared(), services.hotkeys());

    QCoreApplication::processEvents();
    QVERIFY(!world.pathMonitor()->started());
    QVERIFY(world.backend().requests().isEmpty());
    QVERIFY(!services.auth()->isAuthenticated());
    QVERIFY(!services.shortcuts()->lastSyncTime());
}

void AppServicesTest::startRestoresTheSessionAndLoadsWhatFollowsIt()
{
    TestEnvironment world;
    world.env().intervals.sessionRestoreAfterStart = 10ms;
    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    AppServices &services = world.services();
    services.keychain()->storeSession(FirebaseUser{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}});

    services.start();
    services.start(); // once is all it takes
    QVERIFY(world.pathMonitor()->started());
    QVERIFY(waitUntil([&] { return services.auth()->isAuthenticated(); }));
    QVERIFY(waitUntil([&] { return services.shortcuts()->lastSyncTime().has_value(); }));
    QVERIFY(world.backend().waitForRequest("GET", QStringLiteral("/v1/version/check")));
}

void AppServicesTest::signOutClearsHistoryThroughTheGraph()
{
    TestEnvironment world;
    AppServices &services = world.services();
    signInTestUser(world);
    ConsoleCapture console;
    await(services.auth()->signOut());
    QVERIFY(console.contains(QStringLiteral("📚 PromptHistoryManager: Clearing all cached data")));
}

QTEST_GUILESS_MAIN(AppServicesTest)
#include "tst_app_services.moc"
