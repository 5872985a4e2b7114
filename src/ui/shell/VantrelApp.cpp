#include "ui/shell/VantrelApp.h"

#include "ui/shell/DesktopShell.h"
#include "ui/shell/VantrelWindow.h"
#include "ui/shell/WindowManager.h"

#include <QCoreApplication>

namespace vantrel {

VantrelApp::VantrelApp(Services services, RootView::Places places, QObject *parent)
    : QObject(parent)
    , m_window(std::make_unique<VantrelWindow>())
{
    const AppDelegate::Services &core = services.delegate;
    m_rootView = new RootView(core.auth, core.versionManager, std::move(places));
    m_window->setCentralWidget(m_rootView);
    m_windowManager = new WindowManager(core.intervals.windowBoundsCheckDelay, this);
    m_shell = new DesktopShell(m_window.get(), m_windowManager, this);
    m_delegate = new AppDelegate(core, m_shell, this);
    m_startupChain = new StartupChain({services.accessibility, core.sessionManager, core.auth, services.cleanup,
                                       core.intervals.startupAuthCheckDelay},
                                      this);

    connect(m_window.get(), &VantrelWindow::shownAnew, m_startupChain, &StartupChain::run);
    connect(m_window.get(), &VantrelWindow::zoomRequested, m_windowManager, &WindowManager::performZoom);
    connect(m_window.get(), &VantrelWindow::quitRequested, m_delegate, &AppDelegate::quit);
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate, &AppDelegate::applicationWillTerminate);
}

VantrelApp::~VantrelApp() = default;

void VantrelApp::start()
{
    m_delegate->applicationDidFinishLaunching();
    // Like any application window, the main window opens at launch; the tray brings it back.
    m_shell->showMainWindow();
}

} // namespace vantrel
