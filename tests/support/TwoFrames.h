#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace desktop {

// One program with two windows of its own, as an editor shows two frames: the one in front has
// the focus, the other is iconified. The selection that follows the mouse (PRIMARY) is owned by
// one of them, with its text selected there. The window manager's part (WM_STATE on the windows
// it manages) is played too, so no window manager is needed. From a thread and a connection of
// its own, so it answers while the test's own thread is busy.
class TwoFrames
{
public:
    enum class Owner { FrameInFront, IconifiedFrame };

    TwoFrames(Owner owner, const QString &selectedText);
    ~TwoFrames();
    TwoFrames(const TwoFrames &) = delete;
    TwoFrames &operator=(const TwoFrames &) = delete;

    // Waits until the frame in front has the focus and PRIMARY is owned.
    bool waitReady(int timeoutMs = 10000) const;

private:
    void run(Owner owner, const QString &text);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

} // namespace desktop
