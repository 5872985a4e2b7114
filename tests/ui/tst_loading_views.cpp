/*
 * Exercises the loading views (full-window overlay, inline chip and toast, processing capsule) and
 * the replace-text manager against the loading state store that each test's fresh TestEnvironment
 * provides. Each test drives the store with startLoading, finishLoading or cancelLoading for one
 * request id, then spins the event loop with waitUntil while a QElapsedTimer checks when a view
 * appears or goes. The views follow the store's signals for their own request id only. The manager
 * is driven directly through showLoading and hideLoading, and takes its delay from the
 * environment's intervals.
 */
#include "TestEnvironment.h"
#include "UiTesting.h"

#include "core/Console.h"
#include "execution/LoadingStateManager.h"
#include "ui/design/InlineLoadingIndicator.h"
#include "ui/design/LoadingOverlay.h"
#include "ui/shell/ReplaceTextLoadingIndicator.h"
#include "ui/shell/ReplaceTextLoadingManager.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {
// The loading state's timers run on the event loop: these margins absorb a busy machine, the
// lower bounds are what the indicator must never beat.
constexpr int showDelayMs = 150;
// Shortest time the overlay stays on screen, counted from the finish rather than from when it
// appeared.
constexpr int minimumMs = 200;
// Subtracted from each lower bound, so the show-delay check passes from 135 ms and the minimum
// check from 185 ms.
constexpr int slackMs = 15;

// Child widgets only report isVisible() once every ancestor is shown, so each view under test
// needs this shown parent.
struct Window {
    QWidget content;
    Window()
    {
        // A known size gives the overlay a fixed rect (0,0,480,320) to be compared against.
        content.resize(480, 320);
        content.show();
    }
};
}

class LoadingViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void overlayAppearsAfterShowDelayAndStaysTheMinimum();
    void quickRunNeverShowsTheOverlay();
    void overlayCancelLeavesTheStateToItsOwner();
    void unknownRequestDrawsNothing();
    void inlineToastOutlivesTheLoadingByItsDelay();
    void processingCapsuleFollowsTheLoadingState();
    void processingCapsuleShowsForARequestAlreadyOnScreen();
    void replaceTextManagerShowsAfterItsDelay();
    void replaceTextManagerTakesTheLatestRequest();
};

void LoadingViewsTest::overlayAppearsAfterShowDelayAndStaysTheMinimum()
{
    TestEnvironment world(false);
    ConsoleCapture console;
    auto *store = world.execution().loadingState();
    Window window;
    // Parented to the content, the overlay is expected to cover its whole rect once it appears.
    LoadingOverlay overlay(store, QStringLiteral("r1"), &window.content);
    QVERIFY(!overlay.isVisible());

    QElapsedTimer clock;
    clock.start();
    store->startLoading(QStringLiteral("r1"), OutputAction::Popup, QStringLiteral("m"));
    QVERIFY(!overlay.isVisible()); // loading, but within the show delay
    QVERIFY(waitUntil([&] { return overlay.isVisible(); }, 3000));
    QVERIFY2(clock.elapsed() >= showDelayMs - slackMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(overlay.geometry(), window.content.rect());

    // Finished right after appearing: it stays 0.2 s counted from the finish.
    clock.restart();
    // The check right after runs in the same turn as the finish, so the hide must be deferred, not
    // done inside the signal.
    store->finishLoading(QStringLiteral("r1"), true);
    QVERIFY(overlay.isVisible());
    QVERIFY(waitUntil([&] { return !overlay.isVisible(); }, 3000));
    QVERIFY2(clock.elapsed() >= minimumMs - slackMs, qPrintable(QString::number(clock.elapsed())));
    // Driven by the store's signals: it never asked isLoading(), which writes a line per call.
    QVERIFY(!console.contains(QStringLiteral("isLoading(")));
}

// Start and finish come in one turn, so the loading ends well inside the show delay and no timer
// may ever reveal the overlay.
void LoadingViewsTest::quickRunNeverShowsTheOverlay()
{
    TestEnvironment world(false);
    auto *store = world.execution().loadingState();
    Window window;
    LoadingOverlay overlay(store, QStringLiteral("quick"), &window.content);
    bool everShown = false;
    store->startLoading(QStringLiteral("quick"), OutputAction::Popup, QStringLiteral("m"));
    store->finishLoading(QStringLiteral("quick"), true);
    QElapsedTimer clock;
    clock.start();
    // Each poll latches any moment of visibility until 350 ms (the show delay plus the minimum)
    // have passed.
    QVERIFY(waitUntil([&] {
        everShown = everShown || overlay.isVisible();
        return clock.elapsed() > showDelayMs + minimumMs;
    }, 3000));
    QVERIFY(!everShown);
}

// Pressing cancel only emits cancelRequested; the store and the overlay stay as they were until
// the store itself cancels.
void LoadingViewsTest::overlayCancelLeavesTheStateToItsOwner()
{
    TestEnvironment world(false);
    auto *store = world.execution().loadingState();
    Window window;
    LoadingOverlay overlay(store, QStringLiteral("r2"), &window.content);
    QSignalSpy cancelled(&overlay, &LoadingOverlay::cancelRequested);
    store->startLoading(QStringLiteral("r2"), OutputAction::Popup, QStringLiteral("m"));
    QVERIFY(waitUntil([&] { return overlay.isVisible(); }, 3000));
    QTest::mouseClick(overlay.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(overlay.cancelButton(), Qt::LeftButton);
    // Both clicks reach the signal: repeated presses are not merged.
    QCOMPARE(cancelled.count(), 2);
    QVERIFY(overlay.isVisible());
    QVERIFY(store->activeRequests().contains(QStringLiteral("r2")));
    // The owner cancels: everything, dimming included, goes at once.
    store->cancelLoading(QStringLiteral("r2"));
    // Unlike a finish, a cancel skips the minimum display time, so the overlay is hidden within
    // the call.
    QVERIFY(!overlay.isVisible());
    // The card grew in from 0.95 and faded in.
    QCOMPARE(overlay.entrance(), 0.0);
}

// Views bound to an id the store never started must ignore another request's state, even once that
// state is visible.
void LoadingViewsTest::unknownRequestDrawsNothing()
{
    TestEnvironment world(false);
    auto *store = world.execution().loadingState();
    Window window;
    LoadingOverlay overlay(store, QStringLiteral("never-started"), &window.content);
    InlineLoadingIndicator chip(store, QStringLiteral("never-started"), QStringLiteral("text"));
    ReplaceTextLoadingIndicator capsule(store, QStringLiteral("never-started"));
    store->startLoading(QStringLiteral("someone-else"), OutputAction::Popup, QStringLiteral("m"));
    // Waiting until the other request is visible proves the show delay has elapsed before the
    // views are checked.
    QVERIFY(waitUntil([&] { return store->getLoadingState(QStringLiteral("someone-else"))->isVisible; }, 3000));
    QVERIFY(!overlay.isVisible());
    QVERIFY(!chip.isChipShown());
    // With nothing to show, the chip asks for no layout space.
    QCOMPARE(chip.sizeHint(), QSize(0, 0));
    QVERIFY(capsule.isHidden());
}

void LoadingViewsTest::inlineToastOutlivesTheLoadingByItsDelay()
{
    TestEnvironment world(false);
    auto *store = world.execution().loadingState();
    InlineLoadingIndicator indicator(store, QStringLiteral("r3"), QStringLiteral("original"));
    // A short hide delay keeps the test fast; 120 ms is also the bound checked below.
    indicator.setToastHideDelay(std::chrono::milliseconds(120));
    indicator.show();
    QCOMPARE(indicator.originalText(), QStringLiteral("original"));
    store->startLoading(QStringLiteral("r3"), OutputAction::Popup, QStringLiteral("m"));
    QVERIFY(waitUntil([&] { return indicator.isChipShown(); }, 3000));
    indicator.showError(QStringLiteral("Generation failed"));
    QVERIFY(indicator.isToastShown());
    QCOMPARE(indicator.toastMessage(), QStringLiteral("Generation failed"));

    QElapsedTimer clock;
    // The clock starts after the cancel, so the elapsed time counts from the end of loading.
    store->cancelLoading(QStringLiteral("r3"));
    clock.start();
    QVERIFY(!indicator.isChipShown()); // the chip goes at once
    QVERIFY(indicator.isToastShown());
    QVERIFY(waitUntil([&] { return !indicator.isToastShown(); }, 3000));
    QVERIFY(clock.elapsed() >= 120 - slackMs);

    // Raised after the loading ended, the toast waits for the next end of loading.
    indicator.showError(QStringLiteral("Again"));
    clock.restart();
    // The 300 ms wait is well past the 120 ms hide delay, yet the toast must stay, because that
    // delay only starts at an end of loading.
    QVERIFY(waitUntil([&] { return clock.elapsed() > 300; }, 3000));
    QVERIFY(indicator.isToastShown());
}

void LoadingViewsTest::processingCapsuleFollowsTheLoadingState()
{
    TestEnvironment world(false);
    auto *store = world.execution().loadingState();
    QWidget window;
    // Owned by its parent window, which deletes it when the window goes out of scope.
    auto *capsule = new ReplaceTextLoadingIndicator(store, QStringLiteral("r4"), &window);
    window.show();
    QVERIFY(capsule->isHidden()); // takes no space while idle
    QElapsedTimer clock;
    clock.start();
    // A Clipboard action, unlike the Popup of the overlay tests, still shows the capsule after the
    // same delay.
    store->startLoading(QStringLiteral("r4"), OutputAction::Clipboard, QStringLiteral("m"));
    QVERIFY(!capsule->isVisible());
    QVERIFY(waitUntil([&] { return capsule->isVisible(); }, 3000));
    QVERIFY(clock.elapsed() >= showDelayMs - slackMs);
    // Gone at once when the state ends, also right after appearing.
    store->cancelLoading(QStringLiteral("r4"));
    QVERIFY(!capsule->isVisible());
}

void LoadingViewsTest::processingCapsuleShowsForARequestAlreadyOnScreen()
{
    TestEnvironment world(false);
    auto *store = world.execution().loadingState();
    // The request becomes visible in the store before any capsule exists.
    store->startLoading(QStringLiteral("r5"), OutputAction::Clipboard, QStringLiteral("m"));
    QVERIFY(waitUntil([&] { return store->getLoadingState(QStringLiteral("r5"))->isVisible; }, 3000));
    QWidget window;
    auto *capsule = new ReplaceTextLoadingIndicator(store, QStringLiteral("r5"), &window);
    window.show();
    // A capsule made for a request already on screen shows at construction, without waiting for
    // its own delay.
    QVERIFY(capsule->isVisible());
}

void LoadingViewsTest::replaceTextManagerShowsAfterItsDelay()
{
    TestEnvironment world(false);
    // The delay comes from the environment's intervals, so the timing check below assumes it is at
    // least 135 ms.
    ReplaceTextLoadingManager owned(world.env().intervals.loadingShowDelay);
    auto *manager = &owned;
    QVERIFY(!manager->isVisible());
    QVERIFY(!manager->activeRequestId());

    QElapsedTimer clock;
    clock.start();
    manager->showLoading(QStringLiteral("a"));
    // The active id is set at once, before the delayed show.
    QCOMPARE(manager->activeRequestId(), std::optional<QString>(QStringLiteral("a")));
    QVERIFY(!manager->isVisible());
    QVERIFY(waitUntil([&] { return manager->isVisible(); }, 3000));
    QVERIFY(clock.elapsed() >= showDelayMs - slackMs);
    manager->hideLoading();
    QVERIFY(!manager->isVisible());
    QVERIFY(!manager->activeRequestId());

    // Hidden within the delay: never visible.
    QSignalSpy visible(manager, &ReplaceTextLoadingManager::isVisibleChanged);
    manager->showLoading(QStringLiteral("b"));
    manager->hideLoading();
    clock.restart();
    // Twice the delay gives a cancelled show timer ample time to fire if it were still running.
    QVERIFY(waitUntil([&] { return clock.elapsed() > showDelayMs * 2; }, 3000));
    QCOMPARE(visible.count(), 0);
}

void LoadingViewsTest::replaceTextManagerTakesTheLatestRequest()
{
    TestEnvironment world(false);
    ReplaceTextLoadingManager owned(world.env().intervals.loadingShowDelay);
    auto *manager = &owned;
    QSignalSpy visible(manager, &ReplaceTextLoadingManager::isVisibleChanged);
    manager->showLoading(QStringLiteral("first"));
    manager->showLoading(QStringLiteral("second"));
    QVERIFY(waitUntil([&] { return manager->isVisible(); }, 3000));
    // Two requests inside the delay produce one visibility change, and the later id wins.
    QCOMPARE(visible.count(), 1);
    QCOMPARE(manager->activeRequestIdText(), QStringLiteral("second"));

    // Visible, another request: stays visible and names the new one at once.
    manager->showLoading(QStringLiteral("third"));
    QVERIFY(manager->isVisible());
    QCOMPARE(manager->activeRequestIdText(), QStringLiteral("third"));
    QCOMPARE(visible.count(), 1);
}

// Expands to a main() that creates the application object and runs every private slot of the test
// class.
QTEST_MAIN(LoadingViewsTest)
#include "tst_loading_views.moc"
