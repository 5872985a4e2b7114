/*
 * Finds Qt's own X11 display and xcb connection through Qt's native interface. It also opens a
 * second xcb connection to the same server, carrying a hidden input-only window. Every function
 * here returns null or empty when the application is not on the xcb platform.
 */
#include "platform/x11/X11Display.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace vantrel::platform::x11 {

namespace {
QNativeInterface::QX11Application *x11Application()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return app->nativeInterface<QNativeInterface::QX11Application>();
}
} // namespace

_XDisplay *qtDisplay()
{
    auto *x11 = x11Application();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t *qtConnection()
{
    auto *x11 = x11Application();
    return x11 ? x11->connection() : nullptr;
}

PrivateConnection openPrivateConnection(std::uint32_t eventMask)
{
    Display *display = qtDisplay();
    if (!display)
        return {};
    // DisplayString gives the name Qt's connection used, so the private connection reaches the
    // same server.
    xcb_connection_t *connection = xcb_connect(DisplayString(display), nullptr);
    // xcb_connect returns a connection object even when it fails, so that object is still
    // disconnected before the empty pair is returned.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {};
    }
    return {connection, createInputWindow(connection, eventMask)};
}

std::uint32_t createInputWindow(xcb_connection_t *connection, std::uint32_t eventMask)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // A 1x1 window on the first screen's root; the event mask attribute is passed only when it is
    // nonzero.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, eventMask ? XCB_CW_EVENT_MASK : 0, eventMask ? &eventMask : nullptr);
    return window;
}

} // namespace vantrel::platform::x11
