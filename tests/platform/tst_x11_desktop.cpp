#include "app/HotkeyManager.h"
#include "app/SelectionService.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/platform/KeyPoster.h"
#include "platform/QtAccessibilitySwitch.h"
#include "platform/QtPasteboard.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11HotKeyCenter.h"
#include "FrontApplication.h"
#include "KeyRecorder.h"
#include "TestEnvironment.h"
#include "X11Keyboard.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <thread>

using namespace vantrel;

namespace {

constexpr qint64 cmd = 256;
constexpr qint64 shift = 512;
constexpr qint64 control = 4096;

const QList<std::pair<QString, QByteArray>> kOriginalFormats{
    {"text/plain", "the user's earlier clipboard"},
    {"text/html", "<i>the user's</i> earlier clipboard"},
    {"application/x-vantrel-test", QByteArray("\x00\x01\x02binary\xff", 10)},
};

// The other application: a window whose line edit holds selected text and copies it on the
// desktop's copy keystroke. Commands on stdin: "own" puts several formats on the clipboard,
// "dump" prints the clipboard's formats.
int runSelectionHelper(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString text = QString::fromUtf8(argv[2]);
    QLineEdit edit(text);
    edit.setWindowTitle("selection helper");
    edit.resize(400, 40);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    if (!text.isEmpty())
        edit.selectAll();
    else
        edit.deselect();

    auto say = [](const QByteArray &line) {
        std::fwrite(line.constData(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        const QByteArray commands(buffer, n);
        for (const QByteArray &command : commands.split('\n')) {
            if (command == "own") {
                auto *data = new QMimeData;
                for (const auto &[format, bytes] : kOriginalFormats)
                    data->setData(format, bytes);
                QGuiApplication::clipboard()->setMimeData(data);
                say("owned");
            } else if (command == "dump") {
                const QMimeData *data = QGuiApplication::clipboard()->mimeData();
                for (const QString &format : data ? data->formats() : QStringList())
                    say(format.toUtf8() + ' ' + data->data(format).toBase64());
                say("end");
            }
        }
    });
    QTimer readiness;
    QObject::connect(&readiness, &QTimer::timeout, [&] {
        if (edit.isActiveWindow() && edit.hasFocus()) {
            readiness.stop();
            say("ready");
        }
    });
    readiness.start(20);
    return app.exec();
}

class Helper
{
public:
    explicit Helper(const QString &selectedText)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {"--selection-helper", selectedText});
    }
    ~Helper()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // Waits for a line, answering the helper's clipboard requests meanwhile; empty when none came.
    QByteArray line(int timeoutMs = 8000)
    {
        return testing::waitUntil([&] { return m_process.canReadLine(); }, timeoutMs) ? m_process.readLine().trimmed() : QByteArray();
    }
    // Makes the helper own the clipboard with the original formats, and waits until this
    // process has seen the change, as it has long before a real hot-key press.
    bool own()
    {
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
        m_process.write("own\n");
        return line() == "owned" && testing::waitUntil([&] { return !changed.isEmpty(); });
    }
    QHash<QString, QByteArray> dump()
    {
        QHash<QString, QByteArray> formats;
        m_process.write("dump\n");
        for (QByteArray l = line(); !l.isEmpty() && l != "end"; l = line()) {
            const auto parts = l.split(' ');
            formats.insert(QString::fromUtf8(parts.value(0)), QByteArray::fromBase64(parts.value(1)));
        }
        return formats;
    }

private:
    QProcess m_process;
};

} // namespace

class X11DesktopTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void hotKeyFiresOncePerPress();
    void hotKeyHeldByAnotherClientFailsCleanly();
    void hotKeyIgnoresLocks();
    void unregisterReleasesEveryGrabAfterTheLayoutChanged();
    void registeringTheSetAgainKeepsItsGrabs();
    void hotKeyFollowsANewLayout();
    void inputMovingBetweenDevicesLeavesTheGrabsAlone();
    void twoStepSequence();
    void keyCapture();
    void brokenKeyObserverComesBack();
    void selectionIsCapturedAndClipboardRestored();
    void noSelectionLeavesClipboardAlone();
    void hotKeyStillHeldCapturesTheSelection();
    void copyKeystrokeWhileAnotherProgramPressesTheShortcut();
    void pressWhileTheKeystrokeLetsGoOfTheModifiers();
    void sessionIsTrustedAskingTheServerOnce();

private:
    std::unique_ptr<testing::TestEnvironment> m_world;
};

void X11DesktopTest::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_world = std::make_unique<testing::TestEnvironment>(false, testing::Desktop::X11);
}

void X11DesktopTest::cleanup()
{
    m_world.reset();
    QTest::qWait(50);
}

void X11DesktopTest::hotKeyFiresOncePerPress()
{
    int runs = 0;
    QCOMPARE(m_world->desktop().hotkeys()->registerShortcut({"s1", 40, cmd, "⌘+K"}, [&] { ++runs; }),
             HotkeyManager::Registration::HotKey);
    keyboard::chord({"Super_L"}, "k");
    QVERIFY(testing::waitUntil([&] { return runs == 1; }));

    // A long press that repeats is one run.
    keyboard::press("Super_L");
    keyboard::press("k");
    QTest::qWait(900);
    keyboard::release("k");
    keyboard::release("Super_L");
    QTest::qWait(200);
    QCOMPARE(runs, 2);

    // Another modifier, another combination.
    keyboard::chord({"Super_L", "Shift_L"}, "k");
    QTest::qWait(200);
    QCOMPARE(runs, 2);
}

void X11DesktopTest::hotKeyHeldByAnotherClientFailsCleanly()
{
    {
        keyboard::Rival rival("j");
        QVERIFY(rival.held());
        QVERIFY(!m_world->desktop().hotkeys()->registerHotkey("s1", 38, cmd, [] {}));
    }
    {
        // Refused half-way (the rival holds only the Caps Lock variant): nothing stays grabbed.
        keyboard::Rival rival("j", true);
        QVERIFY(rival.held());
        QVERIFY(!m_world->desktop().hotkeys()->registerHotkey("s1", 38, cmd, [] {}));
    }
    keyboard::Rival plain("j");
    QVERIFY(plain.held());
}

void X11DesktopTest::hotKeyIgnoresLocks()
{
    int runs = 0;
    QVERIFY(m_world->desktop().hotkeys()->registerHotkey("s1", 40, cmd | shift, [&] { ++runs; }));
    keyboard::chord({}, "Num_Lock");
    keyboard::chord({"Super_L", "Shift_L"}, "k");
    keyboard::chord({}, "Num_Lock");
    QVERIFY(testing::waitUntil([&] { return runs == 1; }));
}

void X11DesktopTest::unregisterReleasesEveryGrabAfterTheLayoutChanged()
{
    constexpr unsigned int mod2 = 1 << 4;
    constexpr unsigned int mod3 = 1 << 5;
    constexpr unsigned int mod4 = 1 << 6;
    platform::X11HotKeyCenter center;
    QCOMPARE(center.registerHotKey(1, 38, cmd), int(platform::HotKeyCenter::NoError));
    QVERIFY(!keyboard::grabbable("j", mod4 | mod2));

    // Num Lock moves to another modifier bit; a later registration reads the new layout.
    const int numLockWas = keyboard::moveNumLock(5);
    QCOMPARE(numLockWas, 4);
    const auto restore = qScopeGuard([&] { keyboard::moveNumLock(numLockWas); });
    QCOMPARE(center.registerHotKey(2, 40, cmd), int(platform::HotKeyCenter::NoError));
    QVERIFY(!keyboard::grabbable("k", mod4 | mod3));

    // The first combination was grabbed with the Num Lock bit of its time: all of it goes.
    center.unregisterHotKey(1);
    for (const unsigned int bits : {mod4, mod4 | mod2, mod4 | mod2 | 2u, mod4 | mod3})
        QVERIFY2(keyboard::grabbable("j", bits), qPrintable(QString::number(bits, 16)));
}

void X11DesktopTest::registeringTheSetAgainKeepsItsGrabs()
{
    // Another program presses Super+K over and over while the set of shortcuts is registered
    // anew (every one given back, then taken again) just as often: a press must never find
    // the key ungrabbed and reach the window under the pointer (here the root window).
    platform::X11HotKeyCenter center;
    QCOMPARE(center.registerHotKey(1, 40, cmd), int(platform::HotKeyCenter::NoError));
    std::atomic<bool> done = false;
    std::atomic<int> leaked = -1;
    std::atomic<int> passes = 0;
    std::thread typist([&] {
        Display *display = XOpenDisplay(nullptr);
        if (!display) {
            done = true;
            return;
        }
        const Window root = DefaultRootWindow(display);
        XSelectInput(display, root, KeyPressMask);
        const KeyCode super = XKeysymToKeycode(display, XK_Super_L);
        const KeyCode k = XKeysymToKeycode(display, XK_k);
        XSync(display, False);
        int count = 0;
        // Pressing as long as a hundred passes last, whichever side is quicker.
        for (int i = 0; i < 100 || passes < 100; ++i) {
            XTestFakeKeyEvent(display, super, True, CurrentTime);
            XTestFakeKeyEvent(display, k, True, CurrentTime);
            XTestFakeKeyEvent(display, k, False, CurrentTime);
            XTestFakeKeyEvent(display, super, False, CurrentTime);
            XSync(display, False);
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == KeyPress && event.xkey.keycode == k)
                    ++count;
            }
        }
        XSelectInput(display, root, NoEventMask);
        XCloseDisplay(display);
        leaked = count;
        done = true;
    });
    while (!done) {
        center.beginChanges();
        center.unregisterHotKey(1);
        center.unregisterHotKey(2);
        QCOMPARE(center.registerHotKey(1, 40, cmd), int(platform::HotKeyCenter::NoError));
        QCOMPARE(center.registerHotKey(2, 38, cmd), int(platform::HotKeyCenter::NoError));
        center.endChanges();
        QCoreApplication::processEvents();
        ++passes;
    }
    typist.join();
    qInfo("%d passes of registration", passes.load());
    QCOMPARE(leaked.load(), 0);
    // The combinations a pass leaves out are given back once it is over.
    center.beginChanges();
    center.unregisterHotKey(1);
    center.unregisterHotKey(2);
    QCOMPARE(center.registerHotKey(1, 40, cmd), int(platform::HotKeyCenter::NoError));
    QVERIFY(!keyboard::grabbable("j", 1 << 6));
    center.endChanges();
    QVERIFY(keyboard::grabbable("j", 1 << 6));
    QVERIFY(!keyboard::grabbable("k", 1 << 6));
}

void X11DesktopTest::hotKeyFollowsANewLayout()
{
    constexpr unsigned int mod4 = 1 << 6;
    int runs = 0;
    QVERIFY(m_world->desktop().hotkeys()->registerHotkey("s1", 6, cmd, [&] { ++runs; })); // Super+Z
    const auto restore = qScopeGuard([] { keyboard::setLayout("us"); });
    // On a German layout Z and Y swap places: the shortcut goes with the key labelled Z.
    QVERIFY(keyboard::setLayout("de"));
    QVERIFY(testing::waitUntil([] { return !keyboard::grabbable("z", mod4) && keyboard::grabbable("y", mod4); }));
    keyboard::chord({"Super_L"}, "z");
    QVERIFY(testing::waitUntil([&] { return runs == 1; }));
    // The key that was Z before fires nothing: a marker shortcut pressed after it shows it was seen.
    bool marker = false;
    QVERIFY(m_world->desktop().hotkeys()->registerHotkey("s2", 7, cmd, [&] { marker = true; })); // Super+X
    keyboard::chord({"Super_L"}, "y");
    keyboard::chord({"Super_L"}, "x");
    QVERIFY(testing::waitUntil([&] { return marker; }));
    QCOMPARE(runs, 1);
}

// Each time input moves between the keyboard and XTest (every copy keystroke, then the user's
// next press) the server announces that device's keymap, nearly always the same layout. Letting
// every grab go and taking it again on each notice left moments in which a press of the hot key
// found no grab and was typed into the application in front; with the layout unchanged the
// notices must cost no grab request at all.
void X11DesktopTest::inputMovingBetweenDevicesLeavesTheGrabsAlone()
{
    // What the round of switches costs on Qt's connection, measured with and without the grabs:
    // Qt itself reads the keymap on each notice.
    Display *display = platform::x11::qtDisplay();
    constexpr int switches = 10;
    const auto requestsForSwitches = [display] {
        QTest::qWait(100);
        const unsigned long before = XNextRequest(display);
        for (int i = 0; i < switches / 2; ++i) {
            keyboard::press("Shift_L");
            keyboard::release("Shift_L");
            QTest::qWait(30);
            keyboard::pressOnKeyboard("Shift_L");
            keyboard::releaseOnKeyboard("Shift_L");
            QTest::qWait(30);
        }
        QTest::qWait(200);
        return XNextRequest(display) - before;
    };
    platform::X11HotKeyCenter center;
    const unsigned long withoutGrabs = requestsForSwitches();
    const QList<quint32> keys{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 31, 32, 34};
    for (quint32 id = 0; id < quint32(keys.size()); ++id)
        QCOMPARE(center.registerHotKey(id, keys[id], cmd), int(platform::HotKeyCenter::NoError));
    const unsigned long withGrabs = requestsForSwitches();
    // Giving up and taking again every combination in all its lock variants, on half the switches.
    const unsigned long regrabs = switches / 2 * 2 * 4 * keys.size();
    QVERIFY2(withGrabs < withoutGrabs + regrabs,
             qPrintable(QStringLiteral("%1 requests with the grabs, %2 without").arg(withGrabs).arg(withoutGrabs)));
    QVERIFY(!keyboard::grabbable("a", Mod4Mask));
}

void X11DesktopTest::twoStepSequence()
{
    ConsoleCapture console;
    int runs = 0;
    QCOMPARE(m_world->desktop().hotkeys()->registerShortcut({"s1", 40, cmd, "⌘+K, J"}, [&] { ++runs; }),
             HotkeyManager::Registration::Sequence);
    // Typing goes unwatched until the first step: the second one is looked for after it.
    QVERIFY(!m_world->desktop().hotkeys()->isWatchingKeys());
    keyboard::chord({"Super_L"}, "k");
    QVERIFY(testing::waitUntil([this] { return m_world->desktop().hotkeys()->isWatchingKeys(); }));
    keyboard::chord({}, "j");
    QVERIFY(testing::waitUntil([&] { return runs == 1; }));
    QVERIFY(!m_world->desktop().hotkeys()->isWatchingKeys());
    QTest::qWait(200);
    QCOMPARE(runs, 1);
    keyboard::chord({}, "k"); // without the modifier: no first step, nothing watched
    keyboard::chord({}, "j");
    QTest::qWait(200);
    QCOMPARE(runs, 1);
    // The observer writes nothing about ordinary presses.
    for (const QString &line : console.lines())
        QVERIFY2(!line.contains("keyCode=38"), qPrintable(line));
}

void X11DesktopTest::keyCapture()
{
    QList<KeyStep> captured;
    m_world->desktop().hotkeys()->startKeyCapture([&](qint64 code, qint64 mask) { captured.append({code, mask}); });
    keyboard::chord({"Control_L", "Shift_L"}, "a");
    keyboard::chord({}, "space");
    keyboard::chord({"Alt_L"}, "comma");
    keyboard::chord({}, "F5");
    QVERIFY(testing::waitUntil([&] { return captured.size() >= 4; }));
    m_world->desktop().hotkeys()->stopKeyCapture();
    QCOMPARE(captured, (QList<KeyStep>{{0, control | shift}, {49, 0}, {43, 2048}, {96, 0}}));
}

void X11DesktopTest::brokenKeyObserverComesBack()
{
    int runs = 0;
    m_world->desktop().hotkeys()->registerShortcut({"s1", 40, 0, "K, J"}, [&] { ++runs; });
    QVERIFY(keyboard::killClientOwning("vantrel key observer"));
    QTest::qWait(300);
    keyboard::chord({}, "k");
    keyboard::chord({}, "j");
    QVERIFY(testing::waitUntil([&] { return runs == 1; }));
}

// The capture hands the copy over at once and puts the user's clipboard back a moment later,
// once the caller's request is under way.
static bool userClipboardPutBack(testing::TestEnvironment &world)
{
    return testing::waitUntil([&] { return !world.desktop().selection()->isCapturing(); });
}

void X11DesktopTest::selectionIsCapturedAndClipboardRestored()
{
    Helper helper("the selected words");
    QCOMPARE(helper.line(), QByteArray("ready"));
    QVERIFY(helper.own());
    const auto before = helper.dump();
    for (const auto &[format, bytes] : kOriginalFormats)
        QCOMPARE(before.value(format), bytes);

    QCOMPARE(testing::await(m_world->desktop().selection()->currentSelection()), QStringLiteral("the selected words"));
    QVERIFY(userClipboardPutBack(*m_world));

    const auto after = helper.dump();
    for (const auto &[format, bytes] : kOriginalFormats)
        QCOMPARE(after.value(format), bytes);
}

void X11DesktopTest::noSelectionLeavesClipboardAlone()
{
    Helper helper("");
    QCOMPARE(helper.line(), QByteArray("ready"));
    QVERIFY(helper.own());
    QCOMPARE(testing::await(m_world->desktop().selection()->currentSelection()), QString());
    const auto after = helper.dump();
    for (const auto &[format, bytes] : kOriginalFormats)
        QCOMPARE(after.value(format), bytes);
}

void X11DesktopTest::hotKeyStillHeldCapturesTheSelection()
{
    Helper helper("words under the hot key");
    QCOMPARE(helper.line(), QByteArray("ready"));
    QVERIFY(helper.own());
    std::optional<QString> selection;
    m_world->desktop().hotkeys()->registerShortcut({"s1", 40, cmd | shift, "⌘+⇧+K"}, [&] {
        [](SelectionService *capture, std::optional<QString> *out) -> QCoro::Task<> {
            *out = co_await capture->currentSelection();
        }(m_world->desktop().selection(), &selection);
    });
    // The user still holds the combination (and so our grab) while the copy keystroke goes out.
    keyboard::press("Super_L");
    keyboard::press("Shift_L");
    keyboard::press("k");
    QVERIFY(testing::waitUntil([&] { return selection.has_value(); }));
    keyboard::release("k");
    keyboard::release("Shift_L");
    keyboard::release("Super_L");
    QCOMPARE(*selection, QStringLiteral("words under the hot key"));
    QVERIFY(userClipboardPutBack(*m_world));
    const auto after = helper.dump();
    for (const auto &[format, bytes] : kOriginalFormats)
        QCOMPARE(after.value(format), bytes);
}

void X11DesktopTest::copyKeystrokeWhileAnotherProgramPressesTheShortcut()
{
    Helper helper("words under the hot key");
    QCOMPARE(helper.line(), QByteArray("ready"));
    QVERIFY(helper.own());
    int runs = 0;
    QCOMPARE(m_world->desktop().hotkeys()->registerShortcut({"s1", 40, cmd, "⌘+K"}, [&] { ++runs; }),
             HotkeyManager::Registration::HotKey);
    platform::KeyPoster *poster = m_world->env().platform.keyPoster;
    platform::Pasteboard *board = m_world->env().platform.pasteboard;
    const auto copied = [&] {
        const qint64 before = board->changeCount();
        return poster->postCopyKeystroke() == platform::KeyPoster::Outcome::Posted && testing::waitUntil([&] { return board->changeCount() != before; }, 3000);
    };

    // Presses of the shortcut keep coming in while the keystrokes go out: each keystroke still
    // reaches the application whole, and no press reaches the application's text.
    {
        keyboard::Tapper tapper({"Super_L"}, "k");
        QVERIFY(testing::waitUntil([&] { return runs > 0; }));
        for (int i = 1; i <= 30; ++i)
            QVERIFY2(copied(), qPrintable(QStringLiteral("copy keystroke %1 did not reach the application").arg(i)));
    }
    QVERIFY(copied());
    QCOMPARE(helper.dump().value("text/plain"), QByteArray("words under the hot key"));
}

void X11DesktopTest::sessionIsTrustedAskingTheServerOnce()
{
    platform::X11Accessibility access(QUrl("http://127.0.0.1:9/help"));
    QVERIFY(access.isTrusted(false));
    // The accessibility poll asks every second: later answers send nothing to the server.
    Display *display = platform::x11::qtDisplay();
    const unsigned long next = XNextRequest(display);
    QVERIFY(access.isTrusted(false));
    QVERIFY(access.isTrusted(true));
    QCOMPARE(XNextRequest(display), next);
}

void X11DesktopTest::pressWhileTheKeystrokeLetsGoOfTheModifiers()
{
    // The copy keystroke lets go of the modifiers the user holds for a moment, and holds its own
    // (Control; Control+Shift for a terminal) for part of it. A press from their keyboard can
    // land in it: X handles device input between any two requests, under a server grab too. A
    // synthetic press cannot (it is another client's request, held back by that grab), so the
    // cover the keystroke opens for that moment is opened here by hand.
    desktop::KeyRecorder front(QStringLiteral("words in the document"));
    QVERIFY(front.waitReady());
    int runs = 0;
    QCOMPARE(m_world->desktop().hotkeys()->registerShortcut({"s1", 40, cmd | shift, "⌘+⇧+K"}, [&] { ++runs; }),
             HotkeyManager::Registration::HotKey);
    auto *hotKeys = qobject_cast<platform::X11HotKeyCenter *>(m_world->env().platform.hotKeys);
    QVERIFY(hotKeys);

    hotKeys->coverReleasedModifiers(Mod4Mask | ShiftMask, ControlMask | ShiftMask, {});
    // Super let go of, then both, then the keystroke's own down: each press is still the user's
    // Super+Shift+K.
    keyboard::chord({"Shift_L"}, "k");
    keyboard::chord({}, "k");
    keyboard::chord({"Control_L"}, "k");
    keyboard::chord({"Control_L", "Shift_L"}, "k");
    QVERIFY(testing::waitUntil([&] { return runs == 4; }));
    QVERIFY(front.pressesOf("k").isEmpty());
    hotKeys->uncover();

    // With the modifiers back, K alone is the user's letter again, and so is Ctrl+K.
    keyboard::chord({}, "k");
    keyboard::chord({"Control_L"}, "k");
    QVERIFY(testing::waitUntil([&] { return front.pressesOf("k").size() == 2; }));
    QCOMPARE(runs, 4);
}

int main(int argc, char **argv)
{
    if (testing::FrontApplication::isRequested(argc, argv))
        return testing::FrontApplication::run(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--selection-helper") == 0)
        return runSelectionHelper(argc, argv);
    // As the application starts (its composition runs here).
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    X11DesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_desktop.moc"
