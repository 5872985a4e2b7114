#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include <xcb/xcb.h>


namespace vantrel::platform {

// Owns an X selection and hands out exactly the bytes it was given, per target, until
// another client takes the selection. It answers on a thread and connection of its own, so
// that this process's own reads of the selection (a paste into one of our windows, which Qt
// makes while blocking the event loop) are answered too.
class X11SelectionOwner
{
public:
    explicit X11SelectionOwner(const QByteArray &selection);
    ~X11SelectionOwner();
    X11SelectionOwner(const X11SelectionOwner &) = delete;
    X11SelectionOwner &operator=(const X11SelectionOwner &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    std::uint32_t window() const { return m_window; }
    // Takes the selection with these contents; false when the server gave it to nobody.
    // Empty contents leave the selection without an owner.
    bool own(const PasteboardContents &contents);
    // What this owner holds outlives the process only in the desktop's clipboard manager:
    // asks the manager to copy every format (ICCCM's SAVE_TARGETS) and waits for its answer,
    // at most `deadline`. False when nothing is held, no manager runs or it did not take it.
    bool handToClipboardManager(std::chrono::milliseconds deadline);

private:
    struct Format {
        std::uint32_t type = 0;
        QByteArray bytes;
    };
    // An answer too large for one request, handed over chunk by chunk as the requestor
    // deletes each one.
    struct Transfer {
        std::uint32_t requestor = 0;
        std::uint32_t property = 0;
        std::uint32_t type = 0;
        QByteArray bytes;
        qsizetype offset = 0;
    };

    void run();
    void handle(xcb_generic_event_t *event);
    void answer(const xcb_selection_request_event_t *request);
    void continueTransfer(std::uint32_t window, std::uint32_t property);
    std::uint32_t atom(const char *name) const;
    std::uint32_t ownerOf(std::uint32_t selection) const;

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_selection = 0;
    std::uint32_t m_targets = 0;
    std::uint32_t m_incr = 0;
    std::uint32_t m_wake = 0;
    std::uint32_t m_clipboardManager = 0;
    std::uint32_t m_saveTargets = 0;
    std::size_t m_chunk = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex; // guards m_formats, m_order, m_generation, m_saveAnswer
    quint64 m_generation = 0; // grows with each own()
    QHash<std::uint32_t, Format> m_formats;
    QList<std::uint32_t> m_order;
    // The clipboard manager's answer: none yet, or whether it took the contents.
    std::optional<bool> m_saveAnswer;
    std::condition_variable m_saveAnswered;
    QList<Transfer> m_transfers; // touched by the owner's thread only
};

} // namespace vantrel::platform
