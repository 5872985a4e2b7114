#pragma once

#include "app/AppDelegate.h"
#include "app/StartupChain.h"
#include "ui/shell/RootView.h"

#include <QObject>

#include <memory>

namespace vantrel {

class AppServices;
class DesktopShell;
class VantrelWindow;
class WindowManager;

// The application's scene: one main window whose root view follows the sign-in state and
// the version gate, the delegate with its tray item, and the start-up chain that runs when
// the root view is shown anew. Its services come from the composition root, which it starts
// when launching finishes.
class VantrelApp : public QObject
{
    Q_OBJECT
public:
    explicit VantrelApp(AppServices &services, RootView::Places places = RootView::placeholders(), QObject *parent = nullptr);
    ~VantrelApp() override;

    // The views the application shows in the main window's places; placeholders where a
    // view is not built yet.
    static RootView::Places applicationPlaces(AppServices &services);

    // Opens the main window (which starts the start-up chain), then finishes launching once
    // the window is on the screen: the root view fills it, the services start (connectivity,
    // session, version check) and the delegate puts up the tray item and its observers.
    void start();
    bool hasLaunched() const { return m_launched; }

    AppDelegate *delegate() const { return m_delegate; }
    DesktopShell *shell() const { return m_shell; }
    VantrelWindow *mainWindow() const { return m_window.get(); }
    // Made when launching finishes.
    RootView *rootView() const { return m_rootView; }
    WindowManager *windowManager() const { return m_windowManager; }
    StartupChain *startupChain() const { return m_startupChain; }

Q_SIGNALS:
    void launched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishLaunching();

    AppServices &m_services;
    std::unique_ptr<VantrelWindow> m_window;
    RootView::Places m_places;
    milliseconds m_launchAtLatest;
    bool m_launched = false;
    RootView *m_rootView = nullptr;
    WindowManager *m_windowManager = nullptr;
    DesktopShell *m_shell = nullptr;
    AppDelegate *m_delegate = nullptr;
    StartupChain *m_startupChain = nullptr;
};

} // namespace vantrel
