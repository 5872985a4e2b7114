#include "core/Console.h"
#include "execution/LoadingStateManager.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace vantrel;
using testing::TestEnvironment;
using testing::waitUntil;

namespace {
// Spins the event loop for the given time.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

bool loading(const QString &id)
{
    return LoadingStateManager::shared()->activeRequests().contains(id);
}
}

class LoadingStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quickFinishHidesAtOnce();
    void finishWhileVisibleKeepsMinimumFromFinish();
    void finishAfterMinimumHidesAtOnce();
    void cancelRemovesAtOnceAndReports_data();
    void cancelRemovesAtOnceAndReports();
    void unknownIdsDoNothing();
    void restartKeepsOneEntryAndEarlierTimer();
};

void LoadingStateTest::quickFinishHidesAtOnce()
{
    TestEnvironment world;
    ConsoleCapture console;
    auto *m = LoadingStateManager::shared();
    m->startLoading("r1", "popup", "gemini-pro");
    QVERIFY(m->isLoading("r1"));
    QVERIFY(console.contains("🔄 LoadingStateManager: isLoading(r1) = true"));
    QVERIFY(console.contains("🔄 LoadingStateManager: Starting loading for requestId: r1, type: popup, model: gemini-pro"));
    QVERIFY(console.contains("Total active: 1"));
    QVERIFY(console.contains("Analytics: request_started - "));
    spin(100);
    m->finishLoading("r1", true);
    QVERIFY(!loading("r1"));
    QVERIFY(!m->getLoadingState("r1"));
    const QString finished = console.lines().filter("Analytics: request_finished - ").value(0);
    QVERIFY(finished.contains("\"success\": true"));
    const QRegularExpression latency("\"latencyMs\": (\\d+)");
    const int ms = latency.match(finished).captured(1).toInt();
    QVERIFY2(ms >= 95 && ms < 150, qPrintable(finished));
    spin(250);
    QVERIFY(!console.contains("Loading is now visible"));
}

void LoadingStateTest::finishWhileVisibleKeepsMinimumFromFinish()
{
    TestEnvironment world;
    auto *m = LoadingStateManager::shared();
    m->startLoading("r2", "clipboard", "m");
    spin(200);
    QVERIFY(m->getLoadingState("r2")->isVisible);
    m->finishLoading("r2", false);
    QVERIFY(loading("r2"));
    spin(120);
    QVERIFY(loading("r2")); // 0.32 s after start: still within 0.2 s of the finish
    QVERIFY(waitUntil([&] { return !loading("r2"); }, 1000));
}

void LoadingStateTest::finishAfterMinimumHidesAtOnce()
{
    TestEnvironment world;
    auto *m = LoadingStateManager::shared();
    m->startLoading("r3", "popup", "m");
    QVERIFY(waitUntil([&] { return m->getLoadingState("r3") && m->getLoadingState("r3")->hasShownMinimum; }, 2000));
    m->finishLoading("r3", true);
    QVERIFY(!loading("r3"));
}

void LoadingStateTest::cancelRemovesAtOnceAndReports_data()
{
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("finishFirst");
    QTest::newRow("during delay") << 20 << false;
    QTest::newRow("while visible") << 200 << false;
    QTest::newRow("while closing") << 200 << true;
}

void LoadingStateTest::cancelRemovesAtOnceAndReports()
{
    QFETCH(int, waitMs);
    QFETCH(bool, finishFirst);
    TestEnvironment world;
    ConsoleCapture console;
    auto *m = LoadingStateManager::shared();
    m->startLoading("c", "popup", "m");
    spin(waitMs);
    if (finishFirst) {
        m->finishLoading("c", true);
        QVERIFY(loading("c"));
    }
    m->cancelLoading("c");
    QVERIFY(!loading("c"));
    QCOMPARE(console.count("Analytics: request_canceled - "), 1);
    QVERIFY(console.lines().filter("request_canceled").first().contains("\"success\": false"));
    spin(450);
    QVERIFY(!loading("c"));
}

void LoadingStateTest::unknownIdsDoNothing()
{
    TestEnvironment world;
    ConsoleCapture console;
    auto *m = LoadingStateManager::shared();
    m->finishLoading("nope", true);
    m->cancelLoading("nope");
    QVERIFY(console.lines().isEmpty());
}

void LoadingStateTest::restartKeepsOneEntryAndEarlierTimer()
{
    TestEnvironment world;
    auto *m = LoadingStateManager::shared();
    QSignalSpy changes(m, &LoadingStateManager::activeRequestsChanged);
    m->startLoading("same", "popup", "a");
    spin(100);
    m->startLoading("same", "clipboard", "b");
    QCOMPARE(m->activeRequests().size(), 1);
    QCOMPARE(m->getLoadingState("same")->modelId, QString("b"));
    QVERIFY(!m->getLoadingState("same")->isVisible);
    // The first registration's delay still fires about 0.15 s after the first start.
    spin(90);
    QVERIFY(m->getLoadingState("same")->isVisible);
    QVERIFY(changes.count() >= 1);
}

QTEST_GUILESS_MAIN(LoadingStateTest)
#include "tst_loading_state.moc"
