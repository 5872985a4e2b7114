#include "TwoFrames.h"

#include "WaitUntil.h"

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
    m_stop = true;
    m_thread.join();
}

bool TwoFrames::waitReady(int timeoutMs) const
{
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
        XClassHint hint{const_cast<char *>("frames"), const_cast<char *>("TwoFrames")};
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
    const Window iconified = frame(400, "iconified frame", 3);
    const Window selectionWindow = owner == Owner::FrameInFront ? front : iconified;
    XSelectInput(d, front, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(d, front);

    const Atom primary = XA_PRIMARY;
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom timestamp = XInternAtom(d, "TIMESTAMP", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom stamp = XInternAtom(d, "_TWO_FRAMES_STAMP", False);
    const QByteArray bytes = text.toUtf8();
    Time ownedSince = CurrentTime;
    bool stampAsked = false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    while (!m_stop) {
        if (!XPending(d)) {
            XFlush(d);
            poll(&fd, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(d, &event);
        switch (event.type) {
        case MapNotify:
            if (event.xmap.window == front && !stampAsked && ownedSince == CurrentTime) {
                XSetInputFocus(d, front, RevertToParent, CurrentTime);
                // A server time to own the selection with: the time of a property change.
                XChangeProperty(d, front, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
                stampAsked = true;
            }
            break;
        case PropertyNotify:
            if (stampAsked && event.xproperty.atom == stamp) {
                stampAsked = false;
                XSetSelectionOwner(d, primary, selectionWindow, event.xproperty.time);
                Window focus = None;
                int revert = 0;
                XGetInputFocus(d, &focus, &revert);
                if (XGetSelectionOwner(d, primary) == selectionWindow && focus == front) {
                    ownedSince = event.xproperty.time;
                    m_ready = true;
                } else {
                    m_failed = true;
                }
            }
            break;
        case SelectionRequest: {
            const XSelectionRequestEvent &request = event.xselectionrequest;
            XSelectionEvent answer{};
            answer.type = SelectionNotify;
            answer.display = d;
            answer.requestor = request.requestor;
            answer.selection = request.selection;
            answer.target = request.target;
            answer.time = request.time;
            answer.property = request.property == None ? request.target : request.property;
            if (request.target == targets) {
                const Atom offered[] = {targets, timestamp, utf8};
                XChangeProperty(d, request.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(offered), 3);
            } else if (request.target == timestamp) {
                const long time = long(ownedSince);
                XChangeProperty(d, request.requestor, answer.property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(&time), 1);
            } else if (request.target == utf8) {
                XChangeProperty(d, request.requestor, answer.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
            } else {
                answer.property = None;
            }
            XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&answer));
            XFlush(d);
            break;
        }
        default:
            break;
        }
    }
    XDestroyWindow(d, iconified);
    XDestroyWindow(d, front);
    XCloseDisplay(d);
}

} // namespace desktop
