#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace desktop {

// The desktop's clipboard manager as an application that quits meets it: it owns the
// CLIPBOARD_MANAGER selection and, asked to save the clipboard (SAVE_TARGETS), copies every
// format the clipboard's owner offers, takes the clipboard over with them and answers. A
// silent one never answers. It runs on a thread and connection of its own.
class ClipboardManager
{
public:
    enum class Behaviour { Saves, Silent };

    explicit ClipboardManager(Behaviour behaviour = Behaviour::Saves);
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager &) = delete;
    ClipboardManager &operator=(const ClipboardManager &) = delete;

    // Whether it got the CLIPBOARD_MANAGER selection.
    bool running() const { return m_running; }
    // How many times it was asked to save the clipboard.
    int requests() const { return m_requests; }

private:
    struct Connection;
    void run();

    Behaviour m_behaviour;
    std::unique_ptr<Connection> m_x;
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_requests = 0;
    std::thread m_thread;
};

} // namespace desktop
