#include "platform/x11/X11KeyTap.h"

#include "platform/x11/X11Display.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace vantrel::platform {

namespace {
// Names the observer's connection so it can be found among the server's clients.
constexpr char kWindowName[] = "vantrel key observer";

void connectionLost(Display *, void *userData)
{
    // Returning here keeps the process alive; the display is then dead and only closed.
    *static_cast<bool *>(userData) = true;
}

// The I/O error handler is process-wide and the usual one ends the process: the observers'
// own connections are let through to their exit handler, every other goes to the previous one.
QSet<Display *> &observerDisplays()
{
    static QSet<Display *> displays;
    return displays;
}
XIOErrorHandler previousIOErrorHandler = nullptr;

int onIOError(Display *display)
{
    if (observerDisplays().contains(display))
        return 0;
    return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

void watchForIOErrors(Display *display)
{
    static const bool installed = [] {
        previousIOErrorHandler = XSetIOErrorHandler(onIOError);
        return true;
    }();
    Q_UNUSED(installed);
    observerDisplays().insert(display);
}
} // namespace

X11KeyTap::X11KeyTap(QObject *parent)
    : KeyTap(parent)
{
    if (Display *display = x11::qtDisplay())
        m_displayName = DisplayString(display);
}

X11KeyTap::~X11KeyTap()
{
    teardown(false);
}

Display *X11KeyTap::open(int *xiOpcode) const
{
    if (m_displayName.isEmpty())
        return nullptr;
    Display *display = XOpenDisplay(m_displayName.constData());
    if (!display)
        return nullptr;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 1;
    if (!XQueryExtension(display, "XInputExtension", xiOpcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

bool X11KeyTap::probe()
{
    if (m_display)
        return true;
    int opcode = 0;
    Display *display = open(&opcode);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

bool X11KeyTap::start()
{
    if (m_display)
        return true;
    m_display = open(&m_xiOpcode);
    if (!m_display)
        return false;
    m_ioError = false;
    XSetIOErrorExitHandler(m_display, connectionLost, &m_ioError);
    watchForIOErrors(m_display);

    const Window root = DefaultRootWindow(m_display);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
    XISelectEvents(m_display, root, &mask, 1);
    XSelectInput(m_display, root, NoEventMask);
    XSetWindowAttributes attributes{};
    const Window marker = XCreateWindow(m_display, root, -1, -1, 1, 1, 0, 0, InputOnly,
                                        CopyFromParent, 0, &attributes);
    XStoreName(m_display, marker, kWindowName);

    m_keymap = X11Keymap::fromXlib(m_display);
    // Modifiers already held when observing starts still count for the next press.
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    m_held.clear();
    for (int code = 0; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8)))
            m_held.insert(code);
    }
    XSync(m_display, False);

    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyTap::readEvents);
    readEvents();
    return m_display != nullptr;
}

void X11KeyTap::readEvents()
{
    if (!m_display)
        return;
    while (!m_ioError && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            m_keymap = X11Keymap::fromXlib(m_display);
            continue;
        }
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode)
            continue;
        if (!XGetEventData(m_display, &event.xcookie))
            continue;
        if (event.xcookie.evtype == XI_RawKeyPress || event.xcookie.evtype == XI_RawKeyRelease) {
            const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
            handleRawKey(event.xcookie.evtype, raw->detail, raw->flags);
        }
        XFreeEventData(m_display, &event.xcookie);
    }
    if (m_ioError)
        teardown(true);
}

void X11KeyTap::handleRawKey(int type, int keycode, int flags)
{
    if (keycode < 0 || keycode > 255)
        return;
    if (type == XI_RawKeyRelease) {
        m_held.remove(keycode);
        return;
    }
    if (flags & XIKeyRepeat)
        return;
    m_held.insert(keycode);
    const std::uint32_t keysym = m_keymap.keysym(std::uint8_t(keycode));
    if (X11Keymap::isModifierKeysym(keysym))
        return;
    std::uint16_t state = 0;
    for (const int held : std::as_const(m_held)) {
        if (held != keycode)
            state |= m_keymap.stateBitsOf(std::uint8_t(held));
    }
    Q_EMIT keyPressed(X11Keymap::keyCodeForKeysym(keysym), m_keymap.fromState(state));
}

void X11KeyTap::teardown(bool lost)
{
    if (!m_display)
        return;
    // A lost connection is noticed inside the notifier's own signal: it may not be deleted
    // there, only silenced and freed once the signal has returned.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->disconnect(this);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    observerDisplays().remove(m_display);
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_held.clear();
    if (lost)
        Q_EMIT interrupted();
}

} // namespace vantrel::platform
