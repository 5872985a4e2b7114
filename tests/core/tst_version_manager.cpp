#include "core/Console.h"
#include "core/VersionManager.h"
#include "StandInCoreRoutes.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;

class VersionManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendsVersionHeaders();
    void verdicts_data();
    void verdicts();
    void failureLiftsABlockAndGoesOffline();
    void successAfterFailureClearsOffline();
    void remindMeLaterIsOverriddenByTheNextCheck();
    void graceWithMillisecondsIsRead();
    void onlyTheNewestOverlappingCheckApplies();
    void timerRunsChecks();
};

void VersionManagerTest::sendsVersionHeaders()
{
    TestEnvironment world;
    // The version set on the environment before the first check is what the version header
    // carries. The check sends no authorization header, so it works without a signed-in user.
    world.env().applicationVersion = QStringLiteral("2.3");
    await(world.core().versionManager()->performVersionCheck());
    const auto requests = world.backend().requestsTo("GET", QStringLiteral("/v1/version/check"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].header("x-vantrel-version"), QByteArray("2.3"));
    QCOMPARE(requests[0].header("x-vantrel-platform"), QByteArray("mac"));
    QCOMPARE(requests[0].header("accept"), QByteArray("application/json"));
    QVERIFY(requests[0].header("authorization").isEmpty());

    // With an empty string, currentVersion falls back to "1.0.0", the same value expected as
    // minimumVersion in the verdict rows.
    QCOMPARE(VersionManager::currentVersion(QString()), QStringLiteral("1.0.0"));
}

void VersionManagerTest::verdicts_data()
{
    // Each row gives the HTTP status and body the route answers with, the three flags expected
    // afterwards and the update message. A 426 whose body has a status counts as required even if
    // that status is "ok". A 426 with no usable status only makes the gate offline. A 500 with an
    // ok body sets nothing. Status matching is case-sensitive, so "OK" leaves every flag false.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("grace");
    QTest::addColumn<QString>("message"); // updateInfo message, empty when absent

    // Both grace ends are computed from the current time when the rows are built, one day either
    // side, so "grace ahead" is always inside its grace period and "grace past" never is.
    const QByteArray ahead = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate).toUtf8();
    const QByteArray past = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate).toUtf8();
    QTest::newRow("ok") << 200 << QByteArray(R"({"status":"ok"})") << false << false << false << QString();
    QTest::newRow("blocked") << 200 << QByteArray(R"({"status":"upgrade_required"})") << false << true << false
                             << "Please update to the latest version to continue using Vantrel.";
    QTest::newRow("426 with ok body") << 426 << QByteArray(R"({"status":"ok"})") << false << true << false
                                      << "Please update to the latest version to continue using Vantrel.";
    QTest::newRow("426 not json") << 426 << QByteArray("upgrade!") << true << false << false << QString();
    QTest::newRow("426 without status") << 426 << QByteArray(R"({"message":"x"})") << true << false << false << QString();
    QTest::newRow("500 with ok body") << 500 << QByteArray(R"({"status":"ok"})") << false << false << false << QString();
    QTest::newRow("unknown status") << 200 << QByteArray(R"({"status":"OK"})") << false << false << false << QString();
    QTest::newRow("grace ahead") << 200 << QByteArray(R"({"status":"ok","grace_period_end":")" + ahead + "\"}") << false << false
                                 << true << "Please update to the latest version soon.";
    QTest::newRow("grace past") << 200 << QByteArray(R"({"status":"ok","grace_period_end":")" + past + "\"}") << false << false
                                << false << QString();
}

void VersionManagerTest::verdicts()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TestEnvironment world;
    world.backend().overrideRoute("GET", QStringLiteral("/v1/version/check"), RouteOverride{status, body});
    auto *gate = world.core().versionManager();
    await(gate->performVersionCheck());
    QTEST(gate->isOffline(), "offline");
    QTEST(gate->isUpdateRequired(), "required");
    QTEST(gate->isInGracePeriod(), "grace");
    QFETCH(QString, message);
    // When updateInfo is absent it compares as an empty string, so the message column also tells
    // whether update info should exist at all.
    QCOMPARE(gate->updateInfo() ? gate->updateInfo()->message : QString(), message);
    // Whenever update info exists, its minimum version and download URL come from the app and the
    // environment, not from the response body.
    if (gate->updateInfo()) {
        QCOMPARE(gate->updateInfo()->minimumVersion, QStringLiteral("1.0.0"));
        QCOMPARE(gate->updateInfo()->updateURL, world.env().endpoints.downloadPage.toString());
    }
}

void VersionManagerTest::failureLiftsABlockAndGoesOffline()
{
    TestEnvironment world;
    auto *gate = world.core().versionManager();
    world.backend().module<StandInCoreRoutes>().versionBody = QJsonObject{{"status", "upgrade_required"}, {"latest_version", "9.0.0"}};
    await(gate->performVersionCheck());
    QVERIFY(gate->isUpdateRequired());

    // Capture starts only after the blocking check, so the console test below sees the lines from
    // the dropped request.
    ConsoleCapture console;
    // A dropped connection lifts the earlier block and sets the gate offline, yet it keeps the
    // update info from the last good answer.
    world.backend().overrideRoute("GET", QStringLiteral("/v1/version/check"), RouteOverride{.drop = true});
    await(gate->performVersionCheck());
    QVERIFY(gate->isOffline());
    QVERIFY(!gate->isUpdateRequired());
    QVERIFY(!gate->isInGracePeriod());
    QCOMPARE(gate->updateInfo()->latestVersion, QStringLiteral("9.0.0")); // kept for the notices
    QVERIFY(console.contains(QStringLiteral("Version check failed due to network issues: ")));
}

void VersionManagerTest::successAfterFailureClearsOffline()
{
    TestEnvironment world;
    auto *gate = world.core().versionManager();
    world.backend().overrideRoute("GET", QStringLiteral("/v1/version/check"), RouteOverride{.status = 200, .body = "{}", .times = 1});
    await(gate->performVersionCheck());
    QVERIFY(gate->isOffline());
    await(gate->performVersionCheck());
    QVERIFY(!gate->isOffline());
}

void VersionManagerTest::remindMeLaterIsOverriddenByTheNextCheck()
{
    TestEnvironment world;
    auto *gate = world.core().versionManager();
    world.backend().module<StandInCoreRoutes>().versionBody = QJsonObject{{"status", "upgrade_required"}};
    await(gate->performVersionCheck());
    // Clearing the flag by hand lasts only until the next check, which sets it again from the
    // server's verdict.
    gate->setIsUpdateRequired(false);
    await(gate->performVersionCheck());
    QVERIFY(gate->isUpdateRequired());
}

void VersionManagerTest::graceWithMillisecondsIsRead()
{
    TestEnvironment world;
    const QString end = QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs);
    // This guards that the end really carries fractional seconds, so the case exercises parsing a
    // timestamp with milliseconds.
    QVERIFY(end.contains(QLatin1Char('.')));
    world.backend().module<StandInCoreRoutes>().versionBody = QJsonObject{{"status", "ok"}, {"grace_period_end", end}};
    auto *gate = world.core().versionManager();
    await(gate->performVersionCheck());
    QVERIFY(gate->isInGracePeriod());
    // The grace end is kept as the exact string the server sent, not reformatted.
    QCOMPARE(gate->updateInfo()->gracePeriodEnd, std::optional<QString>(end));
}

void VersionManagerTest::onlyTheNewestOverlappingCheckApplies()
{
    TestEnvironment world;
    auto *gate = world.core().versionManager();
    // The first, slow check says "blocked"; the second, fast one says "ok" and must win.
    world.backend().overrideRoute("GET", QStringLiteral("/v1/version/check"),
                                  RouteOverride{.status = 200, .body = R"({"status":"upgrade_required"})", .delayMs = 300, .times = 1});
    // The first check is held back 300 ms by the one-time override and will answer
    // upgrade_required. Its pending result is kept so it can be awaited later.
    auto first = gate->performVersionCheck();
    // Waiting until the backend has received the first request ensures the second check is issued
    // after it, so the two really overlap.
    QVERIFY(waitUntil([&] { return world.backend().countOf("GET", QStringLiteral("/v1/version/check")) == 1; }));
    await(gate->performVersionCheck());
    QVERIFY(!gate->isUpdateRequired());
    // The slow first check completes last, but its verdict is discarded because a newer check has
    // already applied.
    await(std::move(first));
    QVERIFY(!gate->isUpdateRequired());
}

void VersionManagerTest::timerRunsChecks()
{
    TestEnvironment world;
    world.env().intervals.versionCheck = 50ms;
    auto *gate = world.core().versionManager();
    // Creating the gate makes no request. Checks begin only after start.
    QCOMPARE(world.backend().countOf("GET", QStringLiteral("/v1/version/check")), 0);
    gate->start();
    // At least two requests show that the timer repeats the check rather than firing once.
    QVERIFY(waitUntil([&] { return world.backend().countOf("GET", QStringLiteral("/v1/version/check")) >= 2; }));
}

QTEST_GUILESS_MAIN(VersionManagerTest)
#include "tst_version_manager.moc"
