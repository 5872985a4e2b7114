#include "platform/x11/X11WindowToolkit.h"

#include "platform/x11/X11Display.h"
#include "platform/x11/X11WindowProperty.h"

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

// Whether a window holds that property, a STRING, with that text.
bool holds(Display *display, unsigned long window, Atom property, const QByteArray &text)
{
    std::optional<QByteArray> value = X11WindowProperty::bytes(display, window, property, XA_STRING, 256);
    while (value && value->endsWith('\0'))
        value->chop(1);
    return value == text;
}

// The windows that Tk's registry names, one a line: "hexadecimal id name". A program that was
// killed leaves its line behind, and the server gives its ids to the next client: only a window
// that still names itself so (Tk 8.6 in "TK_APPLICATION") is a Tk program's.
QList<unsigned long> tkWindows(Display *display)
{
    QList<unsigned long> windows;
    const Atom application = XInternAtom(display, "TK_APPLICATION", True);
    // No Tk program has run on this display where the server knows neither name.
    const Atom registryName = XInternAtom(display, "InterpRegistry", True);
    if (application == None || registryName == None)
        return windows;
    const std::optional<QByteArray> registry =
        X11WindowProperty::bytes(display, DefaultRootWindow(display), registryName, XA_STRING, kRegistryWordsAtMost);
    if (!registry)
        return windows;
    for (const QByteArray &line : registry->split('\0')) {
        const qsizetype space = line.indexOf(' ');
        bool ok = false;
        const unsigned long id = line.left(space).toULong(&ok, 16);
        if (ok && id && space > 0 && holds(display, id, application, line.mid(space + 1)))
            windows.append(id);
    }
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
