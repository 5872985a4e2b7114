/*
 * Runs an X client on a thread and display connection of its own that maps a window, takes the
 * input focus and then the CLIPBOARD selection, records every key press, and takes the clipboard
 * again on each Ctrl+Insert. Selection requests go to X11TextOwner, which holds the given text.
 * The constructor starts the thread and the destructor stops and joins it. The test thread meets
 * it only through atomics and the mutex-guarded press list. waitReady reports whether that setup
 * ended in ready or failed.
 */
#include "KeyRecorder.h"

#include "WaitUntil.h"
#include "X11TextOwner.h"

#include <QMutexLocker>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace desktop {

KeyRecorder::KeyRecorder(const QString &selectedText)
{
    m_thread = std::thread([this, selectedText] { run(selectedText); });
}

KeyRecorder::~KeyRecorder()
{
    // run checks m_stop between events and waits at most 10 ms in poll, so the join returns soon
    // after.
    m_stop = true;
    m_thread.join();
}

bool KeyRecorder::waitReady(int timeoutMs) const
{
    // waitUntil also ends on failure; the final m_ready check tells the two apart.
    return vantrel::testing::waitUntil([this] { return m_ready || m_failed; }, timeoutMs) && m_ready;
}

QList<KeyRecorder::Press> KeyRecorder::presses() const
{
    QMutexLocker lock(&m_mutex);
    return m_presses;
}

QList<KeyRecorder::Press> KeyRecorder::pressesOf(const QString &keysym) const
{
    unsigned int keycode = 0;
    // A short-lived connection maps the keysym name to a keycode. When the display cannot be
    // opened or the name is unknown, keycode stays 0, which no X key press carries, so nothing
    // matches.
    if (Display *d = XOpenDisplay(nullptr)) {
        keycode = XKeysymToKeycode(d, XStringToKeysym(keysym.toLatin1().constData()));
        XCloseDisplay(d);
    }
    QList<Press> found;
    for (const Press &press : presses()) {
        if (press.keycode == keycode)
            found << press;
    }
    return found;
}

void KeyRecorder::run(const QString &text)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        m_failed = true;
        return;
    }
    const Window root = DefaultRootWindow(d);
    const Window window = XCreateSimpleWindow(d, root, 40, 40, 400, 60, 0, 0, 0xffffff);
    XClassHint hint{const_cast<char *>("recorder"), const_cast<char *>("KeyRecorder")};
    XSetClassHint(d, window, &hint);
    XStoreName(d, window, "key recorder");
    XSelectInput(d, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask | PropertyChangeMask);
    XMapWindow(d, window);

    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom stamp = XInternAtom(d, "_RECORDER_STAMP", False);
    const KeyCode insert = XKeysymToKeycode(d, XK_Insert);
    X11TextOwner owner(d, text.toUtf8());

    bool mapped = false;
    bool stampAsked = false;
    // XSetSelectionOwner reports no failure, so ownership is read back before the owner is told
    // since when it holds the selection.
    const auto own = [&](Time time) {
        XSetSelectionOwner(d, clipboard, window, time);
        if (XGetSelectionOwner(d, clipboard) == window)
            owner.ownedSince(time);
    };
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    while (!m_stop) {
        // XFlush sends the queued requests before waiting; poll on the connection's socket wakes
        // on events, or after 10 ms to recheck m_stop.
        if (!XPending(d)) {
            XFlush(d);
            poll(&fd, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(d, &event);
        switch (event.type) {
        case MapNotify:
            if (!mapped) {
                mapped = true;
                XSetInputFocus(d, window, RevertToParent, CurrentTime);
                // A server time to own the clipboard with: the time of a property change.
                XChangeProperty(d, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
                stampAsked = true;
            }
            break;
        case PropertyNotify:
            // The stamp's PropertyNotify carries a real server time. Ownership and focus are
            // checked once here, setting either m_ready or m_failed, so waitReady ends either way.
            if (stampAsked && event.xproperty.atom == stamp) {
                stampAsked = false;
                own(event.xproperty.time);
                Window focus = None;
                int revert = 0;
                XGetInputFocus(d, &focus, &revert);
                // m_window is stored before m_ready, so a caller that has seen ready also reads
                // the window.
                m_window = window;
                if (focus == window && owner.ownedSince() != CurrentTime)
                    m_ready = true;
                else
                    m_failed = true;
            }
            break;
        case KeyPress: {
            {
                // The lock covers only the append; presses() copies the list under the same mutex.
                QMutexLocker lock(&m_mutex);
                m_presses.append({event.xkey.keycode, event.xkey.state, event.xkey.time});
            }
            // Only Control is required in the state, so presses that also hold other modifiers
            // count as a copy too.
            if (event.xkey.keycode == insert && (event.xkey.state & ControlMask)) {
                own(event.xkey.time);
                ++m_copies;
            }
            break;
        }
        case SelectionRequest:
            owner.answer(event.xselectionrequest);
            break;
        default:
            break;
        }
    }
    // The window and the connection are released on the recorder's own thread, before the
    // destructor's join returns.
    XDestroyWindow(d, window);
    XCloseDisplay(d);
}

} // namespace desktop
