#include "app/AppDelegate.h"

#include "account/SessionSupervisor.h"
#include "app/HotkeyDispatch.h"
#include "app/ShellSurface.h"
#include "core/Console.h"
#include "core/Log.h"
#include "core/platform/SystemEvents.h"

#include <QCoreApplication>

namespace vantrel {

namespace {

void print(const QString &line)
{
    Console::line(AppDelegate::consolePrefix + line);
}

constexpr int kProcessingFrames = 4;

} // namespace

const QString AppDelegate::consolePrefix = QStringLiteral("AppDelegate: ");

AppDelegate::AppDelegate(Services services, ShellSurface *surface, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_surface(surface)
{
    m_processingTimer.setInterval(m_services.intervals.processingAnimationFrame);
    connect(&m_processingTimer, &QTimer::timeout, this, &AppDelegate::showProcessingTick);
    m_manualOpeningTimer.setSingleShot(true);
    m_manualOpeningTimer.setInterval(m_services.intervals.manualWindowOpening);
    connect(&m_manualOpeningTimer, &QTimer::timeout, this, [this] {
        if (m_windowMode == WindowMode::OpeningMainWindow)
            m_windowMode = WindowMode::Normal;
    });

    if (m_surface) {
        connect(m_surface, &ShellSurface::statusItemClicked, this, &AppDelegate::statusItemClicked);
        connect(m_surface, &ShellSurface::openMainWindowRequested, this, &AppDelegate::openMainWindow);
        connect(m_surface, &ShellSurface::quitRequested, this, &AppDelegate::quit);
    }
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setHotkeyDispatch(std::unique_ptr<HotkeyDispatch> dispatch)
{
    m_hotkeyDispatch = std::move(dispatch);
}

// ---- launch and termination ----

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;

    if (m_surface) {
        m_surface->installStatusItem();
        m_surface->showStatusIcon();
    }
    setupGlobalHotkeys();

    if (m_services.session)
        connect(m_services.session, &SessionSupervisor::signInNeeded, this, &AppDelegate::signInRequired);
    platform::SystemEvents *events = m_services.systemEvents;
    connect(events, &platform::SystemEvents::willSleep, this, &AppDelegate::systemWillSleep);
    // The delegate's own callback answers first, then its observer of the same event.
    connect(events, &platform::SystemEvents::becameActive, this, &AppDelegate::applicationDidBecomeActive);
    connect(events, &platform::SystemEvents::becameActive, this, &AppDelegate::appDidBecomeActive);
    connect(events, &platform::SystemEvents::resignedActive, this, &AppDelegate::appDidResignActive);

    print(QStringLiteral("Setting up window management"));
}

void AppDelegate::setupGlobalHotkeys()
{
    if (m_hotkeyDispatch)
        m_hotkeyDispatch->setupGlobalHotkeys();
}

void AppDelegate::applicationWillTerminate()
{
    print(QStringLiteral("Application will terminate"));
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    print(QStringLiteral("Application should terminate after last window closed - returning false"));
    return false;
}

void AppDelegate::quit()
{
    QCoreApplication::quit();
}

// ---- processing animation ----

void AppDelegate::startProcessingAnimation()
{
    ++m_processingRuns;
    if (m_processingTimer.isActive())
        return;
    // The first frame shows at the first tick.
    m_processingFrame = 0;
    m_processingTimer.start();
}

void AppDelegate::stopProcessingAnimation()
{
    if (m_processingRuns > 0)
        --m_processingRuns;
    if (m_processingRuns > 0)
        return;
    m_processingTimer.stop();
    if (m_surface)
        m_surface->showStatusIcon();
}

void AppDelegate::showProcessingTick()
{
    if (m_surface)
        m_surface->showProcessingFrame(m_processingFrame % kProcessingFrames);
    ++m_processingFrame;
}

// ---- the main window ----

void AppDelegate::toggleMainWindow()
{
    print(QStringLiteral("Toggling main window"));
    if (m_surface && m_surface->isMainWindowVisible()) {
        print(QStringLiteral("Hiding main window"));
        m_surface->hideApplication();
    } else {
        print(QStringLiteral("Showing main window"));
        openMainWindow();
    }
}

void AppDelegate::openMainWindow()
{
    print(QStringLiteral("Opening main window"));
    // An open result window keeps its mode: the main window comes up beside it.
    if (m_windowMode == WindowMode::Normal)
        m_windowMode = WindowMode::OpeningMainWindow;
    if (m_surface) {
        m_surface->unhideApplication();
        m_surface->activateApplication();
        print(QStringLiteral("Setting up window with sizing"));
        m_surface->showMainWindow();
    }
    m_manualOpeningTimer.start();
}

// ---- activation ----

void AppDelegate::applicationDidBecomeActive()
{
    print(QStringLiteral("Application became active"));
    switch (m_windowMode) {
    case WindowMode::OpeningMainWindow:
        print(QStringLiteral("Manually opening window, not interfering"));
        return;
    case WindowMode::Normal:
        // The session supervisor checks the session on its own hearing of this event.
        print(QStringLiteral("App became active, allowing normal window display"));
        return;
    case WindowMode::ResultWindow:
        print(QStringLiteral("In AI window mode, not showing main window unless explicitly requested"));
        return;
    }
}

void AppDelegate::appDidBecomeActive()
{
    print(QStringLiteral("App became active"));
}

void AppDelegate::appDidResignActive()
{
    print(QStringLiteral("App resigned active"));
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    print(QStringLiteral("Application should handle reopen - hasVisibleWindows: ")
          + (hasVisibleWindows ? QStringLiteral("true") : QStringLiteral("false")));
    if (m_windowMode == WindowMode::ResultWindow) {
        print(QStringLiteral("AI window is open or closing, not activating app on reopen"));
        return false;
    }
    if (!hasVisibleWindows) {
        print(QStringLiteral("No visible windows, showing main window via reopen"));
        openMainWindow();
        return true;
    }
    print(QStringLiteral("Has visible windows, bringing app to front"));
    if (m_surface)
        m_surface->activateApplication();
    return true;
}

// ---- the result window ----

void AppDelegate::resultWindowOpened()
{
    m_windowMode = WindowMode::ResultWindow;
}

void AppDelegate::resultWindowClosed()
{
    print(QStringLiteral("AI result window closed, cleaning up"));
    if (m_windowMode == WindowMode::ResultWindow)
        m_windowMode = WindowMode::Normal;
    // On the next turn, once the window has gone from the screen.
    QTimer::singleShot(0, this, &AppDelegate::stepBehindUserApplication);
}

void AppDelegate::stepBehindUserApplication()
{
    // Only the keyboard goes back to the application the user worked in. Hiding our windows
    // as well would take the main window (and settings or history) from a user who had them
    // open, and no dock here brings hidden windows back: they stay as the user left them.
    if (m_surface)
        m_surface->deactivateApplication();
}

// ---- sign-in and sleep (the session supervisor acts on the wake) ----

void AppDelegate::signInRequired()
{
    qCInfo(Log::auth) << "Sign-in required notification received";
    // The session is signed out already; the sign-in view comes to the front.
    if (m_surface) {
        m_surface->unhideApplication();
        m_surface->activateApplication();
    }
}

void AppDelegate::systemWillSleep()
{
    qCInfo(Log::app) << "System will sleep";
}

} // namespace vantrel
