#pragma once

#include "core/Environment.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vantrel {

class HotkeyDispatch;
class NotificationCenter;
class SessionSupervisor;
class ShellSurface;
struct Notification;

namespace platform {
class SystemEvents;
}

// The application's delegate: at launch it puts the tray item up, sets up the hot keys and
// observes the notifications and the desktop's events (the composition root has started the
// version check and the connectivity monitor just before). Afterwards it decides how the
// application's windows answer activation, a second launch, a required sign-in and the result
// window's life. What the session does on those events is the SessionSupervisor's business.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    struct Services {
        // When the session needs the sign-in view, the delegate brings it to the front.
        SessionSupervisor *session = nullptr;
        NotificationCenter *notifications = nullptr;
        platform::SystemEvents *systemEvents = nullptr;
        Intervals intervals;
    };

    AppDelegate(Services services, ShellSurface *surface, QObject *parent = nullptr);
    ~AppDelegate() override;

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

    // Result-window mode. The delegate owns the adopted controller until its window reports
    // that it closed ("AIResultWindowClosed"); adopting another one drops the previous one.
    void adoptResultWindow(QObject *controller);
    QObject *resultWindow() const { return m_resultWindow; }
    bool isAIWindowMode() const { return m_isAIWindowMode; }
    bool isClosingAIWindow() const { return m_isClosingAIWindow; }
    bool shouldPreventAppActivation() const { return m_shouldPreventAppActivation; }
    bool isManuallyOpeningWindow() const { return m_isManuallyOpeningWindow; }

private:
    void setupGlobalHotkeys();
    void processingStateChanged(const Notification &notification);
    void signInRequired();
    void systemDidWake();
    void systemWillSleep();
    void appDidBecomeActive();
    void appDidResignActive();
    void aiResultWindowClosing();
    void aiResultWindowClosed(const Notification &notification);
    void dropResultWindow();
    void stepBehindUserApplication();
    void showProcessingTick();

    Services m_services;
    QPointer<ShellSurface> m_surface;
    std::unique_ptr<HotkeyDispatch> m_hotkeyDispatch;

    QTimer m_processingTimer;
    int m_processingFrame = 0;
    int m_processingRuns = 0;

    bool m_isAIWindowMode = false;
    bool m_isManuallyOpeningWindow = false;
    bool m_isClosingAIWindow = false;
    bool m_shouldPreventAppActivation = false;
    QPointer<QObject> m_resultWindow;
    QTimer m_manualOpeningTimer;
    bool m_launched = false;
};

} // namespace vantrel
