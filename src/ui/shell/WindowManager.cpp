/*
 * Keeps the main window's frame fitted to the screen it is on. An event filter on the window turns
 * Move, Resize, Close, Show and WinIdChange into handlers, and screen signals lead to
 * screensDidChange. Frames are outer rectangles that include the decoration: setFrame strips it
 * before setGeometry, and while it is still unknown the frame is kept in m_unframed and a timer
 * polls until the window is framed. m_isResizing stops the move and resize events caused by the
 * manager's own placements from counting as the user's. Each screen's frame and zoom are saved on
 * close, keyed by WindowGeometry::screenIdentifier, and applyInitialSizing reuses them.
 */
#include "ui/shell/WindowManager.h"

#include "app/WindowGeometry.h"
#include "core/Console.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace vantrel {

namespace {

QString describe(const QRectF &frame)
{
    QString text;
    // QDebug writes into the string; nospace drops the spaces it would put between items.
    QDebug(&text).nospace() << frame;
    return text;
}

// Moves and resizes are the window delegate's callbacks elsewhere, answered here: they keep its name.
const QString windowDelegatePrefix = QStringLiteral("WindowDelegate: ");

void windowManagerLog(const QString &line)
{
    Console::line(QStringLiteral("WindowManager: ") + line);
}

} // namespace

WindowManager::WindowManager(milliseconds boundsCheckDelay, QObject *parent)
    : QObject(parent)
    , m_boundsCheckDelay(boundsCheckDelay)
{
    // A quarter of the bounds-check delay, at least 10 ms: the default 100 ms gives 25 ms, so 40
    // checks wait about one second; 20 ms would give 5 and is raised to 10.
    m_framingCheck.setInterval(std::max(boundsCheckDelay / 4, milliseconds(10)));
    connect(&m_framingCheck, &QTimer::timeout, this, &WindowManager::placeOnceFramed);
    auto watchScreen = [this](QScreen *screen) {
        // The same lambda is copied into the screenAdded handler, so screens plugged in later are
        // watched too.
        connect(screen, &QScreen::geometryChanged, this, &WindowManager::screensDidChange);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen *screen) {
        watchScreen(screen);
        // A new screen can change which screen holds the window.
        screensDidChange();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WindowManager::screensDidChange);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &WindowManager::screensDidChange);
}

void WindowManager::setWindow(QWidget *window)
{
    if (m_window && m_window != window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!window)
        return;
    m_currentScreen = screenOfWindow();
    window->installEventFilter(this);
    watchScreenOfWindow();
    applyInitialSizing();
}

void WindowManager::watchScreenOfWindow()
{
    // The desktop may report the move before the window's screen follows: the screen change
    // itself counts as a move to another screen too.
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    // Before the native window exists there is no handle; the Show and WinIdChange events call
    // this again later.
    if (!handle || handle == m_watchedHandle)
        return;
    if (m_watchedHandle)
        disconnect(m_watchedHandle, &QWindow::screenChanged, this, nullptr);
    m_watchedHandle = handle;
    connect(handle, &QWindow::screenChanged, this, [this] {
        if (m_window && m_window->windowHandle() == m_watchedHandle)
            windowDidMove();
    });
}

QScreen *WindowManager::screenOfWindow() const
{
    if (m_window && m_window->screen())
        return m_window->screen();
    // With no window, or a window without a screen, the primary screen is used.
    return QGuiApplication::primaryScreen();
}

std::optional<QRectF> WindowManager::visibleFrame() const
{
    if (!m_currentScreen)
        return std::nullopt;
    // Available geometry leaves out the areas reserved by panels and docks.
    return QRectF(m_currentScreen->availableGeometry());
}

QMargins WindowManager::decoration() const
{
    if (!m_window)
        return {};
    // A hidden window has no frame, but gets back the one it had when it is shown again: the
    // frame kept on hiding is placed as a frame, not as the window's inside (which would bring
    // the window back lower and shorter by its title bar at each hide and show).
    if (!m_window->isVisible())
        return m_lastDecoration;
    const QMargins around = m_decorationProbe ? m_decorationProbe(m_window) : drawnDecoration(m_window);
    // Just mapped, the frame may not be known yet: the last one stands for it.
    if (around.isNull())
        return m_lastDecoration;
    m_lastDecoration = around;
    return around;
}

QMargins WindowManager::drawnDecoration(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    // For a frame at (0,0) around a geometry at (8,31), the left and top margins are 8 and 31.
    const QMargins around(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                          outer.bottom() - inner.bottom());
    if (!around.isNull())
        return around;
    // The widget's frame is refreshed only when the window moves, and framing it need not move
    // it: the platform's own answer then.
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void WindowManager::setDecorationProbe(std::function<QMargins(const QWidget *)> probe)
{
    m_decorationProbe = std::move(probe);
}

QRectF WindowManager::frame() const
{
    if (!m_window)
        return {};
    // Geometry at (100,100) sized 800x600 with margins 8,31,8,8 gives a frame at (92,69) sized
    // 816x639.
    return QRectF(m_window->geometry().marginsAdded(decoration()));
}

void WindowManager::setFrame(const QRectF &frame)
{
    const QMargins around = decoration();
    // Placed before the desktop has framed the window: placed again once the frame is known.
    // Framing moves the frame, not the window, so no event tells it: the manager looks.
    m_unframed = around.isNull() ? std::optional<QRectF>(frame) : std::nullopt;
    m_framingChecks = 0;
    // A hidden window starts the polling when the Show event arrives instead.
    if (m_unframed && m_window->isVisible())
        m_framingCheck.start();
    // The decoration is taken off the outer frame, so the inside is what goes to setGeometry.
    m_window->setGeometry(frame.toRect().marginsRemoved(around));
}

void WindowManager::placeOnceFramed()
{
    // Polling stops once nothing is pending or the window is gone or hidden.
    if (!m_unframed || !m_window || !m_window->isVisible()) {
        m_framingCheck.stop();
        return;
    }
    // A desktop without frames (no window manager) never frames it: the frame stays as given.
    if (++m_framingChecks > maxFramingChecks) {
        m_unframed.reset();
        m_framingCheck.stop();
        return;
    }
    // While a placement runs or the frame is still unknown, it waits for the next tick.
    if (m_isResizing || decoration().isNull())
        return;
    m_framingCheck.stop();
    // The pending frame is taken out before it is applied; setFrame then decides again, with the
    // decoration now known.
    const QRectF frame = *std::exchange(m_unframed, std::nullopt);
    // Set so that the resize events caused by this placement leave m_lastNonZoomedFrame alone.
    m_isResizing = true;
    // The limits were set for a window without decoration.
    applySizeLimits();
    setFrame(frame);
    m_isResizing = false;
}

void WindowManager::applySizeLimits()
{
    const QMargins around = decoration();
    // The limits are for frames, and the widget's sizes exclude the decoration: a 400x300 minimum
    // with margins 8,31,8,8 becomes 384x261.
    const QSize chrome(around.left() + around.right(), around.top() + around.bottom());
    const std::optional<QRectF> visible = visibleFrame();
    m_window->setMinimumSize(WindowGeometry::minimumSize(visible).toSize() - chrome);
    m_window->setMaximumSize(WindowGeometry::maximumSize(visible).toSize() - chrome);
}

void WindowManager::applyInitialSizing()
{
    if (!m_window || m_isResizing)
        return;
    m_currentScreen = screenOfWindow();
    applySizeLimits();
    m_isResizing = true;
    // The key is built from the screen's geometry and pixel ratio, so the same screen found again
    // gets its saved state back.
    const auto saved = m_currentScreen ? m_screenStates.constFind(WindowGeometry::screenIdentifier(
                                             m_currentScreen->geometry(), m_currentScreen->devicePixelRatio()))
                                       : m_screenStates.constEnd();
    if (saved != m_screenStates.constEnd()) {
        // The saved frame is clamped to the current visible area, which may have shrunk since it
        // was saved.
        setFrame(WindowGeometry::clampFrame(saved->frame, visibleFrame()));
        m_lastNonZoomedFrame = saved->lastNonZoomedFrame;
        m_isZoomed = saved->isZoomed;
    } else {
        const QRectF optimal = WindowGeometry::optimalFrame(visibleFrame());
        setFrame(optimal);
        m_lastNonZoomedFrame = optimal;
        m_isZoomed = false;
    }
    // Cleared only on the next turn of the event loop, so the move and resize events queued by the
    // first placement are still seen as the manager's own.
    QTimer::singleShot(0, this, [this] { m_isResizing = false; });
    windowManagerLog(QStringLiteral("Applied initial sizing - ") + describe(frame()));
}

void WindowManager::performZoom()
{
    // Each call toggles: zoomed goes back to the frame kept before the zoom, anything else zooms.
    if (m_isZoomed)
        restoreToLastSize();
    else
        zoomToFitVisibleFrame();
}

void WindowManager::zoomToFitVisibleFrame()
{
    const std::optional<QRectF> visible = visibleFrame();
    if (!m_window || !visible || m_isResizing)
        return;
    const QRectF zoomed = WindowGeometry::zoomedFrame(*visible);
    // Unzooming returns to the frame before the zoom, whatever resizes the zoom itself reports.
    m_lastNonZoomedFrame = frame();
    m_isResizing = true;
    setFrame(zoomed);
    m_isResizing = false;
    m_isZoomed = true;
    windowManagerLog(QStringLiteral("Zoomed to fit visible frame - ") + describe(zoomed));
}

void WindowManager::restoreToLastSize()
{
    if (!m_window || m_isResizing)
        return;
    m_isResizing = true;
    // The frame goes back as it was kept, without being clamped to the current screen.
    setFrame(m_lastNonZoomedFrame);
    m_isResizing = false;
    m_isZoomed = false;
    windowManagerLog(QStringLiteral("Restored to last size - ") + describe(m_lastNonZoomedFrame));
}

void WindowManager::applyScreenSpecificSizing()
{
    if (!m_window || m_isResizing)
        return;
    applySizeLimits();
    m_isResizing = true;
    // A change of screen drops the zoom and gives the window the optimal frame for the new screen.
    const QRectF optimal = WindowGeometry::optimalFrame(visibleFrame());
    setFrame(optimal);
    m_lastNonZoomedFrame = optimal;
    m_isResizing = false;
    m_isZoomed = false;
    windowManagerLog(QStringLiteral("Applied screen-specific sizing - ") + describe(frame()));
}

void WindowManager::ensureWindowInBounds()
{
    if (!m_window || m_isResizing)
        return;
    // With no screen at all, the visible area stays an empty rectangle.
    QRectF visible;
    if (m_currentScreen)
        visible = m_currentScreen->availableGeometry();
    else if (QScreen *primary = QGuiApplication::primaryScreen())
        visible = primary->availableGeometry();
    if (!WindowGeometry::isMostlyOffScreen(frame(), visible))
        return;
    windowManagerLog(QStringLiteral("Window is mostly off-screen, re-centering."));
    m_isResizing = true;
    // Re-centring keeps the zoom flag and the frame to restore.
    setFrame(WindowGeometry::optimalFrame(visibleFrame()));
    m_isResizing = false;
}

void WindowManager::saveCurrentState()
{
    if (!m_window || !m_currentScreen)
        return;
    // Called for its side effect: the window is still shown at Close, so this refreshes
    // m_lastDecoration and frame() keeps the decoration it had.
    decoration();
    const QString id = WindowGeometry::screenIdentifier(m_currentScreen->geometry(), m_currentScreen->devicePixelRatio());
    // Insert replaces any earlier entry for the same screen.
    m_screenStates.insert(id, {frame(), m_isZoomed, m_lastNonZoomedFrame});
    windowManagerLog(QStringLiteral("Saved state for screen ") + id + QStringLiteral(": ") + describe(frame()));
}

void WindowManager::screensDidChange()
{
    windowManagerLog(QStringLiteral("Screen configuration changed"));
    if (!m_window)
        return;
    QScreen *screen = screenOfWindow();
    // A change that leaves the window on the same screen leaves its size alone.
    if (screen == m_currentScreen)
        return;
    windowManagerLog(QStringLiteral("Window moved to new screen"));
    m_currentScreen = screen;
    applyScreenSpecificSizing();
}

void WindowManager::windowDidMove()
{
    Console::line(windowDelegatePrefix + QStringLiteral("Window moved to frame: ") + describe(frame()));
    QScreen *screen = screenOfWindow();
    if (screen == m_currentScreen)
        return;
    Console::line(windowDelegatePrefix + QStringLiteral("Window moved to new screen"));
    m_currentScreen = screen;
    applyScreenSpecificSizing();
}

void WindowManager::windowDidResize()
{
    Console::line(windowDelegatePrefix + QStringLiteral("Window resized to: ") + describe(frame()));
    if (!m_isZoomed && !m_isResizing)
        m_lastNonZoomedFrame = frame();
    // Each resize schedules its own bounds check after the delay.
    QTimer::singleShot(m_boundsCheckDelay, this, &WindowManager::ensureWindowInBounds);
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
            // The frame may become known with a move or resize, so a pending placement is tried
            // first.
            placeOnceFramed();
            windowDidMove();
            break;
        case QEvent::Resize:
            placeOnceFramed();
            windowDidResize();
            break;
        case QEvent::Close:
            saveCurrentState();
            break;
        case QEvent::Show:
            // A frame set while the window was hidden starts polling again with a fresh count.
            if (m_unframed) {
                m_framingChecks = 0;
                m_framingCheck.start();
            }
            watchScreenOfWindow();
            break;
        case QEvent::WinIdChange:
            // A new native handle means the screen watch must move to it.
            watchScreenOfWindow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
