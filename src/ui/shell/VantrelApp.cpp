#include "ui/shell/VantrelApp.h"

#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "app/DesktopServices.h"
#include "app/GlobalHotkeys.h"
#include "app/ShortcutDispatcher.h"
#include "core/CoreServices.h"
#include "core/Environment.h"
#include "core/platform/FocusReturn.h"
#include "shortcuts/ContentServices.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/account/UpdateRequiredModal.h"
#include "ui/main/ContentView.h"
#include "ui/main/MainWindowServices.h"
#include "ui/result/ResultWindowPresenter.h"
#include "ui/shell/DesktopShell.h"
#include "ui/shell/NothingSelectedNotice.h"
#include "ui/shell/TrayArtwork.h"
#include "ui/shell/VantrelWindow.h"
#include "ui/shell/WindowManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace vantrel {

VantrelApp::VantrelApp(AppServices &services, RootView::Places places, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_window(std::make_unique<VantrelWindow>())
    , m_places(std::move(places))
    , m_launchAtLatest(services.environment().intervals.launchAfterShowingAtLatest)
{
    const Intervals &intervals = services.environment().intervals;
    m_windowManager = new WindowManager(intervals.windowBoundsCheckDelay, this);
    m_shell = new DesktopShell(m_window.get(), m_windowManager, this);
    AppDelegate::Services core;
    core.session = services.account().session();
    core.systemEvents = services.environment().platform.systemEvents;
    core.intervals = intervals;
    m_delegate = new AppDelegate(core, m_shell, this);
    // Text actions: hot keys run shortcuts, whose popup runs open result windows; a run that
    // ends with nothing to see beeps, and one that found nothing selected says so to a reader.
    auto hotkeys = std::make_unique<GlobalHotkeys>(services, m_delegate);
    new ResultWindowPresenter(hotkeys->popupSink(), m_delegate, AIResultWindowServices::from(services), this);
    connect(hotkeys->dispatcher(), &ShortcutDispatcher::beepRequested, this, [] { QApplication::beep(); });
    auto *nothingSelected = new NothingSelectedNotice(services.environment().platform.screenReader, this);
    connect(hotkeys->dispatcher(), &ShortcutDispatcher::nothingSelected, nothingSelected, &NothingSelectedNotice::tell);
    m_shell->setFocusReturn([focus = QPointer<platform::FocusReturn>(services.environment().platform.focusReturn)] {
        if (focus)
            focus->returnFocus();
    });
    m_delegate->setHotkeyDispatch(std::move(hotkeys));
    m_startupChain = new StartupChain({services.desktop().accessibility(), services.account().session(), services.account().authContext(),
                                       services.content().conversationCleanup(), intervals.startupAuthCheckDelay},
                                      this);

    connect(m_window.get(), &VantrelWindow::shownAnew, m_startupChain, &StartupChain::run);
    connect(m_window.get(), &VantrelWindow::zoomRequested, m_windowManager, &WindowManager::performZoom);
    connect(m_window.get(), &VantrelWindow::quitRequested, m_delegate, &AppDelegate::quit);
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate, &AppDelegate::applicationWillTerminate);
}

VantrelApp::~VantrelApp() = default;

RootView::Places VantrelApp::applicationPlaces(AppServices &services)
{
    RootView::Places places = RootView::placeholders();
    places.mainContent = [&services](QWidget *parent) { return new ContentView(MainWindowServices::from(services), parent); };
    const Environment &env = services.environment();
    const EmailPasswordAuthView::Services signIn{services.account().auth(), env.endpoints.loginPage, env.intervals.sloganRotation,
                                                 services.account().keychain(), services.account().session()};
    places.signIn = [signIn](QWidget *parent) { return new EmailPasswordAuthView(signIn, parent); };
    // "Update Now" quits the normal way: the delegate hears the application is about to quit.
    const UpdateRequiredModal::Services notice{services.core().versionManager(), [] { QCoreApplication::quit(); },
                                               env.intervals.quitAfterUpdateOpened};
    places.updateNotice = [notice](QWidget *parent) { return new UpdateRequiredModal(notice, parent); };
    return places;
}

void VantrelApp::start()
{
    // Like any application window, the main window opens at launch; the tray brings it back.
    // It goes up first, sized and placed: its content and launching follow once the desktop
    // has shown it, so neither the views nor what the launch starts (tray item, version
    // check, connectivity) hold up the first frame.
    m_shell->showMainWindow();
    if (QWindow *handle = m_window->windowHandle())
        handle->installEventFilter(this);
    QTimer::singleShot(m_launchAtLatest, this, &VantrelApp::finishLaunching);
}

bool VantrelApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched == m_window->windowHandle() && m_window->windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &VantrelApp::finishLaunching);
    }
    return QObject::eventFilter(watched, event);
}

void VantrelApp::finishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;
    m_rootView = new RootView(m_services.account().authContext(), m_services.core().versionManager(), std::move(m_places));
    m_window->setContent(m_rootView);
    m_window->setWindowIcon(TrayArtwork::statusIcon());
    m_services.start();
    m_delegate->applicationDidFinishLaunching();
    Q_EMIT launched();
}

} // namespace vantrel
