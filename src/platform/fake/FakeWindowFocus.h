#pragma once

#include "core/platform/WindowFocus.h"

#include <QList>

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
    Toolkit focusedToolkit() const override { return m_toolkit; }
    void setFocusedToolkit(Toolkit toolkit) { m_toolkit = toolkit; }

    void setFocused(std::optional<WindowClass> windowClass, bool ownsPrimary = false)
    {
        m_class = std::move(windowClass);
        m_ownsPrimary = ownsPrimary;
    }

    QCoro::Task<PrimaryAge> primaryAge(std::chrono::milliseconds deadline) override
    {
        ++m_ageAsks;
        m_ageDeadlines.append(deadline);
        // A copy: returning the member itself from a coroutine moves it out, and the next ask
        // would find it emptied.
        const PrimaryAge age = m_primaryAge;
        co_return age;
    }
    // How the owner of the selection that follows the mouse answers when asked its age.
    void setPrimaryAge(PrimaryAge age) { m_primaryAge = age; }
    int primaryAgeAsks() const { return m_ageAsks; }
    // The time each ask was given.
    QList<std::chrono::milliseconds> primaryAgeDeadlines() const { return m_ageDeadlines; }

    // Another window takes the focus, as a click of the user's does.
    void setFocusedWindow(quint64 window) { m_window = window; }

private:
    quint64 m_window = 1;
    std::optional<WindowClass> m_class;
    bool m_ownsPrimary = false;
    std::optional<qint64> m_process;
    Toolkit m_toolkit = Toolkit::Unknown;
    PrimaryAge m_primaryAge;
    int m_ageAsks = 0;
    QList<std::chrono::milliseconds> m_ageDeadlines;
};

} // namespace vantrel::platform
