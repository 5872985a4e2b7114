/*
 * Tests the accessibility service against a fake platform accessibility whose trusted flag each
 * test flips at will. A Desk installs the fake in a test environment; the service is then taken
 * from that environment's desktop layer, and the tests check its granted flag, its change signal,
 * its console lines and the fake's counters of checks, prompts and settings opened. Monitoring
 * runs on a timer, so results are awaited with qWait or waitUntil.
 */
#include "app/AccessibilityService.h"
#include "core/Console.h"
#include "platform/fake/FakeAccessibility.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantrel;

namespace {
struct Desk {
    testing::TestEnvironment world{false};
    // The environment adopts the fake, so the environment owns it and the test never deletes it.
    platform::FakeAccessibility *access = world.env().adopt(new platform::FakeAccessibility);
    explicit Desk(bool trusted)
    {
        // Trust is set before the fake is installed, so the service's first status read sees the
        // chosen value.
        access->setTrusted(trusted);
        world.env().platform.accessibility = access;
    }
};
} // namespace

class AccessibilityServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void creationReadsTheStatus_data();
    void creationReadsTheStatus();
    void pollFollowsAGrantOncePerChange();
    void startingTwiceLeavesOneTimer();
    void checkChangesNothing();
    void requestPromptsAndRechecks();
    void openPreferences();
};

void AccessibilityServiceTest::creationReadsTheStatus_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
}

void AccessibilityServiceTest::creationReadsTheStatus()
{
    QFETCH(bool, trusted);
    Desk desk(trusted);
    ConsoleCapture console;
    // The console is captured only after the Desk is built, yet it sees the creation line, so the
    // service is made and reads its status on this call.
    QCOMPARE(desk.world.desktop().accessibility()->isAccessibilityGranted(), trusted);
    QCOMPARE(console.contains("AccessibilityService: Status changed to true"), trusted);
    // Starting from false logs nothing, because false is no change; starting from true logs
    // exactly one line.
    QCOMPARE(console.lines().size(), trusted ? 1 : 0);
}

void AccessibilityServiceTest::pollFollowsAGrantOncePerChange()
{
    Desk desk(false);
    ConsoleCapture console;
    auto *service = desk.world.desktop().accessibility();
    QSignalSpy changed(service, &AccessibilityService::isAccessibilityGrantedChanged);
    service->startMonitoring();
    QTest::qWait(120); // unchanged ticks say nothing
    QCOMPARE(changed.size(), 0);
    desk.access->setTrusted(true);
    // The next poll tick notices the grant; the wait after it proves that later ticks with the
    // same status emit no second signal.
    QVERIFY(testing::waitUntil([&] { return service->isAccessibilityGranted(); }, 1000));
    QTest::qWait(120);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(console.count("AccessibilityService: Status changed to true"), 1);
    desk.access->setTrusted(false);
    QVERIFY(testing::waitUntil([&] { return !service->isAccessibilityGranted(); }, 1000));
    QCOMPARE(console.count("AccessibilityService: Status changed to false"), 1);
    service->stopMonitoring();
    // A second stop must be harmless.
    service->stopMonitoring();
    QVERIFY(!service->isMonitoring());
}

void AccessibilityServiceTest::startingTwiceLeavesOneTimer()
{
    Desk desk(false);
    auto *service = desk.world.desktop().accessibility();
    service->startMonitoring();
    service->startMonitoring();
    const auto timers = service->findChildren<QTimer *>();
    // Of the service's child timers, only one may be running after two starts.
    QCOMPARE(std::count_if(timers.begin(), timers.end(), [](QTimer *t) { return t->isActive(); }), 1);
    const int before = desk.access->checks();
    QTest::qWait(260); // 50 ms poll: about five ticks from one timer, not ten from two
    const int ticks = desk.access->checks() - before;
    // The range from 2 to 7 tolerates timer jitter around five ticks, while a second timer would
    // give about ten.
    QVERIFY2(ticks >= 2 && ticks <= 7, qPrintable(QString::number(ticks)));
}

void AccessibilityServiceTest::checkChangesNothing()
{
    Desk desk(false);
    auto *service = desk.world.desktop().accessibility();
    desk.access->setTrusted(true);
    // The check returns the live status without storing it; only the refresh below updates the
    // granted flag.
    QVERIFY(service->checkAccessibilityStatus());
    QVERIFY(!service->isAccessibilityGranted());
    service->refreshAccessibilityStatus();
    QVERIFY(service->isAccessibilityGranted());
}

void AccessibilityServiceTest::requestPromptsAndRechecks()
{
    Desk desk(false);
    auto *service = desk.world.desktop().accessibility();
    ConsoleCapture console;
    service->requestAccessibilityPermissions();
    QCOMPARE(desk.access->prompts(), 1);
    desk.access->setTrusted(true); // granted while the prompt shows
    QTest::qWait(200);
    QVERIFY(!service->isAccessibilityGranted()); // the re-check comes after half a second
    QVERIFY(testing::waitUntil([&] { return service->isAccessibilityGranted(); }, 1500));
    // Exactly one change is logged, even though the grant came while the prompt was showing.
    QCOMPARE(console.count("AccessibilityService: Status changed to true"), 1);
}

void AccessibilityServiceTest::openPreferences()
{
    Desk desk(true);
    desk.world.desktop().accessibility()->openAccessibilityPreferences();
    QCOMPARE(desk.access->settingsOpened(), 1);
}

QTEST_MAIN(AccessibilityServiceTest)
#include "tst_accessibilityservice.moc"
