#include "core/Console.h"
#include "execution/LoadingStateManager.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using testing::TestEnvironment;
using testing::waitUntil;

// The indicator's delays are real timers. No test here asserts an upper bound on wall-clock
// time, so a loaded machine cannot fail them: "not yet" holds because no event loop runs in
// between (a timer cannot fire then), "eventually" is a wait for the condition, "not before"
// is a lower bound, and an order between timers is checked by the loop's own order of due
// timers. Latencies come from the injected clock, which the tests step by hand.
namespace {
bool loading(TestEnvironment &world, const QString &id)
{
    return world.execution().loadingState()->activeRequests().contains(id);
}

bool visible(TestEnvironment &world, const QString &id)
{
    const auto state = world.execution().loadingState()->getLoadingState(id);
    return state && state->isVisible;
}

// A clock the test moves by hand.
struct ManualClock {
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    void install(Environment &env) { env.clock = [this] { return now; }; }
};

qint64 latencyIn(const QString &line)
{
    static const QRegularExpression latency(QStringLiteral("\"latencyMs\": (\\d+)"));
    return latency.match(line).captured(1).toLongLong();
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
    ManualClock clock;
    clock.install(world.env());
    world.env().intervals.loadingShowDelay = 20ms;
    ConsoleCapture console;
    auto *m = world.execution().loadingState();
    m->startLoading("r1", OutputAction::Popup, "gemini-pro");
    QVERIFY(m->isLoading("r1"));
    QVERIFY(console.contains("🔄 LoadingStateManager: Starting loading for requestId: r1, type: popup, model: gemini-pro"));
    QVERIFY(console.contains("Analytics: request_started - "));

    clock.now = clock.now.addMSecs(100);
    m->finishLoading("r1", true); // no event loop ran: the show delay cannot have fired
    QVERIFY(!loading(world, "r1"));
    QVERIFY(!m->getLoadingState("r1"));
    const QString finished = console.lines().filter("Analytics: request_finished - ").value(0);
    QVERIFY(finished.contains("\"success\": true"));
    QCOMPARE(latencyIn(finished), 100);

    QTest::qWait(200); // ten show delays: a delay left running would have fired by now
    QVERIFY(!console.contains("Loading is now visible"));
    QVERIFY(!loading(world, "r1"));
}

void LoadingStateTest::finishWhileVisibleKeepsMinimumFromFinish()
{
    TestEnvironment world;
    const int minimum = 500;
    world.env().intervals.loadingShowDelay = 10ms;
    world.env().intervals.loadingMinimumDisplay = milliseconds(minimum);
    auto *m = world.execution().loadingState();
    m->startLoading("r2", OutputAction::Clipboard, "m");
    QVERIFY(waitUntil([&] { return visible(world, "r2"); }));
    // Part of the minimum passes before the run finishes. The thread sleeps rather than runs
    // the loop, so however long the sleep takes, the minimum cannot be marked complete.
    QThread::msleep(300);

    QElapsedTimer sinceFinish;
    sinceFinish.start();
    m->finishLoading("r2", false);
    QVERIFY(loading(world, "r2"));
    QVERIFY(waitUntil([&] { return !loading(world, "r2"); }, 10 * minimum));
    // The whole minimum counts from the finish, not what was left of it since the indicator
    // appeared (at most 200 ms). Coarse timers may fire up to 5 % early.
    QVERIFY2(sinceFinish.elapsed() >= minimum * 9 / 10, qPrintable(QString::number(sinceFinish.elapsed())));
}

void LoadingStateTest::finishAfterMinimumHidesAtOnce()
{
    TestEnvironment world;
    auto *m = world.execution().loadingState();
    m->startLoading("r3", OutputAction::Popup, "m");
    QVERIFY(waitUntil([&] { return m->getLoadingState("r3") && m->getLoadingState("r3")->hasShownMinimum; }, 2000));
    m->finishLoading("r3", true);
    QVERIFY(!loading(world, "r3"));
}

void LoadingStateTest::cancelRemovesAtOnceAndReports_data()
{
    QTest::addColumn<bool>("showFirst");
    QTest::addColumn<bool>("finishFirst");
    QTest::newRow("during delay") << false << false;
    QTest::newRow("while visible") << true << false;
    QTest::newRow("while closing") << true << true;
}

void LoadingStateTest::cancelRemovesAtOnceAndReports()
{
    QFETCH(bool, showFirst);
    QFETCH(bool, finishFirst);
    TestEnvironment world;
    ManualClock clock;
    clock.install(world.env());
    world.env().intervals.loadingShowDelay = 10ms;
    world.env().intervals.loadingMinimumDisplay = 50ms;
    ConsoleCapture console;
    auto *m = world.execution().loadingState();
    m->startLoading("c", OutputAction::Popup, "m");
    if (showFirst)
        QVERIFY(waitUntil([&] { return visible(world, "c"); }));
    if (finishFirst) {
        m->finishLoading("c", true);
        QVERIFY(loading(world, "c"));
    }
    clock.now = clock.now.addMSecs(70);
    m->cancelLoading("c");
    QVERIFY(!loading(world, "c"));
    const QStringList canceled = console.lines().filter("Analytics: request_canceled - ");
    QCOMPARE(canceled.size(), 1);
    QVERIFY(canceled.first().contains("\"success\": false"));
    QCOMPARE(latencyIn(canceled.first()), 70);
    QTest::qWait(250); // five times every interval: no timer brings it back
    QVERIFY(!loading(world, "c"));
    QVERIFY(!m->getLoadingState("c"));
}

void LoadingStateTest::unknownIdsDoNothing()
{
    TestEnvironment world;
    ConsoleCapture console;
    auto *m = world.execution().loadingState();
    m->finishLoading("nope", true);
    m->cancelLoading("nope");
    QVERIFY(console.lines().isEmpty());
}

void LoadingStateTest::restartKeepsOneEntryAndEarlierTimer()
{
    TestEnvironment world;
    const int delay = 400;
    world.env().intervals.loadingShowDelay = milliseconds(delay);
    auto *m = world.execution().loadingState();
    m->startLoading("same", OutputAction::Popup, "a");
    // The second registration comes at least 200 ms later. The thread sleeps rather than runs
    // the loop, so the first delay cannot fire in between however long the sleep takes.
    QThread::msleep(200);
    m->startLoading("same", OutputAction::Clipboard, "b");
    QCOMPARE(m->activeRequests().size(), 1);
    QCOMPARE(m->getLoadingState("same")->modelId, QString("b"));
    QVERIFY(!visible(world, "same"));

    // A probe due between the two delays' ends (after the first's, before the second's) finds
    // the indicator shown: the first delay kept running. The loop fires due timers in order of
    // their due time, so this holds however late the loop gets to them.
    std::optional<bool> shownAtProbe;
    QObject context;
    QTimer::singleShot(milliseconds(delay - 100), &context, [&] {
        QMetaObject::invokeMethod(&context, [&] { shownAtProbe = visible(world, "same"); }, Qt::QueuedConnection);
    });
    QVERIFY(waitUntil([&] { return shownAtProbe.has_value(); }, 10 * delay));
    QVERIFY(*shownAtProbe);
}

QTEST_GUILESS_MAIN(LoadingStateTest)
#include "tst_loading_state.moc"
