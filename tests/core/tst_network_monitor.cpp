#include "core/Console.h"
#include "core/NetworkMonitor.h"
#include "platform/fake/FakePathMonitor.h"
#include "TestEnvironment.h"

#include <QTcpServer>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;
using Interface = platform::NetworkPath::Interface;

class NetworkMonitorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pathUpdates();
    void probeWaitsForTheFirstPath();
    void noPathSendsNothing();
    void probeOutlivedByItsMonitor();
    void probeOrder_data();
    void probeOrder();
    void backendProbe_data();
    void backendProbe();
};

void NetworkMonitorTest::pathUpdates()
{
    TestEnvironment world;
    int restored = 0;
    ConsoleCapture console;
    // The monitor comes from the core; the fake path monitor is only started by monitor->start(),
    // as the check below shows.
    auto *monitor = world.core().networkMonitor();
    QObject::connect(monitor, &NetworkMonitor::connectionRestored, [&] { ++restored; });
    QVERIFY(!world.pathMonitor()->started()); // made, not started
    monitor->start();
    QVERIFY(waitUntil([&] { return monitor->isConnected(); }));
    QCOMPARE(restored, 1); // the first usable path counts as a return

    auto *fake = world.pathMonitor();
    fake->setPath({true, {Interface::Wifi}});
    QVERIFY(waitUntil([&] { return monitor->connectionType() == NetworkMonitor::ConnectionType::Wifi; }));
    fake->setPath({true, {Interface::Wifi, Interface::Ethernet}});
    // Marks the path unusable while it still lists Wi-Fi. Disconnecting keeps the reported type at
    // Wifi, as the next checks show.
    fake->setPath({false, {Interface::Wifi}});
    QVERIFY(waitUntil([&] { return !monitor->isConnected(); }));
    QCOMPARE(monitor->connectionType(), NetworkMonitor::ConnectionType::Wifi);
    fake->setPath({true, {Interface::Ethernet}});
    QVERIFY(waitUntil([&] { return monitor->isConnected(); }));
    QCOMPARE(monitor->connectionType(), NetworkMonitor::ConnectionType::Ethernet);
    // Counts each change from unusable to usable: the first path after start and the Ethernet
    // path, so 2.
    QCOMPARE(restored, 2);
    QVERIFY(console.contains(QStringLiteral("NetworkMonitor: Connection status changed - Connected: false, Type: wifi")));
    QCOMPARE(console.count(QStringLiteral("NetworkMonitor: Network connection restored, notifying for auth recovery")), 2);
}

void NetworkMonitorTest::probeWaitsForTheFirstPath()
{
    TestEnvironment world;
    // Created and asked at once, before the queued first path arrives.
    QVERIFY(await(world.core().networkMonitor()->checkInternetConnectivity()));
}

void NetworkMonitorTest::noPathSendsNothing()
{
    // Built and adopted by the environment before the core makes its monitor, so this fake, not
    // the default one, feeds the paths.
    auto *fake = new platform::FakePathMonitor(false);
    TestEnvironment world;
    world.env().platform.pathMonitor = world.env().adopt(fake);
    // An explicit unusable path with no interfaces: the probe must answer false at once without
    // any HTTP request.
    fake->setPath({false, {}});
    ConsoleCapture console;
    QVERIFY(!await(world.core().networkMonitor()->checkInternetConnectivity()));
    QVERIFY(console.contains(QStringLiteral("NetworkMonitor: No network path available")));
    QCOMPARE(world.backend().requests().size(), 0);
}

// The probe waits for a first path that never comes; the monitor goes with its environment
// meanwhile. The probe answers "offline" without touching the monitor again.
void NetworkMonitorTest::probeOutlivedByItsMonitor()
{
    auto *fake = new platform::FakePathMonitor(false);
    auto world = std::make_unique<TestEnvironment>();
    world->env().platform.pathMonitor = world->env().adopt(fake);
    // The answer is held in a shared_ptr so the coroutine can still write it after world, and with
    // it the monitor, is destroyed.
    auto answer = std::make_shared<std::optional<bool>>();
    [](NetworkMonitor *monitor, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<void> {
        *into = co_await monitor->checkInternetConnectivity();
    }(world->core().networkMonitor(), answer);
    // Destroys the environment while the coroutine is still suspended inside
    // checkInternetConnectivity.
    world.reset();
    QVERIFY(waitUntil([&] { return answer->has_value(); }));
    QCOMPARE(**answer, false);
}

void NetworkMonitorTest::probeOrder_data()
{
    QTest::addColumn<QList<int>>("firstTwo");   // 0: a closed port (transport failure), else a status
    QTest::addColumn<int>("rootStatus");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("failureLines");
    // failureLines is the number of "Connectivity check failed for" lines logged. In the second
    // row the first site answers 403 and the check reports online with no failure line, so an HTTP
    // answer of that status still counts as reachable.
    QTest::newRow("first fails, second 200") << QList<int>{0, 200} << 200 << true << 1;
    QTest::newRow("403, 500, then 404") << QList<int>{403, 500} << 404 << true << 0;
    QTest::newRow("all fail") << QList<int>{0, 503} << 0 << false << 2;
}

void NetworkMonitorTest::probeOrder()
{
    QFETCH(QList<int>, firstTwo);
    QFETCH(int, rootStatus);
    TestEnvironment world;
    // Two more stand-ins play the public probe sites; a closed port plays a failing one.
    StandInBackend siteA, siteB;
    siteA.start();
    siteB.start();
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // The port was bound and then released, so the URL names a local port where nothing listens;
    // it plays a transport failure.
    const QUrl closedUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    QList<QUrl> probes;
    StandInBackend *sites[] = {&siteA, &siteB};
    for (int i = 0; i < 2; ++i) {
        if (firstTwo[i] == 0) {
            probes << closedUrl;
        } else {
            sites[i]->overrideRoute("HEAD", QStringLiteral("/"), RouteOverride{.status = firstTwo[i], .body = QByteArray()});
            probes << sites[i]->rootUrl();
        }
    }
    // The two sites become the probe list; the backend root is probed with HEAD after them, or
    // pointed at the closed port when rootStatus is 0.
    world.env().endpoints.internetProbes = probes;
    if (rootStatus == 0)
        world.env().endpoints.backendBaseUrl = QUrl(closedUrl.toString() + QStringLiteral("/vantrel-api"));
    else
        world.backend().overrideRoute("HEAD", QStringLiteral("/"), RouteOverride{.status = rootStatus, .body = QByteArray()});

    ConsoleCapture console;
    QTEST(await(world.core().networkMonitor()->checkInternetConnectivity()), "online");
    QTEST(int(console.count(QStringLiteral("NetworkMonitor: Connectivity check failed for "))), "failureLines");
    QFETCH(bool, online);
    // The summary line appears exactly when every probe failed.
    QCOMPARE(console.contains(QStringLiteral("NetworkMonitor: All connectivity checks failed")), !online);
}

void NetworkMonitorTest::backendProbe_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("reachable");
    // 200 and 401 both mean the backend answered as itself, so they count as reachable; 404 and
    // 503 do not.
    QTest::newRow("200") << 200 << true;
    QTest::newRow("401") << 401 << true;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("503") << 503 << false;
}

void NetworkMonitorTest::backendProbe()
{
    QFETCH(int, status);
    TestEnvironment world;
    world.backend().overrideRoute("GET", QStringLiteral("/v2/auth/validate"), RouteOverride{.status = status, .body = "{}"});
    QTEST(await(world.core().networkMonitor()->checkBackendConnectivity()), "reachable");
    const auto sent = world.backend().requestsTo("GET", QStringLiteral("/v2/auth/validate"));
    // Exactly one request, so the probe does not retry a 503.
    QCOMPARE(sent.size(), 1);
    // The probe goes out without authorization or version headers, unlike NetworkClient requests.
    QVERIFY(sent[0].header("authorization").isEmpty());
    QVERIFY(sent[0].header("x-vantrel-version").isEmpty());
}

QTEST_GUILESS_MAIN(NetworkMonitorTest)
#include "tst_network_monitor.moc"
