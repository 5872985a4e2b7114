#include "core/AppError.h"
#include "core/Launch.h"
#include "core/SignalWait.h"
#include "TestEnvironment.h"

#include <QThread>
#include <QTest>

#include <QCoroTimer>

#include <atomic>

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
    void signalWaitIgnoresWhatComesAfterItsEnd_data();
    void signalWaitIgnoresWhatComesAfterItsEnd();
    void signalWaitLetsTheWaiterDestroyTheSender();
    void signalWaitsEndOnceUnderEmissionsFromAnotherThread();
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
    QTest::newRow("waiter's context destroyed") << "context" << false;
    QTest::newRow("emitted twice") << "twice" << true;
    QTest::newRow("emitted through the event queue") << "queued" << true;
}

void AsyncHelpersTest::signalWaitEnds()
{
    QFETCH(QString, ending);
    auto *sender = new Sender;
    QPointer<Sender> guard(sender);
    auto *context = new QObject;
    int resumed = 0;
    std::optional<bool> outcome;
    launch(waitForSignal(sender, &Sender::fired, ending == "nothing" ? 20ms : 10s, context), nullptr, [&](bool emitted) {
        ++resumed;
        outcome = emitted;
    });
    if (ending == "emit")
        Q_EMIT sender->fired();
    else if (ending == "destroy")
        delete sender;
    else if (ending == "context")
        delete context;
    else if (ending == "twice") {
        Q_EMIT sender->fired();
        Q_EMIT sender->fired();
    }
    else if (ending == "queued")
        QMetaObject::invokeMethod(sender, &Sender::fired, Qt::QueuedConnection);
    QVERIFY(waitUntil([&] { return outcome.has_value(); }));
    QTEST(*outcome, "expected");
    QTest::qWait(20);
    QCOMPARE(resumed, 1);
    delete guard.data();
    if (ending != "context")
        delete context;
}

void AsyncHelpersTest::signalWaitIgnoresWhatComesAfterItsEnd_data()
{
    QTest::addColumn<QString>("late");
    QTest::newRow("emitted directly") << "direct";
    QTest::newRow("emitted through the event queue") << "queued";
    QTest::newRow("queued before the time ran out, delivered after") << "in flight";
    QTest::newRow("sender destroyed") << "destroy";
}

// A wait that has ended (here: timed out) is gone for good: a late emission neither resumes
// the coroutine a second time nor touches the ended wait.
void AsyncHelpersTest::signalWaitIgnoresWhatComesAfterItsEnd()
{
    QFETCH(QString, late);
    auto *sender = new Sender;
    int resumed = 0;
    std::optional<bool> outcome;
    launch(waitForSignal(sender, &Sender::fired, 5ms), nullptr, [&](bool emitted) {
        ++resumed;
        outcome = emitted;
    });
    if (late == "in flight") {
        // The emission waits in the queue while the time runs out; the timer's end and the
        // queued call are both pending when the event loop next runs.
        QMetaObject::invokeMethod(sender, &Sender::fired, Qt::QueuedConnection);
        QThread::msleep(20);
    }
    QVERIFY(waitUntil([&] { return outcome.has_value(); }));
    if (late == "direct")
        Q_EMIT sender->fired();
    else if (late == "queued")
        QMetaObject::invokeMethod(sender, &Sender::fired, Qt::QueuedConnection);
    else if (late == "destroy")
        delete std::exchange(sender, nullptr);
    QTest::qWait(20);
    QCOMPARE(resumed, 1);
    delete sender;
}

// The coroutine resumes on a later turn of the event loop, not inside the emission: it may
// destroy the sender at once.
void AsyncHelpersTest::signalWaitLetsTheWaiterDestroyTheSender()
{
    auto *sender = new Sender;
    QPointer<Sender> guard(sender);
    bool done = false;
    [](Sender *s, bool *finished) -> QCoro::Task<> {
        if (co_await waitForSignal(s, &Sender::fired, 10s))
            delete s;
        *finished = true;
    }(sender, &done);
    Q_EMIT sender->fired();
    Q_EMIT sender->fired(); // still inside its own emissions; the wait has ended
    QVERIFY(waitUntil([&] { return done; }));
    QVERIFY(!guard);
}

// Many waits with short times while another thread emits all along: each wait ends exactly
// once, whichever comes first.
void AsyncHelpersTest::signalWaitsEndOnceUnderEmissionsFromAnotherThread()
{
    Sender sender;
    std::atomic<bool> stop = false;
    QThread *emitter = QThread::create([&] {
        while (!stop) {
            Q_EMIT sender.fired();
            QThread::usleep(300);
        }
    });
    emitter->start();
    constexpr int waits = 300;
    int ended = 0;
    int endedTwice = 0;
    std::vector<int> endings(waits, 0);
    for (int i = 0; i < waits; ++i) {
        launch(waitForSignal(&sender, &Sender::fired, std::chrono::milliseconds(i % 3)), nullptr, [&, i](bool) {
            if (++endings[size_t(i)] > 1)
                ++endedTwice;
            ++ended;
        });
        if (i % 10 == 0)
            QCoreApplication::processEvents();
    }
    const bool allEnded = waitUntil([&] { return ended >= waits; });
    stop = true;
    emitter->wait();
    delete emitter;
    QTest::qWait(20);
    QVERIFY(allEnded);
    QCOMPARE(endedTwice, 0);
    QCOMPARE(ended, waits);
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
