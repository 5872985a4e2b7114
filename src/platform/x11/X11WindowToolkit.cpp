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

// The elements of a Tcl list, as Tcl reads one: words apart by white space, each in braces (kept
// as written inside, nested braces counted), in quotes or bare (a backslash escapes the next
// character in both). None where the text is no list.
std::optional<QList<QByteArray>> tclListElements(const QByteArray &list)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    const auto escaped = [](char c) {
        switch (c) {
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        default: return c;
        }
    };
    QList<QByteArray> elements;
    qsizetype at = 0;
    const qsizetype end = list.size();
    for (;;) {
        while (at < end && space(list.at(at)))
            ++at;
        if (at == end)
            return elements;
        QByteArray element;
        if (list.at(at) == '{') {
            int depth = 1;
            for (++at; at < end; ++at) {
                const char c = list.at(at);
                if (c == '\\' && at + 1 < end) {
                    element += c;
                    element += list.at(++at);
                    continue;
                }
                if (c == '{')
                    ++depth;
                else if (c == '}' && --depth == 0)
                    break;
                element += c;
            }
            if (at == end)
                return std::nullopt;
            ++at;
        } else {
            const bool quoted = list.at(at) == '"';
            if (quoted)
                ++at;
            for (; at < end; ++at) {
                const char c = list.at(at);
                if (quoted ? c == '"' : space(c))
                    break;
                if (c == '\\' && at + 1 < end)
                    element += escaped(list.at(++at));
                else
                    element += c;
            }
            if (quoted) {
                if (at == end)
                    return std::nullopt;
                ++at;
            }
        }
        // A closing brace or quote ends the element.
        if (at < end && !space(list.at(at)))
            return std::nullopt;
        elements.append(element);
    }
}

// Whether a window's program goes by that name in Tk's own property of it: a Tcl list of the names
// of the program's interpreters ("{tkwindow #2}" for the second program started as "tkwindow").
bool namedSo(Display *display, unsigned long window, Atom property, const QByteArray &name)
{
    std::optional<QByteArray> value = X11WindowProperty::bytes(display, window, property, XA_STRING, 256);
    while (value && value->endsWith('\0'))
        value->chop(1);
    const std::optional<QList<QByteArray>> names = value ? tclListElements(*value) : std::nullopt;
    return names && names->contains(name);
}

// The windows that Tk's registry names, one a line: "hexadecimal id name". A program that was
// killed leaves its line behind, and the server gives its ids to the next client: only a window
// that still goes by that name (Tk 8.6 in "TK_APPLICATION") is a Tk program's.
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
        if (ok && id && space > 0 && namedSo(display, id, application, line.mid(space + 1)))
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
