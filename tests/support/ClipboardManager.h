#pragma once

#include <atomic>
#include <cstdint>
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
    enum class Behaviour {
        Saves,
        Silent,
        // Asked to save, copies every format but never answers; puts its copy back once the
        // clipboard has no owner.
        CopiesWithoutAnswering,
        // Copies every format whenever the clipboard passes to another window (it looks every
        // 20 ms), never answers SAVE_TARGETS, and puts its copy back once the clipboard has no owner.
        CopiesOnChange,
    };

    explicit ClipboardManager(Behaviour behaviour = Behaviour::Saves);
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager &) = delete;
    ClipboardManager &operator=(const ClipboardManager &) = delete;

    // Whether it got the CLIPBOARD_MANAGER selection.
    bool running() const { return m_running; }
    // How many times it was asked to save the clipboard.
    int requests() const { return m_requests; }
    // The window whose clipboard it copied whole last, asked or not (0: none yet).
    unsigned long copiedFrom() const { return m_copiedFrom; }

private:
    struct Connection;
    void run();
    bool copy();

    Behaviour m_behaviour;
    std::unique_ptr<Connection> m_x;
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_requests = 0;
    std::atomic<unsigned long> m_copiedFrom = 0;
    std::thread m_thread;
};

} // namespace desktop
