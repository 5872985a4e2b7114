#include "app/HotkeyManager.h"
#include "core/Console.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeKeyTap.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using platform::FakeHotKeyCenter;
using platform::FakeKeyTap;

namespace {

constexpr qint64 cmd = 256;
constexpr qint64 shift = 512;
constexpr qint64 K = 40;
constexpr qint64 J = 38;

// A test world with the fake desktop layers installed before the manager exists.
struct Desk {
    testing::TestEnvironment world{false};
    FakeHotKeyCenter *hotKeys = world.env().adopt(new FakeHotKeyCenter);
    FakeKeyTap *tap = world.env().adopt(new FakeKeyTap);
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

    Desk()
    {
        world.env().platform.hotKeys = hotKeys;
        world.env().platform.keyTap = tap;
        world.env().clock = [this] { return clock; };
    }
    HotkeyManager *manager() { return world.desktop().hotkeys(); }
    void advance(qint64 ms) { clock = clock.addMSecs(ms); }
};

// Lets queued handlers run.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class HotkeyManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hotKeyRunsItsHandler();
    void handlerMayUnregisterEverything();
    void refusedHotKeyIsAFailedRegistration();
    void hotKeyIdsNeverCollide();
    void oneShortcutOneRegistration_data();
    void oneShortcutOneRegistration();
    void singleStepShortcutRunsOncePerPress();
    void grabbedPressIsNoSequenceStep();
    void sequenceWindow_data();
    void sequenceWindow();
    void onlyTheTailIsCompared();
    void extraModifierDoesNotMatch();
    void unregisterAllForgetsSequences();
    void unregisterHotkeyForgetsTheShortcut();
    void keyCaptureTakesEveryPress();
    void interruptedTapIsRecreated();
    void observerRunsOnlyWhileNeeded();
    void sequencesShareTheirFirstStep();
    void unavailableTapIsReportedAndRetried();
};

void HotkeyManagerTest::hotKeyRunsItsHandler()
{
    Desk desk;
    ConsoleCapture console;
    int runs = 0;
    QVERIFY(desk.manager()->registerHotkey("s1", K, cmd, [&] { ++runs; }));
    QVERIFY(desk.hotKeys->press(K, cmd));
    QCOMPARE(runs, 1); // synchronously, from the hot key
    QVERIFY(console.contains("[HotkeyManager] Registering hotkey: id=s1, keyCode=40, modifiers=256"));
    QVERIFY(console.contains("[HotkeyManager] EventHotKeyID: signature=1447970891, id="));
    QVERIFY(console.contains("[HotkeyManager] RegisterEventHotKey status: 0"));
    QVERIFY(console.contains("[HotkeyManager] Successfully registered hotkey for s1"));

    // Registering the same id again replaces the grab instead of leaving the old one behind.
    QVERIFY(desk.manager()->registerHotkey("s1", J, cmd, [&] { runs += 10; }));
    QCOMPARE(desk.hotKeys->grabs().size(), 1);
    QVERIFY(!desk.hotKeys->press(K, cmd));
    QVERIFY(desk.hotKeys->press(J, cmd));
    QCOMPARE(runs, 11);
}

namespace {
// Set when the handler's captured state dies; statics, because the handler reads them after
// its own storage may be gone.
bool g_captureDestroyed = false;
bool g_destroyedWhileRunning = false;
struct Capture {
    ~Capture() { g_captureDestroyed = true; }
};
} // namespace

void HotkeyManagerTest::handlerMayUnregisterEverything()
{
    // A run that reloads the shortcut list unregisters its own handler while it runs.
    Desk desk;
    g_captureDestroyed = g_destroyedWhileRunning = false;
    auto capture = std::make_shared<Capture>();
    QVERIFY(desk.manager()->registerHotkey("s1", K, cmd, [capture, &desk] {
        desk.world.desktop().hotkeys()->unregisterAll();
        g_destroyedWhileRunning = g_captureDestroyed;
    }));
    capture.reset();
    QVERIFY(desk.hotKeys->press(K, cmd));
    QVERIFY(!g_destroyedWhileRunning);
    QVERIFY(g_captureDestroyed);
    QVERIFY(!desk.manager()->hasHotkey("s1"));
}

void HotkeyManagerTest::refusedHotKeyIsAFailedRegistration()
{
    Desk desk;
    ConsoleCapture console;
    desk.hotKeys->setTaken(K, cmd);
    int runs = 0;
    QVERIFY(!desk.manager()->registerHotkey("s1", K, cmd, [&] { ++runs; }));
    QVERIFY(console.contains("[HotkeyManager] Failed to register hotkey for s1, status: -3"));
    QVERIFY(!desk.manager()->hasHotkey("s1"));

    desk.hotKeys->setAvailable(false);
    QCOMPARE(desk.manager()->registerShortcut({"s2", J, cmd, "⌘+J"}, [] {}),
             HotkeyManager::Registration::Failed);
}

void HotkeyManagerTest::hotKeyIdsNeverCollide()
{
    Desk desk;
    // Many ids, each with its own number: no two shortcuts can share a handler.
    QSet<quint32> numbers;
    for (int i = 0; i < 5000; ++i)
        numbers.insert(desk.manager()->hotKeyId(QStringLiteral("shortcut-%1").arg(i)));
    QCOMPARE(numbers.size(), 5000);
    QCOMPARE(desk.manager()->hotKeyId("shortcut-7"), desk.manager()->hotKeyId("shortcut-7"));

    QString ran;
    QVERIFY(desk.manager()->registerHotkey("a", K, cmd, [&] { ran += "a"; }));
    QVERIFY(desk.manager()->registerHotkey("b", J, cmd, [&] { ran += "b"; }));
    desk.hotKeys->press(K, cmd);
    desk.hotKeys->press(J, cmd);
    QCOMPARE(ran, "ab");
}

void HotkeyManagerTest::oneShortcutOneRegistration_data()
{
    QTest::addColumn<qint64>("keyCode");
    QTest::addColumn<qint64>("modifiers");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("registration");
    QTest::addColumn<QString>("grab");      // "code/mask" of the grabbed combination, empty for none
    QTest::addColumn<bool>("matched");
    using R = HotkeyManager::Registration;
    QTest::newRow("combination only") << K << cmd << "" << int(R::HotKey) << "40/256" << false;
    QTest::newRow("one-step sequence") << K << cmd << "⌘+K" << int(R::HotKey) << "40/256" << false;
    // The first step is a hot key that wakes the key observer for the rest.
    QTest::newRow("two-step sequence") << K << cmd << "⌘+K, ⌘+J" << int(R::Sequence) << "40/256" << true;
    QTest::newRow("no key") << qint64(0) << qint64(0) << "" << int(R::None) << "" << false;
    QTest::newRow("A key through its label") << qint64(0) << cmd << "⌘+A" << int(R::HotKey) << "0/256" << false;
    // Code 0 is also the A key: a text that names no key must not grab it.
    QTest::newRow("text names no key") << qint64(0) << qint64(0) << "⌘+" << int(R::None) << "" << false;
    QTest::newRow("text names no key, code beside it") << K << cmd << "⌘+`" << int(R::None) << "" << false;
    QTest::newRow("text decides over the numbers") << J << shift << "⌘+K" << int(R::HotKey) << "40/256" << false;
    // A grab without a modifier would take the key from every application; F1-F12 are the exception.
    QTest::newRow("plain letter") << K << qint64(0) << "K" << int(R::Skipped) << "" << false;
    QTest::newRow("plain letter, numbers only") << K << qint64(0) << "" << int(R::Skipped) << "" << false;
    QTest::newRow("shift alone is a modifier") << K << shift << "⇧+K" << int(R::HotKey) << "40/512" << false;
    QTest::newRow("plain function key") << qint64(96) << qint64(0) << "Key(96)" << int(R::HotKey) << "96/0" << false;
    QTest::newRow("unmodified keys as a sequence") << K << qint64(0) << "K, J" << int(R::Sequence) << "" << true;
}

void HotkeyManagerTest::oneShortcutOneRegistration()
{
    QFETCH(qint64, keyCode);
    QFETCH(qint64, modifiers);
    QFETCH(QString, sequence);
    QFETCH(int, registration);
    QFETCH(QString, grab);
    QFETCH(bool, matched);
    Desk desk;
    ConsoleCapture console;
    const auto result = desk.manager()->registerShortcut({"s1", keyCode, modifiers, sequence}, [] {});
    QCOMPARE(int(result), registration);
    QCOMPARE(desk.manager()->hasHotkey("s1"), !grab.isEmpty() && !matched);
    QStringList grabs;
    for (const auto &[code, mask] : desk.hotKeys->grabs())
        grabs << QStringLiteral("%1/%2").arg(code).arg(mask);
    QCOMPARE(grabs, grab.isEmpty() ? QStringList() : QStringList{grab});
    QCOMPARE(desk.manager()->hasSequence("s1"), matched);
    // A skipped shortcut says why on the console.
    QCOMPARE(console.contains("has no modifier"), result == HotkeyManager::Registration::Skipped);
}

void HotkeyManagerTest::singleStepShortcutRunsOncePerPress()
{
    Desk desk;
    int runs = 0;
    desk.manager()->registerShortcut({"s1", K, cmd, "⌘+K"}, [&] { ++runs; });
    // A sequence beginning with a bare key keeps the observer running.
    desk.manager()->registerShortcut({"bare", J, 0, "J, K"}, [] {});
    QVERIFY(desk.tap->isRunning());
    // The press reaches both the grab and the observer, as on a real display.
    desk.hotKeys->press(K, cmd);
    QVERIFY(desk.tap->press(K, cmd));
    settle();
    QCOMPARE(runs, 1);
}

void HotkeyManagerTest::grabbedPressIsNoSequenceStep()
{
    Desk desk;
    int grabbedRuns = 0;
    int sequenceRuns = 0;
    desk.manager()->registerShortcut({"grab", J, cmd, "⌘+J"}, [&] { ++grabbedRuns; });
    desk.manager()->registerShortcut({"seq", K, cmd, "⌘+K, ⌘+J"}, [&] { ++sequenceRuns; });
    QVERIFY(desk.hotKeys->press(K, cmd));
    QVERIFY(desk.tap->press(K, cmd)); // the first step's press, seen by the observer as well
    desk.hotKeys->press(J, cmd);
    desk.tap->press(J, cmd);
    settle();
    QCOMPARE(grabbedRuns, 1);
    QCOMPARE(sequenceRuns, 0);
}

void HotkeyManagerTest::sequenceWindow_data()
{
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<int>("runs");
    QTest::newRow("within the window") << qint64(2499) << 1;
    QTest::newRow("exactly the window") << qint64(2500) << 0;
    QTest::newRow("beyond the window") << qint64(4000) << 0;
}

void HotkeyManagerTest::sequenceWindow()
{
    QFETCH(qint64, gap);
    QFETCH(int, runs);
    Desk desk;
    ConsoleCapture console;
    int ran = 0;
    desk.manager()->registerShortcut({"s1", K, cmd, "⌘+K, ⌘+J"}, [&] { ++ran; });
    QVERIFY(desk.hotKeys->press(K, cmd));
    desk.advance(gap);
    QVERIFY(desk.tap->press(J, cmd));
    QCOMPARE(ran, 0); // queued, never from inside the observer
    settle();
    QCOMPARE(ran, runs);
    QCOMPARE(console.contains("[HotkeyManager] Sequence matched for s1"), runs == 1);
    QCOMPARE(console.contains("[HotkeyManager] Executing sequence handler for s1"), runs == 1);
}

void HotkeyManagerTest::onlyTheTailIsCompared()
{
    Desk desk;
    int ran = 0;
    desk.manager()->registerShortcut({"s1", K, cmd, "⌘+K, J"}, [&] { ++ran; });
    // Presses after a first step that does not complete its sequence do not prevent a match.
    desk.hotKeys->press(K, cmd);
    desk.tap->press(1, 0);
    desk.tap->press(platform::KeyTap::unknownKey, 0);
    desk.hotKeys->press(K, cmd);
    desk.tap->press(J, 0);
    settle();
    QCOMPARE(ran, 1);
    // The buffer is empty after a match: the second step alone does not match again.
    desk.tap->press(J, 0);
    settle();
    QCOMPARE(ran, 1);
    // An unknown key between the steps breaks the sequence.
    desk.hotKeys->press(K, cmd);
    desk.tap->press(platform::KeyTap::unknownKey, 0);
    desk.tap->press(J, 0);
    settle();
    QCOMPARE(ran, 1);
}

void HotkeyManagerTest::extraModifierDoesNotMatch()
{
    Desk desk;
    int ran = 0;
    desk.manager()->registerShortcut({"s1", K, cmd, "⌘+K, ⌘+J"}, [&] { ++ran; });
    desk.hotKeys->press(K, cmd);
    desk.tap->press(J, cmd | shift);
    settle();
    QCOMPARE(ran, 0);
}

void HotkeyManagerTest::unregisterAllForgetsSequences()
{
    Desk desk;
    QString ran;
    desk.manager()->registerShortcut({"deleted", K, cmd, "K, J"}, [&] { ran += "deleted"; });
    desk.manager()->unregisterAll();
    QVERIFY(!desk.manager()->hasSequence("deleted"));
    // A live shortcut whose sequence ends like the deleted one's still runs.
    desk.manager()->registerShortcut({"live", J, 0, "Q, K, J"}, [&] { ran += "live"; });
    desk.tap->press(12, 0);
    desk.tap->press(K, 0);
    desk.tap->press(J, 0);
    settle();
    QCOMPARE(ran, "live");
}

void HotkeyManagerTest::unregisterHotkeyForgetsTheShortcut()
{
    Desk desk;
    int ran = 0;
    desk.manager()->registerShortcut({"s1", K, cmd, ""}, [&] { ++ran; });
    desk.manager()->registerShortcut({"s2", K, 0, "K, J"}, [&] { ++ran; });
    desk.manager()->unregisterHotkey("s1");
    desk.manager()->unregisterHotkey("s2");
    QVERIFY(desk.hotKeys->grabs().isEmpty());
    desk.tap->press(K, 0);
    desk.tap->press(J, 0);
    settle();
    QCOMPARE(ran, 0);
}

void HotkeyManagerTest::keyCaptureTakesEveryPress()
{
    Desk desk;
    ConsoleCapture console;
    int sequenceRuns = 0;
    QList<KeyStep> captured;
    desk.manager()->registerShortcut({"s1", K, cmd, "⌘+K, J"}, [&] { ++sequenceRuns; });
    desk.manager()->startKeyCapture([&](qint64 code, qint64 mask) { captured.append({code, mask}); });
    QVERIFY(console.contains("[HotkeyManager] Starting key capture mode"));
    desk.tap->press(K, cmd);
    desk.tap->press(platform::KeyTap::unknownKey, 0);
    desk.tap->press(J, 0);
    QVERIFY(captured.isEmpty()); // handed over on a later turn
    settle();
    QCOMPARE(captured, (QList<KeyStep>{{K, cmd}, {J, 0}}));
    QCOMPARE(sequenceRuns, 0);
    QVERIFY(console.contains("[HotkeyManager] Key capture mode: capturing keyCode=40, modifiers=256"));

    desk.manager()->stopKeyCapture();
    QVERIFY(console.contains("[HotkeyManager] Stopping key capture mode"));
    desk.hotKeys->press(K, cmd);
    desk.tap->press(J, 0);
    settle();
    QCOMPARE(captured.size(), 2);
    QCOMPARE(sequenceRuns, 1);
}

void HotkeyManagerTest::interruptedTapIsRecreated()
{
    Desk desk;
    int ran = 0;
    desk.manager()->registerShortcut({"s1", K, cmd, "⌘+K, J"}, [&] { ++ran; });
    desk.hotKeys->press(K, cmd);
    QCOMPARE(desk.tap->startCount(), 1);
    desk.tap->interrupt();
    QVERIFY(desk.tap->isRunning());
    QCOMPARE(desk.tap->startCount(), 2);
    desk.hotKeys->press(K, cmd);
    desk.tap->press(J, 0);
    settle();
    QCOMPARE(ran, 1);
    // With nothing pending, a broken observer is not made again.
    desk.tap->interrupt();
    QCOMPARE(desk.tap->startCount(), 2);
}

void HotkeyManagerTest::unavailableTapIsReportedAndRetried()
{
    Desk desk;
    ConsoleCapture console;
    desk.tap->setAvailable(false);
    QCOMPARE(desk.manager()->registerShortcut({"s1", K, cmd, "⌘+K, J"}, [] {}),
             HotkeyManager::Registration::Failed);
    QVERIFY(console.contains("[HotkeyManager] FAILED to create event tap; check Input Monitoring permission"));
    QVERIFY(console.contains("[HotkeyManager] Input Monitoring permission denied or not available"));
    QVERIFY(!desk.manager()->requestInputMonitoringPermission());

    // It was never installed, so the next need tries again.
    desk.tap->setAvailable(true);
    QVERIFY(desk.manager()->ensureEventTapInstalled());
    QVERIFY(console.contains("[HotkeyManager] Event tap created successfully"));
    QVERIFY(desk.manager()->ensureEventTapInstalled());
    QVERIFY(console.contains("[HotkeyManager] Event tap already installed"));

    // A tap that breaks and cannot come back at once is retried on a timer, while it is needed.
    desk.manager()->startKeyCapture(nullptr);
    desk.tap->setAvailable(false);
    desk.tap->interrupt();
    QVERIFY(!desk.tap->isRunning());
    desk.tap->setAvailable(true);
    QVERIFY(testing::waitUntil([&] { return desk.tap->isRunning(); }, 5000));
}

void HotkeyManagerTest::observerRunsOnlyWhileNeeded()
{
    Desk desk;
    desk.world.env().intervals.keySequenceWindow = 50ms;
    int ran = 0;
    // Registered, a sequence waits for its first step without watching what is typed.
    QCOMPARE(desk.manager()->registerShortcut({"s1", K, cmd, "⌘+K, ⌘+J"}, [&] { ++ran; }),
             HotkeyManager::Registration::Sequence);
    QVERIFY(!desk.manager()->isWatchingKeys());
    QVERIFY(!desk.tap->press(J, cmd));

    // The first step wakes the observer; the sequence's end puts it to rest again.
    desk.hotKeys->press(K, cmd);
    QVERIFY(desk.manager()->isWatchingKeys());
    desk.tap->press(J, cmd);
    QVERIFY(!desk.manager()->isWatchingKeys());
    settle();
    QCOMPARE(ran, 1);

    // A first step alone: the observer rests once the window has passed.
    desk.hotKeys->press(K, cmd);
    QVERIFY(desk.manager()->isWatchingKeys());
    QVERIFY(testing::waitUntil([&] { return !desk.manager()->isWatchingKeys(); }, 5000));

    // The editor's key capture watches until it stops.
    desk.manager()->startKeyCapture(nullptr);
    QVERIFY(desk.manager()->isWatchingKeys());
    desk.manager()->stopKeyCapture();
    QVERIFY(!desk.manager()->isWatchingKeys());

    // A bare first step can only be watched for: while such a sequence is registered.
    desk.manager()->registerShortcut({"bare", K, 0, "K, J"}, [] {});
    QVERIFY(desk.manager()->isWatchingKeys());
    desk.manager()->unregisterHotkey("bare");
    QVERIFY(!desk.manager()->isWatchingKeys());
}

void HotkeyManagerTest::sequencesShareTheirFirstStep()
{
    Desk desk;
    QString ran;
    desk.manager()->registerShortcut({"j", K, cmd, "⌘+K, ⌘+J"}, [&] { ran += "j"; });
    QCOMPARE(desk.manager()->registerShortcut({"l", K, cmd, "⌘+K, ⌘+L"}, [&] { ran += "l"; }),
             HotkeyManager::Registration::Sequence);
    QCOMPARE(desk.hotKeys->grabs().size(), 1);
    desk.hotKeys->press(K, cmd);
    desk.tap->press(37, cmd);
    desk.hotKeys->press(K, cmd);
    desk.tap->press(J, cmd);
    settle();
    QCOMPARE(ran, "lj");
    // The grab goes with the last sequence that needs it.
    desk.manager()->unregisterHotkey("j");
    QCOMPARE(desk.hotKeys->grabs().size(), 1);
    desk.manager()->unregisterHotkey("l");
    QVERIFY(desk.hotKeys->grabs().isEmpty());
    // A first step another client holds is a failed registration.
    desk.hotKeys->setTaken(K, cmd);
    QCOMPARE(desk.manager()->registerShortcut({"j", K, cmd, "⌘+K, ⌘+J"}, [] {}), HotkeyManager::Registration::Failed);
}

QTEST_MAIN(HotkeyManagerTest)
#include "tst_hotkeymanager.moc"
