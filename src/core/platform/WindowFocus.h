#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace vantrel::platform {

// The application window that has the keyboard focus, as far as copying from it goes.
class WindowFocus : public QObject
{
    Q_OBJECT
public:
    // What the window says it is (X11's WM_CLASS: the instance and the class name).
    struct WindowClass {
        QString instance;
        QString className;
        friend bool operator==(const WindowClass &, const WindowClass &) = default;
    };

    using QObject::QObject;

    // None when no application window has the focus, or it does not say what it is.
    virtual std::optional<WindowClass> focusedWindowClass() const = 0;
    // The window that has the keyboard focus now, as the desktop names it (0: none).
    virtual quint64 focusedWindow() const = 0;
    // The process that shows the focused window, as the window says; none when it does not.
    virtual std::optional<qint64> focusedProcess() const = 0;
    // Whether the focused window (or a window inside it, or a hidden window of the same
    // program, but not another window of it that the user has) owns the selection that follows the mouse (PRIMARY): only then is that selection
    // what the user sees selected there.
    virtual bool focusedWindowOwnsPrimary() const = 0;
    // Whether what that window owns in PRIMARY is still what it shows selected. Terminals
    // keep owning their selection after a click took the highlight away: a selection older
    // than the user's last click counts as gone, and so does one older than our start (clicks
    // before it were not seen) or one whose owner does not answer within the deadline. An owner
    // that does not know when it took it (Tk, Java) is taken at its word.
    virtual QCoro::Task<bool> primaryStillShown(std::chrono::milliseconds) { co_return true; }
};

} // namespace vantrel::platform
