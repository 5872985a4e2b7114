#include "platform/x11/X11FocusReturn.h"

#include "platform/x11/X11Display.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vantrel::platform {

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    return xcb_setup_roots_iterator(setup).data->root;
}

// The first window value of a property, or none.
xcb_window_t windowProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<xcb_window_t *>(xcb_get_property_value(reply.get()));
}

// A window manager that follows the EWMH announces itself on the root window.
bool managerRuns(xcb_connection_t *c, xcb_window_t root)
{
    return windowProperty(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK")) != XCB_WINDOW_NONE;
}

bool exists(xcb_connection_t *c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply != nullptr;
}

// Whether the window, or a window it sits in, is one of this process's own.
bool isOwn(xcb_connection_t *c, xcb_window_t window, xcb_window_t root)
{
    QList<xcb_window_t> own;
    for (QWindow *w : QGuiApplication::allWindows()) {
        if (w->handle())
            own << xcb_window_t(w->winId());
    }
    for (xcb_window_t at = window; at != XCB_WINDOW_NONE && at != root;) {
        if (own.contains(at))
            return true;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr));
        if (!tree)
            return false;
        at = tree->parent;
    }
    return false;
}

} // namespace

void X11FocusReturn::rememberFocusedWindow()
{
    xcb_connection_t *c = x11::qtConnection();
    if (!c)
        return;
    const xcb_window_t root = rootWindow(c);
    xcb_window_t focused = XCB_WINDOW_NONE;
    if (managerRuns(c, root)) {
        focused = windowProperty(c, root, atom(c, "_NET_ACTIVE_WINDOW"));
    } else {
        Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        focused = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    }
    // None, PointerRoot, the root window and our own windows are not the user's application.
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT || focused == root || isOwn(c, focused, root))
        return;
    m_window = focused;
}

bool X11FocusReturn::returnFocus()
{
    xcb_connection_t *c = x11::qtConnection();
    if (!c || m_window == 0)
        return false;
    if (!exists(c, m_window)) {
        m_window = 0;
        return false;
    }
    const xcb_window_t root = rootWindow(c);
    if (managerRuns(c, root)) {
        // Source 2 (a pager): the request comes from the user, so the manager honours it.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = atom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        // An unmapped window refuses the focus; that error is the answer, not a fault.
        Reply<xcb_generic_error_t> error(xcb_request_check(
            c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME)));
        if (error)
            return false;
    }
    xcb_flush(c);
    return true;
}

} // namespace vantrel::platform
