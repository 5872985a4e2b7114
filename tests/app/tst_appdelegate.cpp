/*
 * Drives AppDelegate through a launched Shell fixture. The fixture has a started TestEnvironment,
 * a FakeShellSurface that records each call the delegate makes on it, and a private
 * FakeSystemEvents source. Each test feeds the delegate one event: launch, activation, wake,
 * reopen, toggle, a sign-in demand, or a result window opening or closing. It then compares the
 * surface's recorded calls, the delegate's window mode and the sign-in state with what the case
 * expects. Session cases seed the backend and keychain through storeSession before the event.
 * Offline cases cut off the backend and the path monitor together.
 */
#include "AccountTesting.h"
#include "FakeShellSurface.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "account/SessionSupervisor.h"
#include "app/AccessibilityService.h"
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/DesktopServices.h"
#include "app/StartupChain.h"
#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/NetworkMonitor.h"
#include "core/VersionManager.h"
#include "history/ConversationCleanupService.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakePathMonitor.h"
#include "platform/fake/FakeSystemEvents.h"

#include <QTest>

#include <stdexcept>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Address used for every seeded account; storeSession writes it into both the backend account and
// the keychain record, so the two agree.
const QString kEmail = QStringLiteral("shell@example.com");

// Which session a previous run left behind; Rejected differs from Valid only in the token being
// revoked before the test acts.
enum class Stored { None, Valid, Rejected };

// The system events source is passed in rather than taken from the world, so the caller chooses
// what the delegate hears: launchPutsUpTheStatusItem passes the environment's own, Shell its
// private one.
AppDelegate::Services servicesFor(TestEnvironment &world, platform::SystemEvents *events)
{
    AppServices &root = world.services();
    AppDelegate::Services services;
    services.session = root.account().session();
    services.systemEvents = events;
    services.intervals = world.env().intervals;
    return services;
}

// The delegate on a fake surface, against the stand-in backend, launched. The delegate hears
// its own desktop events; the session supervisor hears the environment's (`world.systemEvents()`).
struct Shell {
    // Declared before root and accessibility because their initialisers read it; members are built
    // in declaration order, so moving it below them would read an unconstructed environment.
    TestEnvironment world;
    AppServices &root = world.services();
    platform::FakeAccessibility *accessibility = world.accessibility();
    platform::FakeSystemEvents events;
    FakeShellSurface surface;
    // Held by pointer so it can be made after root.start(); as the last member it is also
    // destroyed first, before the surface and events it uses.
    std::unique_ptr<AppDelegate> delegate;

    Shell()
    {
        // Services start first; only then is the delegate made and launched on them.
        root.start();
        delegate = std::make_unique<AppDelegate>(servicesFor(world, &events), &surface);
        delegate->applicationDidFinishLaunching();
        // The connectivity monitor's first path arrives before the test acts.
        if (!waitUntil([this] { return root.core().networkMonitor()->isConnected(); }, 1000))
            throw std::runtime_error("Shell: the network monitor never saw the network");
        // Clearing after launch leaves only the requests and surface calls the test itself causes,
        // so an expected empty list means the event caused nothing.
        world.backend().clearRequests();
        surface.clearCalls();
    }

    // A session a previous run left in the keychain, whose token the backend accepts or not.
    void storeSession(Stored stored)
    {
        if (stored == Stored::None)
            return;
        // The account exists on the backend first so the issued token names a real user id.
        const QString userId = world.backend().module<StandInAccounts>().createAccount(kEmail, QStringLiteral("Correct1Horse"));
        const QString token = world.backend().issueToken(userId);
        // Revoking after issuing leaves a well-formed token in the keychain that the backend now
        // refuses.
        if (stored == Stored::Rejected)
            world.backend().revokeToken(token);
        // The record's fields are positional: user id, the email, an empty optional, true, the
        // access token and a fixed refresh text.
        world.account().keychain()->storeSession({userId, kEmail, std::nullopt, true, token, QStringLiteral("refresh")});
    }
    // Awaits the keychain read in place; true means a session survived whatever the test did.
    bool hasStoredSession() { return await(world.account().keychain()->loadSession()).has_value(); }
    bool signedIn() { return world.account().authContext()->isAuthenticated(); }
    // The desktop has no network: the backend cannot be reached either.
    void goOffline()
    {
        world.backend().setUnreachable(true);
        // The path monitor gets a disconnected path as well, so the network monitor changes too;
        // an unreachable backend alone would leave the app believing it is online.
        world.pathMonitor()->setPath(platform::NetworkPath{false, {}});
        QVERIFY(waitUntil([&] { return !world.core().networkMonitor()->isConnected(); }));
    }
    QStringList paths()
    {
        QStringList out;
        for (const auto &r : world.backend().requests())
            out << QString::fromUtf8(r.method + ' ' + r.path);
        return out;
    }
};

// Lets everything queued for the next turn of the event loop run.
void nextTurn()
{
    // Two passes let work posted while the first pass runs be handled too.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class AppDelegateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void launchPutsUpTheStatusItem();
    void startupChain_data();
    void startupChain();
    void activation_data();
    void activation();
    void wake_data();
    void wake();
    void signInNeededBringsTheSignInViewForward();
    void reopen_data();
    void reopen();
    void toggleAndManualOpening();
    void processingAnimationEndsWithTheLastRun();
    void resultWindowClosedEndsTheMode();
};

// Uses a bare delegate on an unstarted environment instead of Shell, whose constructor clears the
// surface, so the launch calls can be seen.
void AppDelegateTest::launchPutsUpTheStatusItem()
{
    TestEnvironment world;
    FakeShellSurface surface;
    AppDelegate delegate(servicesFor(world, world.systemEvents()), &surface);
    ConsoleCapture console;
    delegate.applicationDidFinishLaunching();
    // The status item is installed before its icon is set.
    QCOMPARE(surface.calls(), (QStringList{"installStatusItem", "icon"}));
    QVERIFY(console.contains("AppDelegate: Setting up window management"));
    // The app does not quit when its last window closes.
    QVERIFY(!delegate.applicationShouldTerminateAfterLastWindowClosed());

    // Launching twice sets nothing up twice.
    delegate.applicationDidFinishLaunching();
    QCOMPARE(surface.calls().count("installStatusItem"), 1);
}

void AppDelegateTest::startupChain_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<bool>("granted");
    QTest::newRow("stored session, permission granted") << Stored::Valid << true;
    QTest::newRow("nobody signed in, permission missing") << Stored::None << false;
    QTest::newRow("rejected session") << Stored::Rejected << true;
}

void AppDelegateTest::startupChain()
{
    QFETCH(Stored, stored);
    QFETCH(bool, granted);
    Shell shell;
    // Trust is set on the fake before the chain runs; refreshAccessibilityStatus then reads it.
    shell.accessibility->setTrusted(granted);
    shell.storeSession(stored);
    auto *accessibility = shell.root.desktop().accessibility();
    accessibility->refreshAccessibilityStatus();
    // Built from the same services the delegate uses, with the environment's delay before the
    // session check.
    StartupChain chain({accessibility, shell.root.account().session(), shell.root.account().authContext(), shell.root.content().conversationCleanup(),
                        shell.world.env().intervals.startupAuthCheckDelay});
    // The spy exists before run() so the finish signal cannot be missed.
    QSignalSpy finished(&chain, &StartupChain::finished);

    chain.run();
    // Monitoring starts whether or not trust is granted; only the missing case prompts, exactly
    // once.
    QVERIFY(accessibility->isMonitoring());
    QCOMPARE(shell.accessibility->prompts(), granted ? 0 : 1);
    // The session check waits for its delay.
    QVERIFY(shell.world.backend().requestsTo("GET", "/v2/auth/validate").isEmpty());

    // The 5 s bound covers the startup delay plus the backend round trips.
    QVERIFY(finished.wait(5000));
    const QStringList paths = shell.paths();
    const bool signedIn = stored == Stored::Valid;
    QCOMPARE(shell.signedIn(), signedIn);
    // Validate is called whenever a session is stored, Rejected included; with nothing stored, not
    // at all.
    QCOMPARE(paths.contains("GET /vantrel-api/v2/auth/validate"), stored != Stored::None);
    // Positions of the history reads in the log, e.g. [3, 5] when validate sits at 2.
    const QList<int> historyReads = [&] {
        QList<int> at;
        for (int i = 0; i < paths.size(); ++i)
            if (paths[i] == "GET /vantrel-api/v2/prompt-history")
                at << i;
        return at;
    }();
    // Rejected and None both end signed out, and then no clean-up reads history.
    if (!signedIn) {
        QVERIFY(historyReads.isEmpty());
        return;
    }
    // The session is checked first, then each clean-up reads the first page in turn.
    QCOMPARE(historyReads.size(), 2);
    QVERIFY(paths.indexOf("GET /vantrel-api/v2/auth/validate") < historyReads.first());
}

void AppDelegateTest::activation_data()
{
    QTest::addColumn<bool>("resultWindow");
    QTest::addColumn<bool>("manualOpening");
    QTest::addColumn<QStringList>("surfaceCalls");
    QTest::addColumn<bool>("normalDisplay");
    // Only the first row logs normal display; the manual-opening rows expect exactly the three
    // calls openMainWindow made itself after setup cleared the record.
    QTest::newRow("nothing special: session check") << false << false << QStringList{} << true;
    QTest::newRow("result window open: nothing") << true << false << QStringList{} << false;
    QTest::newRow("main window being opened: nothing") << false << true << QStringList{"unhide", "activate", "showMainWindow"}
                                                       << false;
    QTest::newRow("main window opened beside a result window: nothing")
        << true << true << QStringList{"unhide", "activate", "showMainWindow"} << false;
}

void AppDelegateTest::activation()
{
    QFETCH(bool, resultWindow);
    QFETCH(bool, manualOpening);
    QFETCH(QStringList, surfaceCalls);
    QFETCH(bool, normalDisplay);
    Shell shell;
    // These run after Shell cleared the surface, so their calls stay in the record the test
    // compares.
    if (resultWindow)
        shell.delegate->resultWindowOpened();
    if (manualOpening)
        shell.delegate->openMainWindow();

    // Capture starts after setup so only the activation's log lines count.
    ConsoleCapture console;
    // Goes to the delegate's own source; the session supervisor, which hears the environment's,
    // sees no activation.
    shell.events.simulateBecameActive();
    QCOMPARE(shell.surface.calls(), surfaceCalls);
    QCOMPARE(console.contains("AppDelegate: App became active, allowing normal window display"), normalDisplay);
}

void AppDelegateTest::wake_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("surfaceCalls");
    QTest::newRow("valid session") << Stored::Valid << false << true << QStringList{};
    QTest::newRow("rejected session: sign-in view in front") << Stored::Rejected << false << false << QStringList{"unhide", "activate"};
    // With the backend unreachable, the Valid session stays signed in and the window is left
    // alone.
    QTest::newRow("backend unreachable: session kept") << Stored::Valid << true << true << QStringList{};
    QTest::newRow("nothing stored: sign-in view in front") << Stored::None << false << false << QStringList{"unhide", "activate"};
}

void AppDelegateTest::wake()
{
    QFETCH(Stored, stored);
    QFETCH(bool, offline);
    QFETCH(bool, signedIn);
    QFETCH(QStringList, surfaceCalls);
    Shell shell;
    shell.storeSession(stored);
    if (offline)
        shell.goOffline();

    // Sleep and wake go to the environment's source, the one the session supervisor hears, not to
    // Shell.events.
    shell.world.systemEvents()->simulateSleep();
    shell.world.systemEvents()->simulateWake();
    // Sign-in state and the exact surface calls must match at the same moment.
    QVERIFY(waitUntil([&] { return shell.signedIn() == signedIn && shell.surface.calls() == surfaceCalls; }));
    // Settle: whatever the wake started has ended and changed nothing further.
    nextTurn();
    // Recovery can still be running once the expected state appears; re-checking after it ends
    // catches a late sign-out or an extra surface call.
    QVERIFY(waitUntil([&] { return !shell.root.account().session()->isRecovering(); }));
    QCOMPARE(shell.signedIn(), signedIn);
    QCOMPARE(shell.surface.calls(), surfaceCalls);
    // A Valid session is still in the keychain afterwards, offline or not.
    if (stored == Stored::Valid)
        QVERIFY(shell.hasStoredSession());
}

void AppDelegateTest::signInNeededBringsTheSignInViewForward()
{
    Shell shell;
    shell.storeSession(Stored::Valid);
    // Reported straight on the session, with no wake or backend call involved.
    shell.root.account().session()->reportSignInRequired();
    QCOMPARE(shell.surface.calls(), (QStringList{"unhide", "activate"}));
    // Only the window answers: the stored session is the session supervisor's business.
    QVERIFY(shell.hasStoredSession());
}

void AppDelegateTest::reopen_data()
{
    QTest::addColumn<bool>("resultWindow");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("surfaceCalls");
    // answer is what applicationShouldHandleReopen returns; a visible window is only activated,
    // while a result window blocks everything.
    QTest::newRow("no window: opens the main window") << false << false << true << QStringList{"unhide", "activate", "showMainWindow"};
    QTest::newRow("window visible: brings it to the front") << false << true << true << QStringList{"activate"};
    QTest::newRow("result window open: nothing") << true << false << false << QStringList{};
}

void AppDelegateTest::reopen()
{
    QFETCH(bool, resultWindow);
    QFETCH(bool, visible);
    QFETCH(bool, answer);
    QFETCH(QStringList, surfaceCalls);
    Shell shell;
    // Visibility is set on the fake, and its hasVisibleWindows is passed in as the launcher's
    // flag.
    shell.surface.setMainWindowVisible(visible);
    if (resultWindow)
        shell.delegate->resultWindowOpened();
    QCOMPARE(shell.delegate->applicationShouldHandleReopen(shell.surface.hasVisibleWindows()), answer);
    QCOMPARE(shell.surface.calls(), surfaceCalls);
}

void AppDelegateTest::toggleAndManualOpening()
{
    Shell shell;
    // From hidden, the first toggle opens: three calls and a temporary OpeningMainWindow mode.
    shell.delegate->toggleMainWindow();
    QCOMPARE(shell.surface.calls(), (QStringList{"unhide", "activate", "showMainWindow"}));
    QCOMPARE(shell.delegate->windowMode(), AppDelegate::WindowMode::OpeningMainWindow);
    // The opening mode falls back to Normal on its own, without any further call.
    QVERIFY(waitUntil([&] { return shell.delegate->windowMode() == AppDelegate::WindowMode::Normal; }));

    shell.surface.clearCalls();
    // With the window now shown, a second toggle only hides it.
    shell.delegate->toggleMainWindow();
    QCOMPARE(shell.surface.calls(), (QStringList{"hide"}));
    QVERIFY(!shell.surface.isMainWindowVisible());

    // The tray's left click and its "Open Vantrel" item reach the same decisions.
    shell.surface.clearCalls();
    // The window is hidden at this point, so both the click and the menu request take the opening
    // path.
    Q_EMIT shell.surface.statusItemClicked();
    QCOMPARE(shell.surface.calls(), (QStringList{"unhide", "activate", "showMainWindow"}));
    shell.surface.clearCalls();
    Q_EMIT shell.surface.openMainWindowRequested();
    QCOMPARE(shell.surface.calls(), (QStringList{"unhide", "activate", "showMainWindow"}));
}

void AppDelegateTest::processingAnimationEndsWithTheLastRun()
{
    Shell shell;
    // frames() records each frame set, icon() the current one; it stays -1 until the first tick.
    shell.delegate->startProcessingAnimation();
    QCOMPARE(shell.surface.icon(), -1); // the first frame comes with the first tick
    QVERIFY(waitUntil([&] { return shell.surface.frames().size() >= 5; }));
    // Frames cycle 0 to 3, then wrap back to 0.
    QCOMPARE(shell.surface.frames().mid(0, 5), (QList<int>{0, 1, 2, 3, 0}));

    // A second run overlaps the first: the first one's end leaves the animation running.
    shell.delegate->startProcessingAnimation();
    shell.delegate->stopProcessingAnimation();
    QVERIFY(shell.delegate->isProcessing());
    const int framesBefore = shell.surface.frames().size();
    QVERIFY(waitUntil([&] { return shell.surface.frames().size() > framesBefore; }));

    shell.delegate->stopProcessingAnimation();
    QVERIFY(!shell.delegate->isProcessing());
    // After the last stop the icon goes back to -1.
    QCOMPARE(shell.surface.icon(), -1);
    // A stray stop keeps the count at zero, so the next run animates again.
    shell.delegate->stopProcessingAnimation();
    QCOMPARE(shell.delegate->processingRuns(), 0);
}

void AppDelegateTest::resultWindowClosedEndsTheMode()
{
    Shell shell;
    // Opening a result window switches the mode immediately.
    shell.delegate->resultWindowOpened();
    QCOMPARE(shell.delegate->windowMode(), AppDelegate::WindowMode::ResultWindow);
    // The main window opened beside it leaves the mode as it is, also once the opening is over.
    shell.delegate->openMainWindow();
    QCOMPARE(shell.delegate->windowMode(), AppDelegate::WindowMode::ResultWindow);
    // Waits past the manual opening interval, with a 20 ms margin, so the opening has certainly
    // ended.
    QTest::qWait(shell.world.env().intervals.manualWindowOpening.count() + 20);
    QCOMPARE(shell.delegate->windowMode(), AppDelegate::WindowMode::ResultWindow);

    shell.surface.clearCalls();
    ConsoleCapture console;
    // Closing restores Normal at once and logs, before any surface call.
    shell.delegate->resultWindowClosed();
    QCOMPARE(shell.delegate->windowMode(), AppDelegate::WindowMode::Normal);
    QVERIFY(console.contains("AppDelegate: AI result window closed, cleaning up"));
    // Giving the focus back waits for the next turn (the user's windows stay).
    QVERIFY(shell.surface.calls().isEmpty());
    // One turn later, focus is handed away with a single deactivate.
    nextTurn();
    QCOMPARE(shell.surface.calls(), (QStringList{"deactivate"}));
    // A second launch answers as usual again.
    QVERIFY(shell.delegate->applicationShouldHandleReopen(true));
}

// Generates main(), which runs every private slot of AppDelegateTest in turn.
QTEST_MAIN(AppDelegateTest)
#include "shortcuts/ContentServices.h"
#include "tst_appdelegate.moc"
