#include "platform/x11/X11WindowFocus.h"

#include "platform/PrimaryAgeRule.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11RawInput.h"
#include "platform/x11/X11SelectionReader.h"
#include "platform/x11/X11WindowProperty.h"
#include "platform/x11/X11WindowToolkit.h"

#include <QPointer>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

namespace vantrel::platform {

namespace {
// The parent of a window; 0 at the root or when the window is gone.
Window parentOf(Display *display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent == root ? 0 : parent;
}

// Whether the window manager manages the window (it sets WM_STATE on each window it shows or
// iconifies): a window the user has, not one a toolkit keeps hidden for itself.
bool isManaged(Display *display, Window window)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const std::optional<QList<unsigned long>> state = X11WindowProperty::items(display, window, wmState, wmState, 2);
    return state && !state->isEmpty();
}

// A window that vanishes while we look must not end the process.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}
} // namespace

X11WindowFocus::X11WindowFocus(QObject *parent)
    : WindowFocus(parent)
    , m_clicks(new X11RawInput({XI_RawButtonPress}, {}, this))
{
    connect(m_clicks, &X11RawInput::rawEvent, this, [this](int, int button, int, int, unsigned long time) {
        // The left button selects and clears, the right one extends; the middle one pastes
        // and the wheel scrolls, and neither touches what is selected.
        if (button == Button1 || button == Button3)
            m_lastClick = std::uint32_t(time);
    });
    connect(m_clicks, &X11RawInput::selectionTaken, this, [this](unsigned long time) {
        m_primaryTaken = std::uint32_t(time);
        m_primaryTakenHere = std::chrono::steady_clock::now();
    });
    // A selection made before we watched may have been clicked away already, unseen: it counts
    // as older than a click.
    if (m_clicks->start() && m_clicks->startTime())
        m_lastClick = std::uint32_t(m_clicks->startTime());
    m_watchingTakes = m_clicks->watchSelectionTakes("PRIMARY");
}

X11WindowFocus::~X11WindowFocus() = default;

std::uint64_t X11WindowFocus::focusedTopLevel(Display *display, WindowClass *windowClass)
{
    if (!display)
        return 0;
    XSync(display, False);
    auto *previous = XSetErrorHandler(ignoreErrors);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    Window found = 0;
    if (focus != None && focus != PointerRoot) {
        for (Window w = focus; w && !found; w = parentOf(display, w)) {
            XClassHint hint{};
            if (XGetClassHint(display, w, &hint)) {
                found = w;
                if (windowClass) {
                    windowClass->instance = QString::fromLocal8Bit(hint.res_name);
                    windowClass->className = QString::fromLocal8Bit(hint.res_class);
                }
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        if (!found && !windowClass)
            found = focus;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}

std::optional<WindowFocus::WindowClass> X11WindowFocus::focusedWindowClass() const
{
    WindowClass windowClass;
    if (!focusedTopLevel(x11::qtDisplay(), &windowClass))
        return std::nullopt;
    return windowClass;
}

quint64 X11WindowFocus::focusedWindow() const
{
    return focusedTopLevel(x11::qtDisplay(), nullptr);
}

std::optional<qint64> X11WindowFocus::focusedProcess() const
{
    Display *display = x11::qtDisplay();
    const Window top = focusedTopLevel(display, nullptr);
    if (!display || !top)
        return std::nullopt;
    XSync(display, False);
    auto *previous = XSetErrorHandler(ignoreErrors);
    std::optional<qint64> process;
    const std::optional<QList<unsigned long>> pid =
        X11WindowProperty::items(display, top, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 1);
    if (pid && pid->size() == 1)
        process = qint64(pid->constFirst());
    XSync(display, False);
    XSetErrorHandler(previous);
    return process;
}

WindowFocus::Toolkit X11WindowFocus::focusedToolkit() const
{
    return X11WindowToolkit::of(x11::qtDisplay(), focusedTopLevel(x11::qtDisplay(), nullptr), focusedProcess());
}

bool X11WindowFocus::focusedWindowOwnsPrimary() const
{
    Display *display = x11::qtDisplay();
    xcb_connection_t *connection = x11::qtConnection();
    const Window top = focusedTopLevel(display, nullptr);
    if (!display || !connection || !top)
        return false;
    const Window owner = XGetSelectionOwner(display, XA_PRIMARY);
    if (owner == None)
        return false;
    XSync(display, False);
    auto *previous = XSetErrorHandler(ignoreErrors);
    // Terminals own the selection with the window that draws the text, inside the top-level one.
    bool owns = false;
    bool anotherWindow = false;
    Window outermost = owner;
    for (Window w = owner; w && !owns; w = parentOf(display, w)) {
        owns = w == top;
        anotherWindow = anotherWindow || (!owns && isManaged(display, w));
        outermost = w;
    }
    // Toolkits (GTK, Qt, browsers, Emacs) own it with a hidden window of their own, outside the
    // window the user sees. The server hands each program window names from a range of its own:
    // a hidden window of the same program is that program's selection. One inside another window
    // on screen is that window's: a program may show several (rxvt-unicode's daemon). So is one
    // inside another window of the program that the user has, shown or iconified (an Emacs
    // frame): what was selected there is not selected in the window in front.
    if (!owns && !anotherWindow) {
        const std::uint32_t program = ~xcb_get_setup(connection)->resource_id_mask;
        XWindowAttributes attributes{};
        owns = (owner & program) == (top & program) && XGetWindowAttributes(display, outermost, &attributes)
            && attributes.map_state != IsViewable;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return owns;
}

QCoro::Task<WindowFocus::PrimaryAge> X11WindowFocus::primaryAge(std::chrono::milliseconds deadline)
{
    using Verdict = PrimaryAge::Verdict;
    // Every click made, and every selection taken, before the shortcut was pressed has reached us
    // after this.
    m_clicks->catchUp();
    const std::optional<std::uint32_t> lastClick = m_lastClick;
    const std::optional<std::uint32_t> primaryTaken = m_primaryTaken;
    const auto primaryTakenHere = m_primaryTakenHere;
    const bool watchingTakes = m_watchingTakes;
    QPointer<X11WindowFocus> self(this);
    if (!m_primary)
        m_primary = std::make_unique<X11SelectionReader>(QByteArrayLiteral("PRIMARY"));
    const auto asked = std::chrono::steady_clock::now();
    const X11SelectionReader::Ownership taken = co_await m_primary->ownedSince(deadline);
    if (!self || taken.age == X11SelectionReader::Ownership::Age::Unanswered)
        co_return PrimaryAge{Verdict::Unanswered, std::nullopt};
    PrimaryAgeRule::Evidence evidence;
    if (taken.age == X11SelectionReader::Ownership::Age::Told)
        evidence.toldTakenAt = taken.since;
    evidence.offers = taken.offers;
    evidence.watchingTakes = watchingTakes;
    evidence.seenTakenAt = primaryTaken;
    evidence.lastClick = lastClick;
    const PrimaryAgeRule::Judgement judgement = PrimaryAgeRule::judge(evidence);
    PrimaryAge age{judgement.verdict, std::nullopt};
    switch (judgement.dating) {
    case PrimaryAgeRule::Dating::OwnersWord:
        // Server times count milliseconds and wrap around: the difference tells how long before
        // the question the selection was taken.
        if (taken.askedAt != 0) {
            const std::int32_t before = std::int32_t(taken.askedAt - taken.since);
            age.takenAt = asked - std::chrono::milliseconds(std::max<std::int32_t>(0, before));
        }
        break;
    case PrimaryAgeRule::Dating::OwnerChangeSeen:
        age.takenAt = primaryTakenHere;
        break;
    case PrimaryAgeRule::Dating::Undated:
        break;
    }
    co_return age;
}

} // namespace vantrel::platform
