/*
 * Tests the action counters, which keep today's count in settings under a key named after the
 * start of the local day and a total under "totalActions". Each test builds a TestEnvironment,
 * often pins its clock, and seeds settings. Some tests also answer the usage-analytics route and
 * sign in before reading the counters. The sign-in and the start of the shortcuts store set off
 * analytics requests, so tests wait for those before an explicit refresh. The refresh raises
 * today's figure to the backend's but never lowers it. main pins the time zone so the day keys
 * below hold.
 */
#include "AccountTesting.h"
#include "account/KeychainManager.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include <QSettings>
#include <QTest>

#include <ctime>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

using Store = CloudShortcutStoreV2;

// Local days in Berlin: 1 March 2025 starts at 2025-02-28T23:00:00Z.
const QString march1Key = QStringLiteral("actionsToday_1740783600.0");
// The next local day's key is exactly 86400 seconds later (1740870000 - 1740783600).
const QString march2Key = QStringLiteral("actionsToday_1740870000.0");
// The two instants are seven minutes apart and share a UTC date, yet fall on either side of local
// midnight. So the day rollover test changes only which day key is current.
const QDateTime march1Evening(QDate(2025, 3, 1), QTime(22, 58), Qt::UTC); // 23:58 in Berlin
const QDateTime march2Morning(QDate(2025, 3, 1), QTime(23, 5), Qt::UTC);  // 00:05 in Berlin

QSettings &settings(TestEnvironment &world)
{
    return *world.env().settings();
}

// Replaces the usage route's reply so that every figure is zero except today's and the total.
// aNewDayStartsFromItsOwnFigure calls it a second time to change the answer partway through a
// test.
void answerAnalytics(TestEnvironment &world, qint64 today, qint64 total)
{
    const QJsonObject body{{"totalCreditsUsed", 0}, {"totalTokensIn", 0}, {"totalTokensOut", 0},
                           {"shortcuts", QJsonArray()}, {"dailyConsumption", QJsonArray()},
                           {"shortcutsExecutedToday", today}, {"totalShortcutsExecuted", total}};
    world.backend().overrideRoute("GET", "/v3/analytics/usage", {200, QJsonDocument(body).toJson()});
}

int analyticsRequests(TestEnvironment &world)
{
    return world.backend().countOf("GET", "/v3/analytics/usage");
}

void signIn(TestEnvironment &world)
{
    const QString token = world.backend().issueToken("u1");
    FirebaseUser user;
    user.userId = "u1";
    user.email = "ann@example.com";
    user.idToken = token;
    adoptStoredSession(world, user);
    world.account().keychain()->clearSession();
}

} // namespace

class ActionCountersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingStored();
    void storedFigures_data();
    void storedFigures();
    void refreshRaisesToTheBackendFigure_data();
    void refreshRaisesToTheBackendFigure();
    void failingAnalyticsKeepsTheCounts();
    void signInRaisesTwice();
    void incrementOnlyNotesTheCall();
    void aNewDayStartsFromItsOwnFigure_data();
    void aNewDayStartsFromItsOwnFigure();
};

void ActionCountersTest::nothingStored()
{
    TestEnvironment world;
    world.env().clock = [] { return march1Evening; };
    ActionCounters *counters = world.content().actionCounters();
    QCOMPARE(counters->actionsToday(), 0);
    QCOMPARE(counters->totalActions(), 0);
    QVERIFY(!settings(world).contains(march1Key));
    QVERIFY(!settings(world).contains("totalActions"));
    QCOMPARE(ActionCounters::actionsTodayKey(march1Evening), march1Key);
}

void ActionCountersTest::storedFigures_data()
{
    QTest::addColumn<qint64>("storedToday");
    QTest::addColumn<qint64>("storedTotal");
    QTest::addColumn<qint64>("today");
    QTest::addColumn<qint64>("total");
    QTest::newRow("figures") << qint64(5) << qint64(12) << qint64(5) << qint64(12);
    // Stored zero or negative figures read as 0, yet they stay in settings as found, as the
    // closing checks show.
    QTest::newRow("zero counts as nothing") << qint64(0) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("negative counts as nothing") << qint64(-1) << qint64(-4) << qint64(0) << qint64(0);
}

void ActionCountersTest::storedFigures()
{
    QFETCH(qint64, storedToday);
    QFETCH(qint64, storedTotal);
    TestEnvironment world;
    world.env().clock = [] { return march1Evening; };
    settings(world).setValue(march1Key, storedToday);
    settings(world).setValue("totalActions", storedTotal);
    ActionCounters *counters = world.content().actionCounters();
    QTEST(counters->actionsToday(), "today");
    QTEST(counters->totalActions(), "total");
    // Nothing is written over what was found.
    QCOMPARE(settings(world).value(march1Key).toLongLong(), storedToday);
    QCOMPARE(settings(world).value("totalActions").toLongLong(), storedTotal);
}

void ActionCountersTest::refreshRaisesToTheBackendFigure_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("backend");
    QTest::addColumn<qint64>("expected");
    // Today's figure becomes the larger of stored and backend: 5 against 3 keeps 5, and 2 against
    // 7 gives 7.
    QTest::newRow("local ahead") << qint64(5) << qint64(3) << qint64(5);
    QTest::newRow("backend ahead") << qint64(2) << qint64(7) << qint64(7);
}

void ActionCountersTest::refreshRaisesToTheBackendFigure()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, backend);
    TestEnvironment world;
    world.env().clock = [] { return march1Evening; };
    settings(world).setValue(march1Key, stored);
    answerAnalytics(world, backend, 100);
    signIn(world);
    ActionCounters *counters = world.content().actionCounters();
    world.content().shortcuts()->start();
    // At least two requests must have been answered before the explicit refresh, so the figures
    // checked are not raced by those earlier replies.
    QVERIFY(waitUntil([&] { return analyticsRequests(world) >= 2; }));
    await(counters->refreshActionsToday());
    QTEST(counters->actionsToday(), "expected");
    QTEST(settings(world).value(march1Key).toLongLong(), "expected");
    // The backend's total is not taken over.
    QCOMPARE(counters->totalActions(), 0);
    QVERIFY(!settings(world).contains("totalActions"));
}

void ActionCountersTest::failingAnalyticsKeepsTheCounts()
{
    TestEnvironment world;
    world.env().clock = [] { return march1Evening; };
    settings(world).setValue(march1Key, 4);
    // A 500 reply leaves the stored 4 both in memory and in settings.
    world.backend().overrideRoute("GET", "/v3/analytics/usage", {500, QByteArray("no")});
    signIn(world);
    ActionCounters *counters = world.content().actionCounters();
    world.content().shortcuts()->start();
    QVERIFY(waitUntil([&] { return analyticsRequests(world) >= 2; }));
    await(counters->refreshActionsToday());
    QCOMPARE(counters->actionsToday(), 4);
    QCOMPARE(settings(world).value(march1Key).toLongLong(), 4);
}

void ActionCountersTest::signInRaisesTwice()
{
    TestEnvironment world;
    answerAnalytics(world, 3, 9);
    world.content().shortcuts()->start();
    signIn(world);
    // The count is exactly two, and after a 50 ms pause still two, so no further request follows
    // the sign-in. With nothing stored, today takes the backend's 3.
    QVERIFY(waitUntil([&] { return analyticsRequests(world) == 2; }));
    QTest::qWait(50);
    QCOMPARE(analyticsRequests(world), 2);
    QCOMPARE(world.content().actionCounters()->actionsToday(), 3);
}

void ActionCountersTest::incrementOnlyNotesTheCall()
{
    TestEnvironment world;
    world.env().clock = [] { return march1Evening; };
    settings(world).setValue(march1Key, 2);
    ActionCounters *counters = world.content().actionCounters();
    // Three increments leave the stored 2 as it was; only resetActionsToday writes, setting the
    // day's key to 0.
    for (int i = 0; i < 3; ++i)
        counters->incrementActionsToday();
    QCOMPARE(counters->actionsToday(), 2);
    QCOMPARE(settings(world).value(march1Key).toLongLong(), 2);
    counters->resetActionsToday();
    QCOMPARE(settings(world).value(march1Key).toLongLong(), 0);
}

void ActionCountersTest::aNewDayStartsFromItsOwnFigure_data()
{
    QTest::addColumn<QVariant>("storedForTheNewDay");
    QTest::addColumn<qint64>("backend");
    QTest::addColumn<qint64>("expected");
    // On a new day, the previous day's 5 does not carry over. Nothing stored with backend 1 gives
    // 1, a stored 3 beats backend 1, and backend 6 wins over nothing stored.
    QTest::newRow("nothing stored yet") << QVariant() << qint64(1) << qint64(1);
    QTest::newRow("another run counted") << QVariant(3) << qint64(1) << qint64(3);
    QTest::newRow("backend ahead") << QVariant() << qint64(6) << qint64(6);
}

void ActionCountersTest::aNewDayStartsFromItsOwnFigure()
{
    QFETCH(QVariant, storedForTheNewDay);
    TestEnvironment world;
    QDateTime now = march1Evening;
    // The lambda holds a reference to `now`, so assigning it later moves the clock for every later
    // reading.
    world.env().clock = [&now] { return now; };
    settings(world).setValue(march1Key, 5);
    answerAnalytics(world, 0, 0);
    signIn(world);
    ActionCounters *counters = world.content().actionCounters();
    world.content().shortcuts()->start();
    QVERIFY(waitUntil([&] { return analyticsRequests(world) >= 2; }));
    QTest::qWait(20);
    QCOMPARE(counters->actionsToday(), 5);

    now = march2Morning;
    if (storedForTheNewDay.isValid())
        settings(world).setValue(march2Key, storedForTheNewDay);
    QFETCH(qint64, backend);
    answerAnalytics(world, backend, 0);
    await(counters->refreshActionsToday());
    QTEST(counters->actionsToday(), "expected");
    QTEST(settings(world).value(march2Key).toLongLong(), "expected");
    // The previous day's key keeps its 5 after the rollover and refresh.
    QCOMPARE(settings(world).value(march1Key).toLongLong(), 5);
}

int main(int argc, char **argv)
{
    // Day keys depend on the local zone: pin it.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library reread TZ after qputenv, before the application and any day keys
    // are built.
    tzset();
    QCoreApplication app(argc, argv);
    ActionCountersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_actioncounters.moc"
