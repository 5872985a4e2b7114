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
#include "platform/fake/MemorySecretStore.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/ContentServices.h"
#include "AccountTesting.h"
#include "MessageCapture.h"
#include "StandInAccounts.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>


using namespace vantrel;
using namespace vantrel::testing;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(vantrel::testing::RouteOverride)

class AppServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void makingTheGraphStartsNothing();
    void startRestoresTheSessionAndLoadsWhatFollowsIt();
    void signOutClearsHistoryThroughTheGraph();
    void aLayerMakesOnlyWhatItNeeds();
    void theContentLayersConnectionReachesTheSupervisor();
    void aFirstSignInShowsTheDefaultsItSeeds_data();
    void aFirstSignInShowsTheDefaultsItSeeds();
    void aRefusedReloadAfterSeedingStartsNoOther();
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

void AppServicesTest::aFirstSignInShowsTheDefaultsItSeeds_data()
{
    QTest::addColumn<bool>("seededBefore");       // the account has its defaults before the sign-in
    QTest::addColumn<RouteOverride>("seeding");   // how the backend treats the sign-in's seeding
    QTest::addColumn<bool>("otherDevice");        // another device seeds the account while this seeding is under way
    QTest::addColumn<int>("timeoutMs");           // the client's request time-out; 0: the test environment's
    QTest::addColumn<int>("shown");
    // The backend writes the defaults only after it has answered the list the sign-in loads.
    const RouteOverride late{.times = 1, .held = true, .actOnRelease = true};
    QTest::newRow("defaults written after the first list") << false << late << false << 0 << 3;
    QTest::newRow("account seeded already: nothing created") << true << late << false << 0 << 3;
    QTest::newRow("seeding failed")
        << false << RouteOverride{.status = 500, .body = QByteArray(R"({"error":"internal","message":"boom"})"), .times = 1, .held = true}
        << false << 0 << 0;
    QTest::newRow("seeding refused")
        << false << RouteOverride{.status = 200, .body = QByteArray(R"({"success":false,"message":"not now"})"), .times = 1, .held = true}
        << false << 0 << 0;
    // The backend wrote the defaults, and its answer was lost on the way.
    QTest::newRow("answer lost: connection closed")
        << false << RouteOverride{.drop = true, .times = 1, .held = true, .actOnRelease = true} << false << 0 << 3;
    QTest::newRow("answer lost: connection reset")
        << false << RouteOverride{.times = 1, .resetAfterHandling = true, .held = true, .actOnRelease = true} << false << 0 << 3;
    QTest::newRow("answer lost: gateway time-out")
        << false
        << RouteOverride{.status = 504, .body = QByteArray("<html>Gateway Time-out</html>"), .times = 1, .held = true, .actOnRelease = true}
        << false << 0 << 3;
    // The seeding must be carried out before the client gives up on it: the time-out leaves the
    // sign-in's list ample time to be read first.
    QTest::newRow("answer lost: after the client's time-out")
        << false << RouteOverride{.delayMs = 3000, .times = 1, .held = true, .actOnRelease = true} << false << 3000 << 3;
    // Two devices of a new account sign in at once: the other one's seeding wrote the defaults
    // after this one's list was read, and this one's finds them there.
    QTest::newRow("another device seeded first: nothing created") << false << late << true << 0 << 3;
}

// The list a sign-in loads may be answered before the seeding beside it has written the
// defaults, and what the seeding answers does not tell whether they exist now (its answer lost,
// another device's seeding first). Whatever it answered, the list is read once more, at once
// rather than at the next sync, and only once.
void AppServicesTest::aFirstSignInShowsTheDefaultsItSeeds()
{
    QFETCH(bool, seededBefore);
    QFETCH(RouteOverride, seeding);
    QFETCH(bool, otherDevice);
    QFETCH(int, timeoutMs);
    QFETCH(int, shown);
    TestEnvironment world;
    if (timeoutMs > 0)
        world.env().intervals.requestTimeout = std::chrono::milliseconds(timeoutMs);
    StandInBackend &backend = world.backend();
    QString userId;
    if (seededBefore || otherDevice)
        userId = backend.module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    if (seededBefore)
        backend.module<StandInShortcuts>().seedDefaults(userId);
    backend.overrideRoute("POST", QStringLiteral("/v2/shortcuts/seed-defaults"), seeding);
    AppServices &services = world.services();
    services.start();
    CloudShortcutStoreV2 *store = services.content().shortcuts();
    const auto lists = [&] { return int(backend.requestsMatching("GET", QStringLiteral("/v2/shortcuts")).size()); };
    MessageCapture log;

    signInTestUser(world);
    // The sign-in's own list is shown while the seeding is still at work.
    QVERIFY(waitUntil([&] { return store->lastSyncTime() && !store->isLoading() && backend.heldAnswers() == 1; }));
    QCOMPARE(lists(), 1);
    QCOMPARE(store->shortcuts().size(), seededBefore ? 3 : 0);

    if (otherDevice)
        backend.module<StandInShortcuts>().seedDefaults(userId);
    backend.releaseHeldAnswers();
    QVERIFY(waitUntil([&] {
        for (const QString &line : log.lines())
            if (line.contains(QLatin1String("Default shortcuts seed")) || line.contains(QLatin1String("Failed to seed default shortcuts")))
                return true;
        return false;
    }, 10000));
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == shown && !store->isLoading(); }));
    // One more read of its own: whatever the seeding started has been sent before it.
    await(store->refreshShortcuts());
    QCOMPARE(lists(), 1 + 1 + 1);
    QCOMPARE(store->shortcuts().size(), shown);
    // No default twice.
    QStringList names;
    for (const Shortcut &s : store->shortcuts())
        names.append(s.name);
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    QCOMPARE(backend.countOf("POST", QStringLiteral("/v2/shortcuts/seed-defaults")), 1);
}

// The reload a seeding starts is refused (401): the session is recovered once for its token, and
// the reaction to that (the list reloads on a recovery that adopts) is refused again. Nothing in
// that chain seeds again, so nothing reloads for a seeding again, and it all comes to rest.
void AppServicesTest::aRefusedReloadAfterSeedingStartsNoOther()
{
    TestEnvironment world;
    StandInBackend &backend = world.backend();
    backend.overrideRoute("POST", QStringLiteral("/v2/shortcuts/seed-defaults"),
                          RouteOverride{.times = 1, .held = true, .actOnRelease = true});
    AppServices &services = world.services();
    services.start();
    CloudShortcutStoreV2 *store = services.content().shortcuts();
    const auto lists = [&] { return int(backend.requestsMatching("GET", QStringLiteral("/v2/shortcuts")).size()); };
    signInTestUser(world);
    QVERIFY(waitUntil([&] { return store->lastSyncTime() && !store->isLoading() && backend.heldAnswers() == 1; }));
    QCOMPARE(lists(), 1);

    backend.overrideRoute("GET", QStringLiteral("/v2/shortcuts"),
                          RouteOverride{401, QByteArray(R"({"error":"unauthorized","message":"Invalid or expired token."})")});
    const int readsBefore = world.secretStore()->reads();
    backend.releaseHeldAnswers();
    // At rest: no request for a while, and no recovery running.
    qsizetype seen = -1;
    for (int quiet = 0; quiet < 10;) {
        QTest::qWait(50);
        const qsizetype now = backend.requests().size();
        quiet = (now == seen && !services.account().session()->isRecovering()) ? quiet + 1 : 0;
        seen = now;
        QVERIFY2(now < 100, "requests go on by themselves");
    }
    QCOMPARE(backend.countOf("POST", QStringLiteral("/v2/shortcuts/seed-defaults")), 1);
    // The sign-in's list, the seeding's reload, and at most the one re-send of a recovery.
    QVERIFY2(lists() <= 3, qPrintable(QStringLiteral("%1 list reads").arg(lists())));
    QVERIFY(world.secretStore()->reads() - readsBefore <= 1);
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
