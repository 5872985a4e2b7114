#pragma once

#include <cstdint>

struct _XDisplay;
struct xcb_connection_t;

namespace vantrel::platform::x11 {

// Qt's own X11 connection; null when the application does not run on an X server
// (a native Wayland session, offscreen tests).
_XDisplay *qtDisplay();
xcb_connection_t *qtConnection();

// A connection of our own to Qt's X server with one unmapped input-only window on it that
// listens for `eventMask`: for selection traffic that must neither wait in nor be answered
// by Qt's connection. Both are empty when there is no X server; the caller closes them.
struct PrivateConnection {
    xcb_connection_t *connection = nullptr;
    std::uint32_t window = 0;
};
PrivateConnection openPrivateConnection(std::uint32_t eventMask);
// One more unmapped input-only window on such a connection.
std::uint32_t createInputWindow(xcb_connection_t *connection, std::uint32_t eventMask);

} // namespace vantrel::platform::x11
