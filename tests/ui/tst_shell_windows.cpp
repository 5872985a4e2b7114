#include "FakeShellSurface.h"
#include "AccountTesting.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/AuthContext.h"
#include "app/AppServices.h"
#include "app/WindowGeometry.h"
#include "core/CoreServices.h"
#include "core/VersionManager.h"
#include "ui/shell/DesktopShell.h"
#include "ui/shell/RootView.h"
#include "ui/shell/TrayArtwork.h"
#include "ui/shell/VantrelWindow.h"
#include "ui/shell/WindowManager.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTemporaryFile>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;

namespace {

// Two screens side by side, 1440x900 and 2560x1440, with window decorations.
const char kScreens[] = R"({
  "windowFrameMargins": true,
  "screens": [
    {"name": "left", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "right", "x": 1440, "y": 0, "width": 2560, "height": 1440, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]
})";

// A root view whose places count what they made.
struct Root {
    TestEnvironment world{false};
    AppServices &services = world.services();
    int contents = 0;
    int signIns = 0;
    RootView view{services.account().authContext(), services.core().versionManager(),
                  {[this](QWidget *parent) { ++contents; return new QLabel(QStringLiteral("content"), parent); },
                   [this](QWidget *parent) { ++signIns; return new QLabel(QStringLiteral("sign-in"), parent); },
                   [](QWidget *parent) { return new QLabel(QStringLiteral("notice"), parent); }}};
    QString shown() const { return qobject_cast<QLabel *>(view.currentView())->text(); }
};

QAction *actionNamed(QWidget *window, const QString &text)
{
    const auto actions = window->findChildren<QAction *>();
    for (QAction *action : actions)
        if (action->text().remove(QLatin1Char('&')) == text)
            return action;
    return nullptr;
}

QRectF availableOf(int screen)
{
    return QGuiApplication::screens().at(screen)->availableGeometry();
}

} // namespace

class ShellWindowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rootFollowsTheSignInState();
    void updateNoticeLiesOverEitherView();
    void windowShownAnewAfterAClose();
    void maximiseZooms();
    void windowManagerSizesAndRemembersPerScreen();
    void zoomReturnsToTheFrameBefore();
    void windowMovedToAnotherScreenGetsItsSize();
    void windowMostlyOffScreenComesBack();
    void trayMenuAndIcons();
    void hideAndUnhideKeepFloatingWindowsAndTheTrayIcon();
    void hideAndShowFromTheTrayKeepTheFrame();
};

void ShellWindowsTest::rootFollowsTheSignInState()
{
    Root root;
    QCOMPARE(root.shown(), QStringLiteral("sign-in"));
    QPointer<QWidget> signIn = root.view.currentView();

    AuthStateWriter::signedIn(root.world, QStringLiteral("a@example.com"));
    QCOMPARE(root.shown(), QStringLiteral("content"));
    QVERIFY(root.view.showsMainContent());
    // The state is published again with the same value: the view stays the one it was.
    QWidget *content = root.view.currentView();
    AuthStateWriter::signedIn(root.world, QStringLiteral("a@example.com"));
    QCOMPARE(root.view.currentView(), content);
    QCOMPARE(root.contents, 1);

    AuthStateWriter::signedOut(root.world);
    QCOMPARE(root.shown(), QStringLiteral("sign-in"));
    QCOMPARE(root.signIns, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!signIn); // each view lives only while its place shows
}

void ShellWindowsTest::updateNoticeLiesOverEitherView()
{
    Root root;
    root.view.resize(800, 600);
    root.view.show();
    for (bool signedIn : {false, true}) {
        if (signedIn)
            AuthStateWriter::signedIn(root.world, QStringLiteral("a@example.com"));
        root.world.core().versionManager()->setIsUpdateRequired(true);
        QWidget *notice = root.view.updateNotice();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->geometry(), root.view.rect());
        // Every click lands on the notice, and the view below takes no keys.
        QCOMPARE(root.view.childAt(400, 300), notice);
        QVERIFY(!root.view.currentView()->isEnabled());

        root.world.core().versionManager()->setIsUpdateRequired(false);
        QVERIFY(!root.view.updateNotice());
        QVERIFY(root.view.currentView()->isEnabled());
    }
    // A view that replaces another while the notice shows stays under it, disabled.
    root.world.core().versionManager()->setIsUpdateRequired(true);
    AuthStateWriter::signedOut(root.world);
    QVERIFY(!root.view.currentView()->isEnabled());
    QCOMPARE(root.view.childAt(400, 300), root.view.updateNotice());
}

void ShellWindowsTest::windowShownAnewAfterAClose()
{
    VantrelWindow window;
    window.setContent(new QWidget);
    QSignalSpy shown(&window, &VantrelWindow::shownAnew);
    window.show();
    QCOMPARE(shown.count(), 1);
    window.hide(); // hidden with the application: not a new showing
    window.show();
    QCOMPARE(shown.count(), 1);
    window.close();
    window.close(); // a second close of a closed window changes nothing
    window.show();
    QCOMPARE(shown.count(), 2);

    QSignalSpy quit(&window, &VantrelWindow::quitRequested);
    QAction *quitAction = actionNamed(&window, QStringLiteral("Quit Vantrel"));
    QVERIFY(quitAction);
    QCOMPARE(quitAction->shortcut(), QKeySequence(QKeySequence::Quit));
    quitAction->trigger();
    QCOMPARE(quit.count(), 1);
}

void ShellWindowsTest::maximiseZooms()
{
    VantrelWindow window;
    window.setContent(new QWidget);
    window.show();
    QSignalSpy zoom(&window, &VantrelWindow::zoomRequested);
    window.showMaximized();
    QVERIFY(zoom.wait(1000));
    QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    actionNamed(&window, QStringLiteral("Maximize"))->trigger();
    QCOMPARE(zoom.count(), 2);
}

void ShellWindowsTest::windowManagerSizesAndRemembersPerScreen()
{
    VantrelWindow window;
    WindowManager manager(10ms);
    manager.setWindow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    manager.setWindow(&window); // now with the decoration known
    const QRectF optimal = WindowGeometry::optimalFrame(availableOf(0));
    QCOMPARE(manager.frame(), optimal);
    QCOMPARE(QSizeF(window.minimumSize() + (window.frameGeometry().size() - window.size())), WindowGeometry::minimumSize(availableOf(0)));

    // Moved and resized by the user, closed: the next adoption on this screen takes that frame.
    const QRect moved(200, 100, 1200, 760);
    window.setGeometry(moved);
    QVERIFY(waitUntil([&] { return window.geometry() == moved; }));
    const QRectF frameBeforeClose = manager.frame();
    window.close();
    window.show();
    manager.setWindow(&window);
    QCOMPARE(manager.frame(), WindowGeometry::clampFrame(frameBeforeClose, availableOf(0)));
    QVERIFY(!manager.isZoomed());
}

void ShellWindowsTest::zoomReturnsToTheFrameBefore()
{
    VantrelWindow window;
    WindowManager manager(10ms);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    manager.setWindow(&window);
    QCoreApplication::processEvents();
    const QRectF before = manager.frame();

    manager.performZoom();
    QVERIFY(manager.isZoomed());
    QVERIFY(waitUntil([&] { return manager.frame() == WindowGeometry::zoomedFrame(availableOf(0)); }));
    // The resizes the zoom itself reports leave the frame to return to alone.
    QCOMPARE(manager.lastNonZoomedFrame(), before);

    manager.performZoom();
    QVERIFY(!manager.isZoomed());
    QVERIFY(waitUntil([&] { return manager.frame() == before; }));
}

void ShellWindowsTest::windowMovedToAnotherScreenGetsItsSize()
{
    VantrelWindow window;
    WindowManager manager(10ms);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    manager.setWindow(&window);
    QCoreApplication::processEvents(); // the initial sizing ends on the next turn
    window.move(1440 + 300, 200);
    const QRectF expected = WindowGeometry::optimalFrame(availableOf(1));
    QVERIFY(waitUntil([&] { return manager.frame() == expected; }));
    QCOMPARE(window.screen(), QGuiApplication::screens().at(1));
}

void ShellWindowsTest::windowMostlyOffScreenComesBack()
{
    VantrelWindow window;
    WindowManager manager(10ms);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    manager.setWindow(&window);
    // Resized so that 40 points of it remain on the screen, below its bottom edge.
    window.setGeometry(QRect(300, 900 - 40, window.width() - 20, window.height() - 20));
    QVERIFY(waitUntil([&] { return manager.frame() == WindowGeometry::optimalFrame(availableOf(0)); }));
}

void ShellWindowsTest::trayMenuAndIcons()
{
    VantrelWindow window;
    WindowManager manager(10ms);
    DesktopShell shell(&window, &manager);
    shell.installStatusItem();
    // No tray host here: no item, but the menu is there and works.
    QVERIFY(!shell.hasStatusItem());
    QStringList titles;
    for (QAction *action : shell.statusMenu()->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text().remove(QLatin1Char('&')));
    QCOMPARE(titles, (QStringList{"Vantrel is running", "-", "Open Vantrel", "-", "Quit Vantrel"}));
    QVERIFY(!shell.statusMenu()->actions().first()->isEnabled());
    QSignalSpy open(&shell, &ShellSurface::openMainWindowRequested);
    QSignalSpy quit(&shell, &ShellSurface::quitRequested);
    shell.statusMenu()->actions().at(2)->trigger();
    shell.statusMenu()->actions().at(4)->trigger();
    QCOMPARE(open.count(), 1);
    QCOMPARE(quit.count(), 1);

    // The status icon never goes invisible: a missing or unreadable icon is the drawn symbol.
    QVERIFY(!TrayArtwork::statusIcon().pixmap(22).isNull());
    QVERIFY(TrayArtwork::statusIcon().pixmap(22).toImage() != TrayArtwork::keyboardSymbol().pixmap(22).toImage());
    QTemporaryFile broken;
    QVERIFY(broken.open());
    broken.write("<svg this is not");
    broken.close();
    for (const QString &resource : {QStringLiteral(":/vantrel/missing.svg"), broken.fileName()}) {
        const QImage fallback = TrayArtwork::statusIcon(resource).pixmap(22).toImage();
        QCOMPARE(fallback, TrayArtwork::keyboardSymbol().pixmap(22).toImage());
    }
    for (int frame = 0; frame < TrayArtwork::frameCount; ++frame)
        QVERIFY(!TrayArtwork::processingFrame(frame).pixmap(22).isNull());
    QVERIFY(TrayArtwork::processingFrame(1).pixmap(22).toImage() == TrayArtwork::processingFrame(3).pixmap(22).toImage());
    QVERIFY(TrayArtwork::processingFrame(0).pixmap(22).toImage() != TrayArtwork::processingFrame(2).pixmap(22).toImage());
}

void ShellWindowsTest::hideAndUnhideKeepFloatingWindowsAndTheTrayIcon()
{
    VantrelWindow window;
    WindowManager manager(10ms);
    DesktopShell shell(&window, &manager);
    QWidget history;
    QWidget result(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    // The window of the tray icon, embedded in the tray host, as Qt makes it.
    QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayIcon.show();
    QVERIFY(!shell.hasVisibleWindows());
    shell.showMainWindow();
    history.show();
    result.show();
    QVERIFY(shell.isMainWindowVisible());

    shell.hideApplication();
    QVERIFY(!window.isVisible() && !history.isVisible());
    QVERIFY(result.isVisible());
    QVERIFY(trayIcon.isVisible());
    QVERIFY(!shell.isMainWindowVisible());
    QVERIFY(shell.hasVisibleWindows());

    shell.unhideApplication();
    QVERIFY(window.isVisible() && history.isVisible());
    // Unhiding again brings back nothing that was hidden otherwise.
    history.hide();
    shell.unhideApplication();
    QVERIFY(!history.isVisible());
}

void ShellWindowsTest::hideAndShowFromTheTrayKeepTheFrame()
{
    // A window manager that frames a window some time after it is shown (a title bar of 20 and
    // borders of 1 and 5, as openbox draws them), and drops the frame while it is hidden.
    const QMargins decoration(1, 20, 1, 5);
    bool framed = false;
    VantrelWindow window;
    window.setContent(new QLabel(QStringLiteral("content")));
    WindowManager manager(10ms);
    manager.setDecorationProbe([&](const QWidget *w) { return framed && w->isVisible() ? decoration : QMargins(); });
    DesktopShell shell(&window, &manager);
    auto frameNow = [&] { return window.geometry().marginsAdded(decoration); };

    // Opened from the tray: sized while not framed yet, placed again once the frame is there.
    shell.showMainWindow();
    framed = true;
    const QRect optimal = WindowGeometry::optimalFrame(availableOf(0)).toRect();
    QVERIFY(waitUntil([&] { return frameNow() == optimal; }));
    const QRect inside = window.geometry();
    QCOMPARE(inside, optimal.marginsRemoved(decoration));

    // Hidden and shown from the tray, twice: the same frame each time, framed at once or late.
    for (int round = 0; round < 2; ++round) {
        shell.hideApplication();
        framed = false;
        shell.unhideApplication();
        shell.activateApplication();
        shell.showMainWindow();
        QCOMPARE(window.geometry(), inside);
        framed = true;
        QTest::qWait(60);
        QCOMPARE(window.geometry(), inside);
        QCOMPARE(manager.frame(), QRectF(optimal));
    }
}

int main(int argc, char *argv[])
{
    QTemporaryFile config;
    config.setFileTemplate(QDir::tempPath() + QStringLiteral("/screens-XXXXXX.json"));
    if (!config.open())
        return 2;
    config.write(kScreens);
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    ShellWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_windows.moc"
