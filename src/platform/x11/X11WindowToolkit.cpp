#include "platform/x11/X11WindowToolkit.h"

#include "platform/x11/X11Display.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace vantrel::platform {

namespace {
// The registry is a short list: a line for each Tk program on the display.
constexpr long kRegistryWordsAtMost = 16384;

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Whether a window holds that property, of that type, with that text.
bool holds(Display *display, unsigned long window, Atom property, const QByteArray &text)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, property, 0, 256, False, XA_STRING, &type, &format, &count, &left, &data)
            == Success
        && type == XA_STRING && format == 8 && data) {
        QByteArray value(reinterpret_cast<const char *>(data), qsizetype(count));
        while (value.endsWith('\0'))
            value.chop(1);
        found = value == text;
    }
    if (data)
        XFree(data);
    return found;
}

// The windows that Tk's registry names, one a line: "hexadecimal id name". A program that was
// killed leaves its line behind, and the server gives its ids to the next client: only a window
// that still names itself so (Tk 8.6 in "TK_APPLICATION") is a Tk program's.
QList<unsigned long> tkWindows(Display *display)
{
    QList<unsigned long> windows;
    const Atom application = XInternAtom(display, "TK_APPLICATION", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "InterpRegistry", True), 0,
                           kRegistryWordsAtMost, False, XA_STRING, &type, &format, &count, &left, &data) == Success
        && type == XA_STRING && format == 8 && data) {
        const QByteArray registry(reinterpret_cast<const char *>(data), qsizetype(count));
        for (const QByteArray &line : registry.split('\0')) {
            const qsizetype space = line.indexOf(' ');
            bool ok = false;
            const unsigned long id = line.left(space).toULong(&ok, 16);
            if (ok && id && space > 0 && application != None && holds(display, id, application, line.mid(space + 1)))
                windows.append(id);
        }
    }
    if (data)
        XFree(data);
    return windows;
}
} // namespace

WindowFocus::Toolkit X11WindowToolkit::of(Display *display, std::uint64_t window, std::optional<qint64> process)
{
    if (!display || !window)
        return WindowFocus::Toolkit::Unknown;
    // Every window of a client carries the client's part of the server's resource ids: the
    // registry's window and the one in front are one program's when those parts agree.
    XSync(display, False);
    auto *previous = XSetErrorHandler(ignoreErrors);
    const QList<unsigned long> tk = XInternAtom(display, "InterpRegistry", True) != None ? tkWindows(display)
                                                                                       : QList<unsigned long>();
    XSync(display, False);
    XSetErrorHandler(previous);
    // The server hands each client ids that differ only in the bits its mask covers.
    xcb_connection_t *connection = x11::qtConnection();
    const xcb_setup_t *setup = connection ? xcb_get_setup(connection) : nullptr;
    const unsigned long mask = setup ? setup->resource_id_mask : 0;
    for (const unsigned long id : tk) {
        if (!mask)
            break;
        if ((id & ~mask) == (window & ~mask))
            return WindowFocus::Toolkit::Tk;
    }
    // The Java launcher's process calls itself so; the window names it.
    if (process && *process > 0) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(*process));
        if (name.open(QIODevice::ReadOnly) && name.read(64).trimmed() == "java")
            return WindowFocus::Toolkit::Java;
    }
    return WindowFocus::Toolkit::Unknown;
}

} // namespace vantrel::platform
