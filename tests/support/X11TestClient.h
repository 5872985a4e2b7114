#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace desktop {

// Another application on the X server, as a desktop test or benchmark plays one on raw xcb: a
// connection of its own and a 1x1 input-only window to own selections and receive transfers
// with. What the client owns, asks, answers or leaves unanswered stays with it.
class X11TestClient
{
public:
    // `events`: what the window is told of (XCB_EVENT_MASK_PROPERTY_CHANGE for a client that
    // takes incremental transfers or reads the server's time from a property change).
    explicit X11TestClient(std::uint32_t events = 0);
    ~X11TestClient();
    X11TestClient(const X11TestClient &) = delete;
    X11TestClient &operator=(const X11TestClient &) = delete;

    // False when the server could not be reached; the client then has no window.
    bool connected() const;
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t window() const { return m_window; }
    // Another window of this client, made as the first one was; it goes with the connection.
    xcb_window_t openWindow(std::uint32_t events = 0) const;

    // XCB_NONE when the server does not answer.
    xcb_atom_t atom(const char *name) const;
    // Asks the server for `selection`, for the window, as of `time`; ownerOf() tells whether
    // it was given.
    void own(xcb_atom_t selection, xcb_timestamp_t time = XCB_CURRENT_TIME) const;
    // The window that owns `selection` now, XCB_NONE for none; a round trip to the server.
    xcb_window_t ownerOf(xcb_atom_t selection) const;
    // Tells the requestor the answer to a request for a selection this client owns is in
    // `property`; XCB_NONE refuses it.
    void answer(const xcb_selection_request_event_t *request, xcb_atom_t property) const;
    // Blocks until the server has sent something or `timeoutMs` pass (-1: no limit).
    void waitForInput(int timeoutMs) const;

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
};

} // namespace desktop
