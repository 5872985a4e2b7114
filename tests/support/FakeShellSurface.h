#pragma once

#include "app/ShellSurface.h"

#include <QStringList>

#include <functional>

namespace vantrel::testing {

// A surface that keeps a log of what the delegate asked of it ("hide", "activate", …) and
// holds the main window's visibility as a flag.
class FakeShellSurface : public ShellSurface
{
    Q_OBJECT
public:
    using ShellSurface::ShellSurface;

    void installStatusItem() override { m_calls << QStringLiteral("installStatusItem"); }
    bool hasStatusItem() const override { return false; }
    void showStatusIcon() override
    {
        m_icon = -1;
        m_calls << QStringLiteral("icon");
    }
    void showProcessingFrame(int frame) override
    {
        m_icon = frame;
        m_frames << frame;
    }
    bool isMainWindowVisible() const override { return m_mainVisible && !m_hidden; }
    bool hasVisibleWindows() const override { return isMainWindowVisible(); }
    void showMainWindow() override
    {
        m_mainVisible = true;
        m_hidden = false;
        m_calls << QStringLiteral("showMainWindow");
    }
    void hideApplication() override
    {
        m_hidden = true;
        m_calls << QStringLiteral("hide");
    }
    void unhideApplication() override
    {
        m_hidden = false;
        m_calls << QStringLiteral("unhide");
    }
    void activateApplication() override { m_calls << QStringLiteral("activate"); }
    void deactivateApplication() override
    {
        m_calls << QStringLiteral("deactivate");
        if (onDeactivate)
            onDeactivate();
    }
    // What the desktop does besides, when a test wants it (give the focus back).
    std::function<void()> onDeactivate;

    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // -1: the resting icon; 0..3: a processing frame.
    int icon() const { return m_icon; }
    QList<int> frames() const { return m_frames; }
    void setMainWindowVisible(bool visible) { m_mainVisible = visible; m_hidden = false; }

private:
    QStringList m_calls;
    QList<int> m_frames;
    int m_icon = -1;
    bool m_mainVisible = false;
    bool m_hidden = false;
};

} // namespace vantrel::testing
