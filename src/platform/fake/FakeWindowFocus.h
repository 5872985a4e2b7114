#pragma once

#include "core/platform/WindowFocus.h"

namespace vantrel::platform {

// A focused window that tests describe.
class FakeWindowFocus : public WindowFocus
{
    Q_OBJECT
public:
    using WindowFocus::WindowFocus;

    std::optional<WindowClass> focusedWindowClass() const override { return m_class; }
    quint64 focusedWindow() const override { return m_window; }
    bool focusedWindowOwnsPrimary() const override { return m_ownsPrimary; }
    std::optional<qint64> focusedProcess() const override { return m_process; }
    void setFocusedProcess(std::optional<qint64> process) { m_process = process; }

    void setFocused(std::optional<WindowClass> windowClass, bool ownsPrimary = false)
    {
        m_class = std::move(windowClass);
        m_ownsPrimary = ownsPrimary;
    }

    // Another window takes the focus, as a click of the user's does.
    void setFocusedWindow(quint64 window) { m_window = window; }

private:
    quint64 m_window = 1;
    std::optional<WindowClass> m_class;
    bool m_ownsPrimary = false;
    std::optional<qint64> m_process;
};

} // namespace vantrel::platform
