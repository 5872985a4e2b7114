#pragma once

#include "core/Environment.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vantrel {

class HotkeyDispatch;
class SessionSupervisor;
class ShellSurface;

namespace platform {
class SystemEvents;
}

// The application's delegate: at launch it puts the tray item up, sets up the hot keys and
// follows the session and the desktop's events (the composition root has started the
// version check and the connectivity monitor just before). Afterwards it decides how the
// application's windows answer activation, a second launch, a required sign-in and the result
// window's life. What the session does on those events is the SessionSupervisor's business.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // How the application's windows answer activation and a second launch.
    enum class WindowMode {
        Normal,
        // The user asked for the main window a moment ago: activation leaves it alone.
        OpeningMainWindow,
        // A result window is open: the application stays behind the user's, and a second
        // launch does nothing.
        ResultWindow,
    };
    Q_ENUM(WindowMode)

    struct Services {
        // When the session needs the sign-in view, the delegate brings it to the front.
        SessionSupervisor *session = nullptr;
        platform::SystemEvents *systemEvents = nullptr;
        Intervals intervals;
    };

    AppDelegate(Services services, ShellSurface *surface, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Also the prefix of the dispatcher, the clipboard sink, the hot-key registrar and the tray
    // shell: they do the delegate's work.
    static const QString consolePrefix;

    // Hot-key registration and dispatch; set before launching finishes.
    void setHotkeyDispatch(std::unique_ptr<HotkeyDispatch> dispatch);
    HotkeyDispatch *hotkeyDispatch() const { return m_hotkeyDispatch.get(); }

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed();
    // A second launch (or the desktop) asks for the application; gives whether it answered.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationDidBecomeActive();
    void applicationWillResignActive() {}

    // Overlapping clipboard runs each start and stop the animation: it ends with the last run.
    void startProcessingAnimation();
    void stopProcessingAnimation();
    bool isProcessing() const { return m_processingTimer.isActive(); }
    int processingRuns() const { return m_processingRuns; }

    void statusItemClicked() { toggleMainWindow(); }
    void toggleMainWindow();
    void openMainWindow();
    void quit();

    WindowMode windowMode() const { return m_windowMode; }
    // A result window opened, and closed (whatever closed it): the mode follows it, and after a
    // close the keyboard goes back to the application the user worked in.
    void resultWindowOpened();
    void resultWindowClosed();

private:
    void setupGlobalHotkeys();
    void signInRequired();
    void systemWillSleep();
    void appDidBecomeActive();
    void appDidResignActive();
    void stepBehindUserApplication();
    void showProcessingTick();

    Services m_services;
    QPointer<ShellSurface> m_surface;
    std::unique_ptr<HotkeyDispatch> m_hotkeyDispatch;

    QTimer m_processingTimer;
    int m_processingFrame = 0;
    int m_processingRuns = 0;

    WindowMode m_windowMode = WindowMode::Normal;
    QTimer m_manualOpeningTimer;
    bool m_launched = false;
};

} // namespace vantrel
