#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>

#include <QCoroTask>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace vantrel::platform {

// Reads an X selection (CLIPBOARD, PRIMARY) as its owner hands it over: every target with
// its exact bytes, on a connection of its own so that an owner that does not answer costs
// a deadline, never a blocked event loop. Reads take turns.
class X11SelectionReader : public QObject
{
    Q_OBJECT
public:
    explicit X11SelectionReader(const QByteArray &selection, QObject *parent = nullptr);
    ~X11SelectionReader() override;

    bool isConnected() const { return m_connection != nullptr; }
    // The window that owns the selection now; 0 when nobody does.
    std::uint32_t owner() const;

    // None when the owner did not hand over every target before the deadline.
    QCoro::Task<std::optional<PasteboardContents>> read(std::chrono::milliseconds deadline);
    // The same read, waiting on this connection alone (the event loop does not run meanwhile).
    std::optional<PasteboardContents> readBlocking(std::chrono::milliseconds deadline);
    // The server time at which the owner took the selection (its TIMESTAMP target); none when
    // it does not tell before the deadline, or another read is under way.
    QCoro::Task<std::optional<std::uint32_t>> ownedSince(std::chrono::milliseconds deadline);

Q_SIGNALS:
    void eventsArrived();
    void idle();

private:
    using Event = std::unique_ptr<xcb_generic_event_t, void (*)(void *)>;
    struct Property {
        std::uint32_t type = 0;
        std::uint8_t format = 0;
        QByteArray bytes;
    };

    QCoro::Task<std::optional<PasteboardContents>> readAll(QDeadlineTimer deadline);
    // Asks the owner for a target, to be answered in that property of our window.
    void request(std::uint32_t target, std::uint32_t property);
    // The owner's answer to a request: the property it answered in (0: refused), none at the deadline.
    QCoro::Task<std::optional<std::uint32_t>> answerTo(std::uint32_t target, QDeadlineTimer deadline);
    // Takes the answer off our window, following an incremental transfer to its end.
    QCoro::Task<std::optional<Property>> takeAnswer(std::uint32_t property, QDeadlineTimer deadline);
    QCoro::Task<Event> nextEvent(const std::function<bool(xcb_generic_event_t *)> &matches, QDeadlineTimer deadline);
    std::optional<Property> getProperty(std::uint32_t property, bool remove) const;
    // One property per outstanding request.
    std::uint32_t answerProperty(int index);
    std::uint32_t atom(const char *name);
    QByteArray atomName(std::uint32_t atom);
    void pump();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_selection = 0;
    QList<std::uint32_t> m_properties;
    QSocketNotifier *m_notifier = nullptr;
    std::deque<Event> m_events;
    QHash<QByteArray, std::uint32_t> m_atoms;
    QHash<std::uint32_t, QByteArray> m_names;
    bool m_busy = false;
    bool m_blocking = false;
};

} // namespace vantrel::platform
