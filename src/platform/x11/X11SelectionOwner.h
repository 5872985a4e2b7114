#pragma once

#include "core/platform/Pasteboard.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

    // What became of the clipboard at quit.
    enum class HandOver {
        NothingHeld, // nothing of ours is on it: empty, or another application's now
        NoManager, // no clipboard manager runs
        Saved, // the manager said it saved every format
        Copied, // the manager holds every format, though it did not say so
        Incomplete, // the manager holds some formats only
        Refused, // the manager refused and holds nothing
        Unanswered, // the manager neither answered nor asked for anything in time
    };

    bool isConnected() const { return m_connection != nullptr; }
    std::uint32_t window() const { return m_window; }
    // Takes the selection with these contents; false when the server gave it to nobody.
    // Empty contents leave the selection without an owner.
    bool own(const PasteboardContents &contents);
    // What this owner holds outlives the process only in the desktop's clipboard manager:
    // asks the manager to copy every format (ICCCM's SAVE_TARGETS) and waits for its answer,
    // at most `deadline`. A manager that copies the clipboard itself whenever it changes (and
    // refuses SAVE_TARGETS, or never answers) is given the clipboard once more and copies it
    // whole; this returns once it has finished, also on its side (quiet for a while), or at
    // once when it does not start copying again (its earlier copy is the one it keeps).
    HandOver handToClipboardManager(std::chrono::milliseconds deadline);
    // Runs on the calling thread right before the clipboard is taken once more at quit, where
    // another application's copy races that taking. For tests.
    void setBeforeRetake(std::function<void()> hook) { m_beforeRetake = std::move(hook); }
    // How many clients' requests are remembered: those that asked and have not gone away.
    qsizetype clientsRemembered() const;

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
        std::uint32_t target = 0;
        std::uint32_t type = 0;
        QByteArray bytes;
        qsizetype offset = 0;
        quint64 generation = 0;
    };

    void run();
    void handle(xcb_generic_event_t *event);
    void answer(const xcb_selection_request_event_t *request);
    void continueTransfer(std::uint32_t window, std::uint32_t property);
    std::uint32_t atom(const char *name) const;
    // The atoms of all `names` (none where the server gives none), in one round trip for those
    // not asked for before: an atom never changes while the server runs.
    QList<std::uint32_t> atoms(const QList<QByteArray> &names) const;
    std::uint32_t ownerOf(std::uint32_t selection) const;
    // The server's time now, told by the owner's thread; CurrentTime when it does not come.
    std::uint32_t serverTime();
    // The client a window belongs to: the bits of its id above the ones each client numbers.
    std::uint32_t clientOf(std::uint32_t window) const { return window & ~m_resourceMask; }
    // Under the lock: a format of that generation reached the requestor in full.
    void noteDelivered(std::uint32_t requestor, std::uint32_t target, quint64 generation);
    bool holdsCompleteCopy(std::uint32_t client) const;
    // Under the lock: what the manager holds, given the formats it copied of those offered.
    HandOver outcome(const QList<std::uint32_t> &offered, const QSet<std::uint32_t> &copied) const;
    // Under the lock: takes the selection once more if it is still ours, checked with the
    // server grabbed so that no other client's copy can come between; false when it is not.
    bool retake();
    // On the owner's thread, under the lock: the client asked for the selection (a format, its
    // list, a chunk) now.
    void noteRequest(std::uint32_t requestor);
    // On the owner's thread, under the lock: tells the server what we need to hear of a
    // requestor's window now. X keeps one set of events per client and window, so it is
    // worked out whole, from every reason we have to watch that window.
    void watch(std::uint32_t window);
    // On the owner's thread: the window a client asked from is gone, and so is the client,
    // unless it asked from another since.
    void forgetWindow(std::uint32_t window);
    // Under the lock: waits until the client has asked for nothing for a while (kManagerQuiet),
    // at most until `until`.
    void waitForQuiet(std::unique_lock<std::mutex> &lock, std::uint32_t client,
                      std::chrono::steady_clock::time_point until);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_selection = 0;
    std::uint32_t m_targets = 0;
    std::uint32_t m_incr = 0;
    std::uint32_t m_wake = 0;
    std::uint32_t m_clipboardManager = 0;
    std::uint32_t m_saveTargets = 0;
    std::uint32_t m_timestamp = 0;
    std::uint32_t m_clock = 0;
    std::uint32_t m_resourceMask = 0;
    std::size_t m_chunk = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_atomMutex;
    mutable QHash<QByteArray, std::uint32_t> m_atoms;
    std::function<void()> m_beforeRetake;
    mutable std::mutex m_mutex; // guards everything below up to m_changed
    quint64 m_generation = 0; // grows with each own()
    QHash<std::uint32_t, Format> m_formats;
    QList<std::uint32_t> m_order;
    std::uint32_t m_ownedSince = 0; // the server time the selection was taken at
    // The formats of this generation each client (clientOf()) has received in full.
    QHash<std::uint32_t, QSet<std::uint32_t>> m_delivered;
    // When each client last asked for the selection, whichever contents we held, and the window
    // it asked from. A client is forgotten when that window goes (with the client, mostly): X
    // reuses a departed client's ids for the next one.
    struct Request {
        std::chrono::steady_clock::time_point at;
        std::uint32_t window = 0;
    };
    QHash<std::uint32_t, Request> m_lastRequest;
    // The clipboard manager's answer: none yet, or whether it took the contents.
    std::optional<bool> m_saveAnswer;
    std::optional<std::uint32_t> m_clockTime;
    std::condition_variable m_changed;
    QList<Transfer> m_transfers; // touched by the owner's thread only
};

} // namespace vantrel::platform
