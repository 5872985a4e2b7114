#pragma once

#include "core/platform/Pasteboard.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace vantrel::platform {

// Reads an X selection (CLIPBOARD, PRIMARY) as its owner hands it over: every target with
// its exact bytes, on a connection of its own so that an owner that does not answer costs
// a deadline, never a blocked event loop. Reads take turns.
//
// All of a read's requests go out at once and are answered in any order, each to a requestor
// window of its own (owners such as GTK follow only one incremental transfer per requestor):
// an answer is matched to its own request, and the late answer of a request given up earlier
// is dropped (its window is not used again until that answer has come and gone). An owner
// whose window goes away during a read is noticed at once: the read starts over with whoever
// owns the selection then (a clipboard manager takes it over; nobody means empty contents).
class X11SelectionReader : public QObject
{
    Q_OBJECT
public:
    // An owner that has answered is at work, not hung, while it converts the next target
    // (a megabyte of text into one more encoding takes a while): it may stay silent this long.
    static constexpr std::chrono::milliseconds workingSilence{2000};
    // However busily an owner sends, a read ends after this.
    static constexpr std::chrono::milliseconds transferCap{10000};

    explicit X11SelectionReader(const QByteArray &selection, QObject *parent = nullptr);
    ~X11SelectionReader() override;

    bool isConnected() const { return m_connection != nullptr; }
    // The window that owns the selection now; 0 when nobody does.
    std::uint32_t owner();

    // Every target, or the text alone (the one text target that suits best).
    enum class Scope { Everything, Text };

    // None when the owner stayed silent for `silence` before its first answer, or for the
    // working silence after that, before it handed over every target (or sent for longer than
    // the cap). An owner that is still sending is not silent.
    QCoro::Task<std::optional<PasteboardContents>> read(std::chrono::milliseconds silence, Scope scope = Scope::Everything);
    // The same read, waiting on this connection alone (the event loop does not run meanwhile).
    std::optional<PasteboardContents> readBlocking(std::chrono::milliseconds silence);
    // When the owner took the selection, as it tells it (its TIMESTAMP target); where it does not
    // tell, what it offers (its TARGETS), which tells what kind of program it is.
    struct Ownership {
        enum class Age {
            Told,       // since holds the server time
            Untold,     // the owner refuses to tell, or tells "current time" (Tk): it does not know
            Unanswered, // no answer before the deadline, or another read is under way
        };
        Age age = Age::Unanswered;
        std::uint32_t since = 0;
        // The server's time when it was asked; 0 when the server did not tell.
        std::uint32_t askedAt = 0;
        // Untold: the targets' names; empty when not told within the deadline.
        QList<QByteArray> offers;
    };
    QCoro::Task<Ownership> ownedSince(std::chrono::milliseconds deadline);

Q_SIGNALS:
    // Something of the running read arrived.
    void progressed();
    void idle();

private:
    struct Property {
        std::uint32_t type = 0;
        std::uint8_t format = 0;
        QByteArray bytes;
    };
    struct Request {
        enum class State { Waiting, Incremental, Done, Refused };
        std::uint32_t target = 0;
        std::uint32_t window = 0;
        State state = State::Waiting;
        Property value;
        bool settled() const { return state == State::Done || state == State::Refused; }
    };
    QCoro::Task<std::optional<PasteboardContents>> readAll(std::chrono::milliseconds silence, Scope scope);
    // read() into a slot of its own: whatever the caller does meanwhile, the read writes to
    // nothing but the slot, which it shares.
    QCoro::Task<> readInto(std::shared_ptr<std::optional<PasteboardContents>> slot, std::chrono::milliseconds silence);
    // Sends the requests for these targets, each answered to a window of its own.
    void request(const QList<std::uint32_t> &targets);
    // Waits until every request of the read is settled: false when the owner fell silent for
    // `silence` (the working silence once it answered something) or the cap ran out.
    QCoro::Task<bool> settle(std::chrono::milliseconds silence, QDeadlineTimer cap);
    // Gives up the read's requests that are not settled yet.
    void abandonUnsettled();
    // Asks to hear of the owner's window going away, and returns that owner; 0 when nobody
    // owns the selection.
    std::uint32_t watchOwner();
    void unwatchOwner();
    // Blocking only: waits on the connection until events arrive or the time is up.
    void waitForEvents(std::chrono::milliseconds limit);
    void pump();
    // Returns whether the event was progress of the running read.
    bool handle(const xcb_generic_event_t *event);
    bool handleAnswer(const xcb_selection_notify_event_t *notify);
    bool handleChunk(std::uint32_t window);
    void takeAnswer(Request &request);
    Request *requestFor(std::uint32_t window);
    // A time stamp from the server for the read's requests; 0 (CurrentTime) when none came.
    std::uint32_t serverTime();

    // Takes the answer off that window, deleting it (which asks an incremental owner for more).
    std::optional<Property> takeProperty(std::uint32_t window) const;
    std::uint32_t takeWindow();
    void releaseWindow(std::uint32_t window);
    std::uint32_t atom(const char *name);
    QByteArray atomName(std::uint32_t atom);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_window = 0; // tells the server's time
    std::uint32_t m_selection = 0;
    std::uint32_t m_property = 0; // where owners answer
    std::uint32_t m_incr = 0;
    std::uint32_t m_clock = 0;
    QSocketNotifier *m_notifier = nullptr;
    QHash<QByteArray, std::uint32_t> m_atoms;
    QHash<std::uint32_t, QByteArray> m_names;

    std::uint32_t m_time = 0; // the running read's time stamp
    std::optional<std::uint32_t> m_serverTime;
    std::vector<Request> m_requests;
    // Windows of requests given up on whose answers may still come: true while the owner
    // sends chunks nobody wants.
    QHash<std::uint32_t, bool> m_abandoned;
    QList<std::uint32_t> m_freeWindows;
    quint64 m_progress = 0;
    std::uint32_t m_watchedOwner = 0;
    bool m_ownerGone = false;
    bool m_busy = false;
    bool m_blocking = false;
};

} // namespace vantrel::platform
