#pragma once

#include "app/AppDelegate.h"
#include "app/StartupChain.h"
#include "ui/shell/RootView.h"

#include <QObject>

#include <memory>

namespace vantrel {

class AccessibilityService;
class ConversationCleanupService;
class DesktopShell;
class VantrelWindow;
class WindowManager;

// The application's scene: one main window whose root view follows the sign-in state and
// the version gate, the delegate with its tray item, and the start-up chain that runs when
// the root view is shown anew.
class VantrelApp : public QObject
{
    Q_OBJECT
public:
    struct Services {
        AppDelegate::Services delegate;
        AccessibilityService *accessibility = nullptr;
        ConversationCleanupService *cleanup = nullptr;
    };

    explicit VantrelApp(Services services, RootView::Places places = RootView::placeholders(), QObject *parent = nullptr);
    ~VantrelApp() override;

    // Opens the main window (which starts the start-up chain), then finishes launching (tray
    // item, observers, version check, connectivity) once the window is on the screen.
    void start();
    bool hasLaunched() const { return m_launched; }

    AppDelegate *delegate() const { return m_delegate; }
    DesktopShell *shell() const { return m_shell; }
    VantrelWindow *mainWindow() const { return m_window.get(); }
    RootView *rootView() const { return m_rootView; }
    WindowManager *windowManager() const { return m_windowManager; }
    StartupChain *startupChain() const { return m_startupChain; }

Q_SIGNALS:
    void launched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishLaunching();

    std::unique_ptr<VantrelWindow> m_window;
    milliseconds m_launchAtLatest;
    bool m_launched = false;
    RootView *m_rootView = nullptr;
    WindowManager *m_windowManager = nullptr;
    DesktopShell *m_shell = nullptr;
    AppDelegate *m_delegate = nullptr;
    StartupChain *m_startupChain = nullptr;
};

} // namespace vantrel
