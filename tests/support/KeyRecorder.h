#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <thread>

namespace desktop {

// The application in front, as small as X allows: one focused window that writes down every key
// press it receives, and copies its selected text to the clipboard on the desktop's copy
// keystroke (Ctrl+Insert) as text fields do. From a thread and a connection of its own, so it
// answers while the test's own thread is busy. No window manager is needed.
class KeyRecorder
{
public:
    struct Press {
        unsigned int keycode = 0;
        unsigned int state = 0;
        unsigned long time = 0; // the server's, in ms
    };

    explicit KeyRecorder(const QString &selectedText);
    ~KeyRecorder();
    KeyRecorder(const KeyRecorder &) = delete;
    KeyRecorder &operator=(const KeyRecorder &) = delete;

    // Waits until the window is shown, has the focus and owns the clipboard.
    bool waitReady(int timeoutMs = 10000) const;
    unsigned long window() const { return m_window; }
    QList<Press> presses() const;
    // The presses of that key (an X keysym name, "k").
    QList<Press> pressesOf(const QString &keysym) const;
    int copies() const { return m_copies; }

private:
    void run(const QString &text);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_failed{false};
    std::atomic<unsigned long> m_window{0};
    std::atomic<int> m_copies{0};
    mutable QMutex m_mutex;
    QList<Press> m_presses;
    std::thread m_thread;
};

} // namespace desktop
