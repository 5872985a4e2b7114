#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

struct _XDisplay;

namespace vantrel::platform {

// A window's property as the server holds it, read with Xlib: only of the type asked for, and at
// most `longsAtMost` 32-bit units of it. None where the window has no such property (or is gone:
// the caller's error handler decides what a vanished window does).
class X11WindowProperty
{
public:
    // A property of 8-bit items (a STRING): its bytes.
    static std::optional<QByteArray> bytes(_XDisplay *display, unsigned long window, unsigned long property,
                                           unsigned long type, long longsAtMost);
    // A property of 32-bit items (a CARDINAL, a WM_STATE): each item, as Xlib hands it.
    static std::optional<QList<unsigned long>> items(_XDisplay *display, unsigned long window, unsigned long property,
                                                     unsigned long type, long longsAtMost);
};

} // namespace vantrel::platform
