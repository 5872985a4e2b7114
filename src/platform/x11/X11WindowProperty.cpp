/*
 * Reads one property of a window with Xlib's XGetWindowProperty and hands it back only when the
 * server's type and format are the ones asked for. A single template makes the call, checks the
 * result and frees Xlib's buffer; the two entry points differ only in the format they require (8
 * or 32) and in how they copy the items out. A failed call, a mismatched type or format, or no
 * data all give none.
 */
#include "platform/x11/X11WindowProperty.h"

#include <X11/Xlib.h>

namespace vantrel::platform {

namespace {
// Reads the property and hands its items to `take` when it has that type and format.
template <typename Take>
bool read(Display *display, Window window, Atom property, Atom type, int format, long longsAtMost, Take take)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    // The property stays on the window because the delete flag is False. Reading starts at offset
    // 0 and fetches at most longsAtMost 32-bit units; whatever remains past that is not fetched
    // and not reported.
    const bool found = XGetWindowProperty(display, window, property, 0, longsAtMost, False, type, &actualType,
                                          &actualFormat, &count, &left, &data) == Success
        && actualType == type && actualFormat == format && data;
    if (found)
        take(data, count);
    // The buffer is freed whenever Xlib allocated one, including when the type or format did not
    // match and nothing was taken.
    if (data)
        XFree(data);
    return found;
}
} // namespace

std::optional<QByteArray> X11WindowProperty::bytes(Display *display, unsigned long window, unsigned long property,
                                                   unsigned long type, long longsAtMost)
{
    QByteArray value;
    if (!read(display, window, property, type, 8, longsAtMost, [&](const unsigned char *data, unsigned long count) {
            value = QByteArray(reinterpret_cast<const char *>(data), qsizetype(count));
        }))
        return std::nullopt;
    return value;
}

std::optional<QList<unsigned long>> X11WindowProperty::items(Display *display, unsigned long window,
                                                             unsigned long property, unsigned long type, long longsAtMost)
{
    QList<unsigned long> value;
    // Xlib hands 32-bit items as C longs, whatever the width of a long.
    if (!read(display, window, property, type, 32, longsAtMost, [&](const unsigned char *data, unsigned long count) {
            // With format 32, count is a number of longs, so the copy steps by sizeof(unsigned
            // long) (8 bytes on a 64-bit build), not by 4.
            const auto *longs = reinterpret_cast<const unsigned long *>(data);
            value = QList<unsigned long>(longs, longs + count);
        }))
        return std::nullopt;
    return value;
}

} // namespace vantrel::platform
