#include "platform/x11/X11RawInput.h"

#include "platform/x11/X11Display.h"

#include <QSet>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

namespace vantrel::platform {

namespace {
void connectionLost(Display *, void *userData)
{
    // Returning here keeps the process alive; the display is then dead and only closed.
    *static_cast<bool *>(userData) = true;
}

// The I/O error handler is process-wide and the usual one ends the process: the watchers'
// own connections are let through to their exit handler, every other goes to the previous one.
QSet<Display *> &watcherDisplays()
{
    static QSet<Display *> displays;
    return displays;
}
XIOErrorHandler previousIOErrorHandler = nullptr;

int onIOError(Display *display)
{
    if (watcherDisplays().contains(display))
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
    watcherDisplays().insert(display);
}
} // namespace

X11RawInput::X11RawInput(QList<int> eventTypes, QByteArray name, QObject *parent)
    : QObject(parent)
    , m_eventTypes(std::move(eventTypes))
    , m_name(std::move(name))
{
    if (Display *display = x11::qtDisplay())
        m_displayName = DisplayString(display);
}

X11RawInput::~X11RawInput()
{
    teardown(false);
}

Display *X11RawInput::open(int *xiOpcode) const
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

bool X11RawInput::probe() const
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

bool X11RawInput::start()
{
    if (m_display) {
        // A lost connection is torn down at the next read of its events.
        if (!m_selected && !m_ioError) {
            select(true);
            XSync(m_display, False);
        }
        return true;
    }
    m_display = open(&m_xiOpcode);
    if (!m_display)
        return false;
    m_ioError = false;
    XSetIOErrorExitHandler(m_display, connectionLost, &m_ioError);
    watchForIOErrors(m_display);

    const Window root = DefaultRootWindow(m_display);
    select(true);
    XSelectInput(m_display, root, NoEventMask);
    if (!m_name.isEmpty()) {
        XSetWindowAttributes attributes{};
        const Window marker = XCreateWindow(m_display, root, -1, -1, 1, 1, 0, 0, InputOnly,
                                            CopyFromParent, 0, &attributes);
        XStoreName(m_display, marker, m_name.constData());
    }
    // A zero-length append to a window of ours changes nothing; its notice tells the time.
    XSetWindowAttributes listen{};
    listen.event_mask = PropertyChangeMask;
    const Window clock = XCreateWindow(m_display, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                       CWEventMask, &listen);
    const Atom clockAtom = XInternAtom(m_display, "VANTREL_WATCH_CLOCK", False);
    XChangeProperty(m_display, clock, clockAtom, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XSync(m_display, False);
    XEvent notice;
    if (XCheckTypedWindowEvent(m_display, clock, PropertyNotify, &notice))
        m_startTime = notice.xproperty.time;
    XDestroyWindow(m_display, clock);
    XSync(m_display, False);

    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11RawInput::readEvents);
    return true;
}

void X11RawInput::pause()
{
    if (!m_display || !m_selected || m_ioError)
        return;
    select(false);
    XFlush(m_display);
}

void X11RawInput::select(bool on)
{
    // An all-clear mask removes the selection.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        for (const int type : std::as_const(m_eventTypes))
            XISetMask(bits, type);
    }
    XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    m_selected = on;
}

void X11RawInput::catchUp()
{
    if (!m_display)
        return;
    if (!m_ioError)
        XSync(m_display, False);
    readEvents();
}

bool X11RawInput::watchSelectionTakes(const char *selection)
{
    if (!m_display || m_ioError)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // The extension answers nothing before its version was asked.
    if (!XFixesQueryExtension(m_display, &eventBase, &errorBase) || !XFixesQueryVersion(m_display, &major, &minor)
        || major < 1)
        return false;
    XFixesSelectSelectionInput(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, selection, False),
                               XFixesSetSelectionOwnerNotifyMask);
    XSync(m_display, False);
    m_fixesEventBase = eventBase;
    return true;
}

void X11RawInput::readEvents()
{
    if (!m_display)
        return;
    // A receiver may stop the watch: the display is looked at again after every signal.
    while (m_display && !m_ioError && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            Q_EMIT mappingChanged();
            continue;
        }
        if (m_fixesEventBase >= 0 && event.type == m_fixesEventBase + XFixesSelectionNotify) {
            // The server's time of the change, whatever time the program gave.
            Q_EMIT selectionTaken(reinterpret_cast<const XFixesSelectionNotifyEvent &>(event).timestamp);
            continue;
        }
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode)
            continue;
        if (!XGetEventData(m_display, &event.xcookie))
            continue;
        const int type = event.xcookie.evtype;
        const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
        const XIRawEvent copy = *raw;
        XFreeEventData(m_display, &event.xcookie);
        if (m_eventTypes.contains(type))
            Q_EMIT rawEvent(type, copy.detail, copy.flags, copy.sourceid, copy.time);
    }
    if (m_display && m_ioError)
        teardown(true);
}

void X11RawInput::teardown(bool lost)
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
    watcherDisplays().remove(m_display);
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_selected = false;
    m_fixesEventBase = -1;
    if (lost)
        Q_EMIT interrupted();
}

} // namespace vantrel::platform
