/*
 * Plays a separate xcb client on the default display, with 1x1 input-only windows on the first
 * screen's root, for owning selections, asking who owns them and answering requests. The
 * constructor makes the first window only when the connection worked; the destructor's disconnect
 * takes every window with it. Calls that change server state are flushed at once, so the server
 * has them before the test goes on.
 */
#include "X11TestClient.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace desktop {

X11TestClient::X11TestClient(std::uint32_t events)
    : m_connection(xcb_connect(nullptr, nullptr))
{
    if (connected())
        m_window = openWindow(events);
}

xcb_window_t X11TestClient::openWindow(std::uint32_t events) const
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const xcb_window_t window = xcb_generate_id(m_connection);
    // The event mask is passed only when non-zero, because the value list must match the mask
    // bits.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, events ? std::uint32_t(XCB_CW_EVENT_MASK) : 0u,
                      events ? &events : nullptr);
    xcb_flush(m_connection);
    return window;
}

X11TestClient::~X11TestClient()
{
    xcb_disconnect(m_connection);
}

bool X11TestClient::connected() const
{
    return !xcb_connection_has_error(m_connection);
}

xcb_atom_t X11TestClient::atom(const char *name) const
{
    xcb_atom_t value = XCB_NONE;
    if (auto *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr)) {
        value = reply->atom;
        std::free(reply);
    }
    return value;
}

void X11TestClient::own(xcb_atom_t selection, xcb_timestamp_t time) const
{
    xcb_set_selection_owner(m_connection, m_window, selection, time);
    xcb_flush(m_connection);
}

xcb_window_t X11TestClient::ownerOf(xcb_atom_t selection) const
{
    xcb_window_t owner = XCB_NONE;
    if (auto *reply = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr)) {
        owner = reply->owner;
        std::free(reply);
    }
    return owner;
}

void X11TestClient::answer(const xcb_selection_request_event_t *request, xcb_atom_t property) const
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    // With propagate off and an empty mask, the event goes to the client that created the
    // requestor window.
    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    xcb_flush(m_connection);
}

void X11TestClient::waitForInput(int timeoutMs) const
{
    pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    ::poll(&fd, 1, timeoutMs);
}

} // namespace desktop
