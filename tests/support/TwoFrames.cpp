/*
 * Plays a desktop editor with two frames of one process on its own X connection and thread. One
 * frame is mapped and focused, and the other only carries an iconic WM_STATE. Once the front
 * window is mapped, the thread takes PRIMARY for the chosen frame using a server timestamp
 * obtained from a property change. It then answers selection requests until told to stop. The
 * m_ready and m_failed flags report the outcome to waitReady on the test's thread.
 */
#include "TwoFrames.h"

#include "WaitUntil.h"
#include "X11TextOwner.h"

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace desktop {

TwoFrames::TwoFrames(Owner owner, const QString &selectedText)
{
    m_thread = std::thread([this, owner, selectedText] { run(owner, selectedText); });
}

TwoFrames::~TwoFrames()
{
    // The event loop checks m_stop between events and after each 10 ms poll, so join returns
    // shortly after.
    m_stop = true;
    m_thread.join();
}

bool TwoFrames::waitReady(int timeoutMs) const
{
    // Returns as soon as either flag is set, but reports true only when the selection was taken.
    return vantrel::testing::waitUntil([this] { return m_ready || m_failed; }, timeoutMs) && m_ready;
}

void TwoFrames::run(Owner owner, const QString &text)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        m_failed = true;
        return;
    }
    const Window root = DefaultRootWindow(d);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const long pid = long(::getpid());
    const auto frame = [&](int x, const char *name, long state) {
        const Window window = XCreateSimpleWindow(d, root, x, 40, 300, 60, 0, 0, 0xffffff);
        XClassHint hint{const_cast<char *>("emacs"), const_cast<char *>("Emacs")};
        XSetClassHint(d, window, &hint);
        XStoreName(d, window, name);
        XChangeProperty(d, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        // As the window manager marks what it manages: 1 NormalState, 3 IconicState.
        const long value[2] = {state, long(None)};
        XChangeProperty(d, window, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(value), 2);
        return window;
    };
    const Window front = frame(40, "frame in front", 1);
    // This frame is never mapped; it only carries the iconic WM_STATE property.
    const Window iconified = frame(400, "iconified frame", 3);
    const Window selectionWindow = owner == Owner::FrameInFront ? front : iconified;
    XSelectInput(d, front, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(d, front);

    const Atom primary = XA_PRIMARY;
    const Atom stamp = XInternAtom(d, "_TWO_FRAMES_STAMP", False);
    X11TextOwner selection(d, text.toUtf8());
    bool stampAsked = false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    while (!m_stop) {
        // Queued requests are flushed before sleeping, so the server sees them while the loop
        // waits for input.
        if (!XPending(d)) {
            XFlush(d);
            poll(&fd, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(d, &event);
        switch (event.type) {
        case MapNotify:
            // Runs once, while the selection is still unowned (ownedSince is CurrentTime), and
            // only for the front frame's map.
            if (event.xmap.window == front && !stampAsked && selection.ownedSince() == CurrentTime) {
                XSetInputFocus(d, front, RevertToParent, CurrentTime);
                // A server time to own the selection with: the time of a property change.
                XChangeProperty(d, front, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
                stampAsked = true;
            }
            break;
        case PropertyNotify:
            if (stampAsked && event.xproperty.atom == stamp) {
                stampAsked = false;
                // The timestamp comes from the property change just made, so ownership carries a
                // real server time rather than CurrentTime.
                XSetSelectionOwner(d, primary, selectionWindow, event.xproperty.time);
                Window focus = None;
                int revert = 0;
                XGetInputFocus(d, &focus, &revert);
                // Readiness requires both that the ownership held and that the front frame has
                // focus; otherwise the waiter is told it failed.
                if (XGetSelectionOwner(d, primary) == selectionWindow && focus == front) {
                    selection.ownedSince(event.xproperty.time);
                    m_ready = true;
                } else {
                    m_failed = true;
                }
            }
            break;
        case SelectionRequest:
            selection.answer(event.xselectionrequest);
            break;
        default:
            break;
        }
    }
    XDestroyWindow(d, iconified);
    XDestroyWindow(d, front);
    XCloseDisplay(d);
}

} // namespace desktop
