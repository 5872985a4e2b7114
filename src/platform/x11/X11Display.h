#pragma once

struct _XDisplay;
struct xcb_connection_t;

namespace vantrel::platform::x11 {

// Qt's own X11 connection; null when the application does not run on an X server
// (a native Wayland session, offscreen tests).
_XDisplay *qtDisplay();
xcb_connection_t *qtConnection();

} // namespace vantrel::platform::x11
