#pragma once

#include "core/Environment.h"

#include <QHash>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <optional>

class QScreen;
class QWidget;
class QWindow;

namespace vantrel {

// Gives the main window a size that suits the screen it is on and keeps it there: minimum
// and maximum sizes, the frame it last had on that screen or an optimal one, moves, resizes
// and screen changes, a rescue when it ends mostly off the screen, and the zoom that toggles
// between filling the screen and the frame before. Frames include the window decoration;
// what it remembers per screen lasts until the process ends. The arithmetic is
// WindowGeometry's; this class only applies it to a window.
class WindowManager : public QObject
{
    Q_OBJECT
public:
    explicit WindowManager(milliseconds boundsCheckDelay = milliseconds{100}, QObject *parent = nullptr);

    void setWindow(QWidget *window);
    QWidget *window() const { return m_window; }
    void performZoom();

    bool isZoomed() const { return m_isZoomed; }
    QRectF lastNonZoomedFrame() const { return m_lastNonZoomedFrame; }
    // The window's frame: its geometry with the decoration the window manager drew around it.
    QRectF frame() const;
    // Where the decoration drawn around a shown window is read; tests stand in for a window
    // manager with their own. By default the window's frame, or the platform's frame margins.
    void setDecorationProbe(std::function<QMargins(const QWidget *)> probe);
    static QMargins drawnDecoration(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct WindowState {
        QRectF frame;
        bool isZoomed = false;
        QRectF lastNonZoomedFrame;
    };

    void applyInitialSizing();
    void applySizeLimits();
    void zoomToFitVisibleFrame();
    void restoreToLastSize();
    void applyScreenSpecificSizing();
    void ensureWindowInBounds();
    void saveCurrentState();
    void screensDidChange();
    void windowDidMove();
    void windowDidResize();

    void watchScreenOfWindow();
    QScreen *screenOfWindow() const;
    std::optional<QRectF> visibleFrame() const;
    void setFrame(const QRectF &frame);
    void placeOnceFramed();
    QMargins decoration() const;

    milliseconds m_boundsCheckDelay;
    QPointer<QWidget> m_window;
    QPointer<QScreen> m_currentScreen;
    QPointer<QWindow> m_watchedHandle;
    bool m_isResizing = false;
    bool m_isZoomed = false;
    QRectF m_lastNonZoomedFrame;
    // The decoration the window had when last seen shown.
    mutable QMargins m_lastDecoration;
    // A frame given before the window's frame was known.
    std::optional<QRectF> m_unframed;
    std::function<QMargins(const QWidget *)> m_decorationProbe;
    QTimer m_framingCheck;
    int m_framingChecks = 0;
    static constexpr int maxFramingChecks = 40;
    QHash<QString, WindowState> m_screenStates;
};

} // namespace vantrel
