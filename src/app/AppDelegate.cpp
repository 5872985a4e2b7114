#include "app/AppDelegate.h"

#include "account/SessionSupervisor.h"
#include "app/HotkeyDispatch.h"
#include "app/ShellSurface.h"
#include "core/Console.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "platform/SystemEvents.h"

#include <QCoreApplication>

namespace vantrel {

namespace {

void print(const QString &line)
{
    Console::line(QStringLiteral("AppDelegate: ") + line);
}

constexpr int kProcessingFrames = 4;

} // namespace

AppDelegate::AppDelegate(Services services, ShellSurface *surface, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_surface(surface)
{
    m_processingTimer.setInterval(m_services.intervals.processingAnimationFrame);
    connect(&m_processingTimer, &QTimer::timeout, this, &AppDelegate::showProcessingTick);
    m_manualOpeningTimer.setSingleShot(true);
    m_manualOpeningTimer.setInterval(m_services.intervals.manualWindowOpening);
    connect(&m_manualOpeningTimer, &QTimer::timeout, this, [this] { m_isManuallyOpeningWindow = false; });

    if (m_surface) {
        connect(m_surface, &ShellSurface::statusItemClicked, this, &AppDelegate::statusItemClicked);
        connect(m_surface, &ShellSurface::openMainWindowRequested, this, &AppDelegate::openMainWindow);
        connect(m_surface, &ShellSurface::quitRequested, this, &AppDelegate::quit);
    }
}

AppDelegate::~AppDelegate()
{
    if (m_services.notifications)
        m_services.notifications->removeObserver(this);
}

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

    NotificationCenter *center = m_services.notifications;
    center->observe(Notifications::ProcessingStateChanged, this, [this](const Notification &n) { processingStateChanged(n); });
    // Every close path of the result window ends result-window mode here, whoever set it up.
    center->observe(Notifications::AIResultWindowClosed, this, [this](const Notification &n) { aiResultWindowClosed(n); });
    center->observe(Notifications::AIResultWindowClosing, this, [this](const Notification &) { aiResultWindowClosing(); });

    if (m_services.session)
        connect(m_services.session, &SessionSupervisor::signInNeeded, this, &AppDelegate::signInRequired);
    platform::SystemEvents *events = m_services.systemEvents;
    connect(events, &platform::SystemEvents::didWake, this, &AppDelegate::systemDidWake);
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

void AppDelegate::processingStateChanged(const Notification &notification)
{
    if (notification.object.typeId() != QMetaType::Bool)
        return;
    if (notification.object.toBool())
        startProcessingAnimation();
    else
        stopProcessingAnimation();
}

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
    m_isManuallyOpeningWindow = true;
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
    if ((m_shouldPreventAppActivation || m_isClosingAIWindow) && m_resultWindow) {
        print(QStringLiteral("Preventing app activation (AI window mode), deactivating and hiding immediately"));
        stepBehindUserApplication();
        return;
    }
    if (m_isManuallyOpeningWindow) {
        print(QStringLiteral("Manually opening window, not interfering"));
        return;
    }
    if (!m_isAIWindowMode && !m_resultWindow) {
        // The session supervisor checks the session on its own hearing of this event.
        print(QStringLiteral("App became active, allowing normal window display"));
        return;
    }
    print(QStringLiteral("In AI window mode, not showing main window unless explicitly requested"));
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
    if (m_isClosingAIWindow || m_resultWindow) {
        print(QStringLiteral("AI window is open or closing, not activating app on reopen"));
        return false;
    }
    if (!hasVisibleWindows) {
        print(QStringLiteral("No visible windows, showing main window via reopen"));
        openMainWindow();
        return true;
    }
    if (m_isAIWindowMode) {
        print(QStringLiteral("In AI window mode, not activating app"));
    } else {
        print(QStringLiteral("Has visible windows, bringing app to front"));
        if (m_surface)
            m_surface->activateApplication();
    }
    return true;
}

// ---- the result window ----

void AppDelegate::adoptResultWindow(QObject *controller)
{
    if (m_resultWindow && m_resultWindow != controller)
        dropResultWindow();
    m_resultWindow = controller;
    if (controller)
        controller->setParent(this);
    m_isAIWindowMode = controller != nullptr;
}

void AppDelegate::dropResultWindow()
{
    // Its window may still be inside its own close handling.
    if (m_resultWindow)
        m_resultWindow->deleteLater();
    m_resultWindow = nullptr;
}

void AppDelegate::aiResultWindowClosing()
{
    print(QStringLiteral("AI result window starting to close, setting closing flag and hiding app immediately"));
    m_isClosingAIWindow = true;
    m_shouldPreventAppActivation = true;
    stepBehindUserApplication();
}

void AppDelegate::aiResultWindowClosed(const Notification &notification)
{
    // A window that names itself and is no longer the current one closed late: the current
    // window's mode stays.
    auto *closed = notification.object.value<QObject *>();
    if (closed && closed != m_resultWindow)
        return;
    print(QStringLiteral("AI result window closed, cleaning up"));
    dropResultWindow();
    m_isAIWindowMode = false;
    QTimer::singleShot(0, this, [this] {
        stepBehindUserApplication();
        m_isClosingAIWindow = false;
        m_shouldPreventAppActivation = false;
    });
}

void AppDelegate::stepBehindUserApplication()
{
    // Only the keyboard goes back to the application the user worked in. Hiding our windows
    // as well would take the main window (and settings or history) from a user who had them
    // open, and no dock here brings hidden windows back: they stay as the user left them.
    if (m_surface)
        m_surface->deactivateApplication();
}

// ---- sign-in, sleep and wake ----

void AppDelegate::signInRequired()
{
    qCInfo(Log::auth) << "Sign-in required notification received";
    // The session is signed out already; the sign-in view comes to the front.
    if (m_surface) {
        m_surface->unhideApplication();
        m_surface->activateApplication();
    }
}

void AppDelegate::systemDidWake()
{
    qCInfo(Log::app) << "System woke from sleep - initiating authentication recovery";
}

void AppDelegate::systemWillSleep()
{
    qCInfo(Log::app) << "System will sleep";
}

} // namespace vantrel
