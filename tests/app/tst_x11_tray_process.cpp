#include "AppProcess.h"
#include "FrontApplication.h"
#include "StandInBackend.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"

#include "app/AppServices.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/NonActivatingWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kEmail = QStringLiteral("tray@example.com");
const QString kShortcut = QStringLiteral("Fix grammar");
const QString kSelection = QStringLiteral("their going to the meeting tomorow");

unsigned long idOf(const QString &xdotoolWindow)
{
    return xdotoolWindow.toULong();
}

// The user's desktop while one test runs: a window manager, a tray host, and the application
// as a whole process, signed in, with its main window up and its icon in the tray.
struct Session {
    desktop::WindowManager windowManager;
    desktop::TrayHost tray;
    AppProcess app;

    explicit Session(const QUrl &backend)
        : app(backend)
    {
    }
    // Empty when all is up, else what is missing.
    QByteArray start()
    {
        if (!windowManager.running())
            return "no window manager";
        if (!tray.running())
            return "no tray host";
        if (!app.start() || !app.waitForLine("RootView: Showing the main window content", 15000))
            return "no main window content: " + output();
        if (!waitUntil([&] { return mainWindowVisible(); }, 15000))
            return "no visible main window";
        if (!waitUntil([&] { return icon() != 0; }, 15000))
            return "no icon in the tray: " + output();
        return {};
    }
    bool mainWindowVisible() const { return !visibleWindowTitled(QStringLiteral("Vantrel")).isEmpty(); }
    unsigned long icon() const { return tray.embeddedIcon(app.pid()); }
    // A left click in the middle of the tray icon, as the user's pointer makes it.
    bool clickIcon()
    {
        const unsigned long window = icon();
        const QSize size = desktop::windowSize(window);
        if (!window || size.isEmpty())
            return false;
        return desktop::click(window, size.width() / 2, size.height() / 2);
    }
    // The last of the output, for a failure's message (QtTest keeps a thousand characters).
    QByteArray output() const { return app.lines().join('\n').right(900).toUtf8(); }
};

// Whatever the application asks of the X server in answer to something reaches it within
// this; a window that was about to go has gone by then.
void settle()
{
    QTest::qWait(400);
}

// Where a button of the result window is in its client area: found on a copy of the window
// that this program lays out at the application's size, with the same widgets, fonts and style.
QPoint buttonInResultWindow(const QSize &client, bool done)
{
    TestEnvironment world;
    AIResultWindowController copy(AIResultWindowServices::from(world.services()), kShortcut, QString(),
                                  QStringLiteral("gemini-2.5-flash"), QStringLiteral("copy"));
    NonActivatingWindow *window = copy.window();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(client);
    window->show();
    window->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QAbstractButton *button = done ? copy.content()->doneButton() : copy.content()->closeButton();
    const QPoint centre = button->mapTo(window, button->rect().center());
    copy.close();
    return centre;
}

} // namespace

class TrayProcessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void trayClickTogglesTheWindowAndTheIconStays();
    void closingAResultWindowTakesNothingAway_data();
    void closingAResultWindowTakesNothingAway();

private:
    StandInBackend m_backend;
};

void TrayProcessTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (scripts/with-test-session)");
    QVERIFY(m_backend.start());
    const QString userId = storeSessionInKeychain(m_backend, kEmail);
    if (userId.isEmpty())
        QSKIP("needs a Secret Service (scripts/with-test-session)");
    m_backend.module<StandInShortcuts>().clear(userId);
    m_backend.module<StandInShortcuts>().add(userId, kShortcut, QStringLiteral("⌘+K"));
}

void TrayProcessTest::trayClickTogglesTheWindowAndTheIconStays()
{
    Session session(m_backend.baseUrl());
    QCOMPARE(session.start(), QByteArray());
    const unsigned long icon = session.icon();

    // Hides the main window; the icon stays in the tray, the way back to the window.
    QVERIFY(session.clickIcon());
    QVERIFY2(session.app.waitForLine("AppDelegate: Hiding main window"), session.output());
    QVERIFY(waitUntil([&] { return !session.mainWindowVisible(); }));
    settle();
    QCOMPARE(session.icon(), icon);

    // And brings it back.
    QVERIFY(session.clickIcon());
    QVERIFY2(session.app.waitForLine("AppDelegate: Showing main window"), session.output());
    QVERIFY(waitUntil([&] { return session.mainWindowVisible(); }));
    settle();
    QCOMPARE(session.icon(), icon);
}

void TrayProcessTest::closingAResultWindowTakesNothingAway_data()
{
    QTest::addColumn<QString>("closedWith");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Done") << "Done";
    QTest::newRow("close button") << "close";
}

void TrayProcessTest::closingAResultWindowTakesNothingAway()
{
    QFETCH(QString, closedWith);
    Session session(m_backend.baseUrl());
    QCOMPARE(session.start(), QByteArray());
    QVERIFY2(session.app.waitForLine("[HotkeyManager] Successfully registered hotkey for", 15000), session.output());
    const unsigned long icon = session.icon();

    // The user works in another application, with the main window open behind it.
    FrontApplication front(kSelection);
    QVERIFY(front.waitReady());
    // The window opens at once on the press. A press while the application registers its keys
    // anew (it does so when it becomes active, and after signing in) finds no grab: press again.
    const int runsBefore = m_backend.countOf("POST", QStringLiteral("/v2/prompt-history"));
    QString result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        keyboard::chord({"Super_L"}, "k");
        if (waitUntil([&] { return !(result = visibleWindowTitled(kShortcut)).isEmpty(); }, 6000))
            break;
    }
    QVERIFY2(!result.isEmpty(), session.output());
    // Nothing of the shortcut stays pressed: the copy keystroke lets go of the user's modifiers
    // and presses them again, and a Super left down would turn Escape into Super+Escape.
    QVERIFY2(waitUntil([] { return !keyboard::xtestHoldsKeys(); }), "a key stays pressed after the shortcut");
    // The user reads the answer before closing the window.
    QVERIFY2(waitUntil([&] { return m_backend.countOf("POST", QStringLiteral("/v2/prompt-history")) > runsBefore; }, 15000),
             session.output());
    settle();

    if (closedWith == "Escape") {
        QVERIFY(xdotool({"windowfocus", "--sync", result}));
        keyboard::chord({}, "Escape");
    } else {
        const QPoint button = buttonInResultWindow(desktop::windowSize(idOf(result)), closedWith == "Done");
        QVERIFY(desktop::click(idOf(result), button.x(), button.y()));
    }
    QVERIFY2(session.app.waitForLine("AppDelegate: AI result window closed, cleaning up"), session.output());
    QVERIFY(waitUntil([&] { return visibleWindowTitled(kShortcut).isEmpty(); }));

    // The keyboard is back in the user's application; the main window stays open, the icon
    // stays in the tray and still answers a click.
    QVERIFY(waitUntil([&] { return keyboard::focusedWindow() == front.windowId(); }));
    settle();
    QCOMPARE(session.icon(), icon);
    QVERIFY(session.mainWindowVisible());
    QVERIFY(session.clickIcon());
    QVERIFY2(session.app.waitForLine("AppDelegate: Hiding main window"), session.output());
    QVERIFY(waitUntil([&] { return !session.mainWindowVisible(); }));
    settle();
    QCOMPARE(session.icon(), icon);
}

int main(int argc, char **argv)
{
    if (FrontApplication::isRequested(argc, argv))
        return FrontApplication::run(argc, argv);
    QApplication app(argc, argv);
    TrayProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_tray_process.moc"
