#include "app/HotkeyManager.h"
#include "TestEnvironment.h"
#include "X11Keyboard.h"
#include "platform/QtAccessibilitySwitch.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <X11/Xlib.h>

#include <cstdlib>
#include <unistd.h>

using namespace vantrel;

namespace {

constexpr qint64 cmd = 256;

// An X server of the test's own with two screens (:N.0 and :N.1), as a desktop spread over two
// monitors without Xinerama has it: each screen has a root window of its own.
class TwoScreenServer
{
public:
    TwoScreenServer()
    {
        int fds[2] = {-1, -1};
        if (::pipe(fds) != 0)
            return;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Xvfb writes the display it picked to the descriptor it is given.
        m_process.setChildProcessModifier([write = fds[1]] { ::dup2(write, 3); });
        m_process.start(QStringLiteral("Xvfb"), {"-displayfd", "3", "-screen", "0", "800x600x24", "-screen", "1",
                                                 "800x600x24", "-nolisten", "tcp"});
        ::close(fds[1]);
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.isEmpty())
            m_display = ":" + number.trimmed();
    }
    ~TwoScreenServer()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QByteArray display() const { return m_display; }

private:
    QProcess m_process;
    QByteArray m_display;
};

} // namespace

class X11TwoScreensTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shortcutFiresOnEveryScreen_data();
    void shortcutFiresOnEveryScreen();
};

void X11TwoScreensTest::shortcutFiresOnEveryScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("first screen") << 0;
    QTest::newRow("second screen") << 1;
}

void X11TwoScreensTest::shortcutFiresOnEveryScreen()
{
    QFETCH(int, screen);
    testing::TestEnvironment world(false, testing::Desktop::X11);
    int runs = 0;
    QCOMPARE(world.desktop().hotkeys()->registerShortcut({"s1", 40, cmd, "⌘+K"}, [&] { ++runs; }),
             HotkeyManager::Registration::HotKey);

    // A window on that screen has the keyboard focus.
    Display *d = XOpenDisplay(nullptr);
    QVERIFY(d);
    QCOMPARE(ScreenCount(d), 2);
    const Window window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(d, window, KeyPressMask);
    XMapWindow(d, window);
    XSync(d, False);
    QVERIFY(testing::waitUntil([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(d, window, &attributes) && attributes.map_state == IsViewable;
    }));
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);

    keyboard::chord({"Super_L"}, "k");
    QVERIFY(testing::waitUntil([&] { return runs == 1; }));
    // The K went to the shortcut, not to the window (Super alone did).
    XSync(d, False);
    const KeyCode k = XKeysymToKeycode(d, XStringToKeysym("k"));
    for (XEvent event; XCheckTypedWindowEvent(d, window, KeyPress, &event);)
        QVERIFY(event.xkey.keycode != k);
    XDestroyWindow(d, window);
    XCloseDisplay(d);
}

int main(int argc, char **argv)
{
    // The server of the session has one screen: this test brings its own.
    TwoScreenServer server;
    if (server.display().isEmpty()) {
        std::fprintf(stderr, "Xvfb with two screens did not start\n");
        return 1;
    }
    qputenv("DISPLAY", server.display());
    // As the application starts (its composition runs here).
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    X11TwoScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_two_screens.moc"
