#include "core/AppError.h"
#include "core/Launch.h"
#include "core/SignalWait.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <QCoroTimer>

using namespace vantrel;
using namespace vantrel::testing;
using namespace std::chrono_literals;

namespace {

class Sender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void fired();
    void valued(int value, const QString &extra);
};

// Parameters, not captures: they live in the coroutine's frame.
QCoro::Task<int> answerLater(int value, std::chrono::milliseconds delay, bool *ended = nullptr)
{
    co_await QCoro::sleepFor(delay);
    if (ended)
        *ended = true;
    co_return value;
}

QStringList warnings;

QCoro::Task<void> failLater()
{
    co_await QCoro::sleepFor(1ms);
    throw AppError::network(QStringLiteral("gone"));
}

} // namespace

class AsyncHelpersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalWaitEnds_data();
    void signalWaitEnds();
    void signalWaitHandsOverTheValue();
    void signalWaitOnAPrivateSignal();
    void launchRunsTheContinuationOnlyForALiveContext();
    void launchLogsAnEscapingException();
    void awaitHasADeadline();
};

void AsyncHelpersTest::signalWaitEnds_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("expected");
    QTest::newRow("emitted") << "emit" << true;
    QTest::newRow("sender destroyed") << "destroy" << false;
    QTest::newRow("timed out") << "nothing" << false;
}

void AsyncHelpersTest::signalWaitEnds()
{
    QFETCH(QString, ending);
    auto *sender = new Sender;
    QPointer<Sender> guard(sender);
    std::optional<bool> outcome;
    launch(waitForSignal(sender, &Sender::fired, ending == "nothing" ? 20ms : 10s), nullptr,
           [&](bool emitted) { outcome = emitted; });
    if (ending == "emit")
        Q_EMIT sender->fired();
    else if (ending == "destroy")
        delete sender;
    QVERIFY(waitUntil([&] { return outcome.has_value(); }));
    QTEST(*outcome, "expected");
    delete guard.data();
}

void AsyncHelpersTest::signalWaitHandsOverTheValue()
{
    Sender sender;
    std::optional<std::optional<int>> outcome;
    launch(waitForSignalValue<int>(&sender, &Sender::valued, 10s), nullptr,
           [&](std::optional<int> value) { outcome = value; });
    Q_EMIT sender.valued(7, QStringLiteral("x"));
    Q_EMIT sender.valued(8, QStringLiteral("y")); // only the first emission counts
    QVERIFY(waitUntil([&] { return outcome.has_value(); }));
    QCOMPARE(*outcome, std::optional<int>(7));
}

void AsyncHelpersTest::signalWaitOnAPrivateSignal()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    QVERIFY(await(waitForSignal(&timer, &QTimer::timeout, 10s)));
}

void AsyncHelpersTest::launchRunsTheContinuationOnlyForALiveContext()
{
    int delivered = 0;
    auto *gone = new QObject;
    launch(answerLater(1, 5ms), gone, [&](int value) { delivered += value; });
    delete gone;
    QObject alive;
    launch(answerLater(10, 10ms), &alive, [&](int value) { delivered += value; });
    // The first task ends first; only the second one's continuation runs.
    QVERIFY(waitUntil([&] { return delivered != 0; }));
    QCOMPARE(delivered, 10);
}

void AsyncHelpersTest::launchLogsAnEscapingException()
{
    QObject owner;
    bool continued = false;
    warnings.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
            warnings.append(text);
    });
    launch(failLater(), &owner, [&] { continued = true; });
    const bool logged = waitUntil([] { return !warnings.isEmpty(); });
    qInstallMessageHandler(previous);
    QVERIFY(logged);
    // The error text is the user's business: private unless debug logging is on.
    QCOMPARE(warnings, QStringList{"A background task of QObject failed: <private>"});
    QVERIFY(!continued);
}

void AsyncHelpersTest::awaitHasADeadline()
{
    bool lateEnded = false;
    QVERIFY_THROWS_EXCEPTION(AwaitTimedOut, await(answerLater(1, 300ms, &lateEnded), 20ms));
    QCOMPARE(await(answerLater(3, 1ms)), 3);
    // The late task still ends, on its own, and finds nobody waiting.
    QVERIFY(waitUntil([&] { return lateEnded; }));
}

QTEST_GUILESS_MAIN(AsyncHelpersTest)
#include "tst_async_helpers.moc"
