/*
 * Marks a window to stay on every virtual desktop, using Qt's xcb connection. It reads the
 * window's current _NET_WM_STATE atoms, adds the sticky atom once, writes the list back, and sets
 * _NET_WM_DESKTOP. Nothing happens without an X connection or with a zero window id.
 */
#include "platform/x11/X11FloatingPanels.h"

#include "platform/x11/X11Display.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vantrel::platform {

namespace {

// Interns the atom with a blocking round trip; if there is no reply, the result is XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_atom_t value = XCB_ATOM_NONE;
    if (auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr)) {
        value = reply->atom;
        std::free(reply);
    }
    return value;
}

} // namespace

void X11FloatingPanels::prepare(quintptr window)
{
    xcb_connection_t *c = x11::qtConnection();
    if (!c || window == 0)
        return;
    const auto id = xcb_window_t(window);
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");

    // Qt merges its own states (above, modal, ...) into the property when it maps the window,
    // keeping the ones found there.
    std::vector<xcb_atom_t> states;
    // Reads at most 1024 values. A missing property, or one of another type or format, leaves the
    // list empty.
    if (auto *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            states.assign(values, values + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        }
        std::free(reply);
    }
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    // Skipped if the atom could not be interned; the find keeps it from appearing twice when
    // prepare runs again.
    if (sticky != XCB_ATOM_NONE && std::find(states.begin(), states.end(), sticky) == states.end())
        states.push_back(sticky);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, quint32(states.size()), states.data());

    const quint32 everyDesktop = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    // The property changes are only queued until this flush, and no reply is awaited.
    xcb_flush(c);
}

} // namespace vantrel::platform
