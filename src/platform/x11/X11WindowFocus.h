#pragma once

#include "core/platform/WindowFocus.h"

#include <cstdint>
#include <memory>

struct _XDisplay;

namespace vantrel::platform {

// The X input focus, on Qt's connection. The focus may sit on a window inside the
// application's top-level window; the top-level one (the one with WM_CLASS) speaks for it.
class X11RawInput;
class X11SelectionReader;

class X11WindowFocus : public WindowFocus
{
    Q_OBJECT
public:
    explicit X11WindowFocus(QObject *parent = nullptr);
    ~X11WindowFocus() override;

    std::optional<WindowClass> focusedWindowClass() const override;
    quint64 focusedWindow() const override;
    std::optional<qint64> focusedProcess() const override;
    Toolkit focusedToolkit() const override;
    bool focusedWindowOwnsPrimary() const override;
    QCoro::Task<PrimaryAge> primaryAge(std::chrono::milliseconds deadline) override;

    // The focused window's top-level window (with WM_CLASS), or the focus window itself; 0 when
    // none. Toolkits move the focus between windows inside their top-level one (GTK to a
    // window of its own once the window manager gave it the focus): that is no other window.
    static std::uint64_t focusedTopLevel(_XDisplay *display, WindowClass *windowClass);

private:
    // Presses of the buttons that select or clear a selection, from every pointer.
    X11RawInput *m_clicks = nullptr;
    std::optional<std::uint32_t> m_lastClick; // server time
    // When a program last took PRIMARY, seen since we started watching: the server's time, and
    // ours. Only programs that do not tell it themselves need it.
    bool m_watchingTakes = false;
    std::optional<std::uint32_t> m_primaryTaken;
    std::chrono::steady_clock::time_point m_primaryTakenHere;
    // On a connection of its own, opened at first use rather than with the application.
    std::unique_ptr<X11SelectionReader> m_primary;
};

} // namespace vantrel::platform
