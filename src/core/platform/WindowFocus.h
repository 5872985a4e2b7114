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

    // The toolkit a window's program is built with, where its windows tell it and it keeps the
    // program off the accessibility bus (Java without its bridge: the bridge puts it on).
    enum class Toolkit { Unknown, Tk, Java };

    using QObject::QObject;

    // None when no application window has the focus, or it does not say what it is.
    virtual std::optional<WindowClass> focusedWindowClass() const = 0;
    // The window that has the keyboard focus now, as the desktop names it (0: none).
    virtual quint64 focusedWindow() const = 0;
    // The process that shows the focused window, as the window says; none when it does not.
    virtual std::optional<qint64> focusedProcess() const = 0;
    // What the focused window's program is built with, as far as its windows tell.
    virtual Toolkit focusedToolkit() const { return Toolkit::Unknown; }
    // Whether the focused window (or a window inside it, or a hidden window of the same
    // program, but not another window of it that the user has) owns the selection that follows the mouse (PRIMARY): only then is that selection
    // what the user sees selected there.
    virtual bool focusedWindowOwnsPrimary() const = 0;
    // How what the focused window owns in PRIMARY stands, asked of its owner within the deadline.
    struct PrimaryAge {
        enum class Verdict {
            Shown,          // taken after the user's last click, or held by an owner that hands over
                            // only what is highlighted now (Tk), or by one whose age nothing tells
            OlderThanClick, // taken before the user's last click, or before our start (clicks before
                            // it were not seen): terminals keep owning a selection a click took away
            Unanswered,     // the owner did not tell within the deadline
        };
        Verdict verdict = Verdict::Shown;
        // When the owner took it, on this machine's steady clock; none where it does not tell.
        std::optional<std::chrono::steady_clock::time_point> takenAt;
    };
    // An owner that does not know when it took its selection (Tk, Java) is taken at its word.
    virtual QCoro::Task<PrimaryAge> primaryAge(std::chrono::milliseconds) { co_return PrimaryAge{}; }
};

} // namespace vantrel::platform
