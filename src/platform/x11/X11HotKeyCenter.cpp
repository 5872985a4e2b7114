#include "platform/x11/X11HotKeyCenter.h"

#include "platform/x11/X11Display.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace vantrel::platform {

namespace {
constexpr qint64 kQueuedRepeatWindowMs = 20;
}

X11HotKeyCenter::X11HotKeyCenter(QObject *parent)
    : HotKeyCenter(parent)
    , m_connection(x11::qtConnection())
{
    m_clock.start();
    m_heldCheck.setInterval(25);
    connect(&m_heldCheck, &QTimer::timeout, this, &X11HotKeyCenter::checkHeldKeys);
    if (!m_connection)
        return;
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); screen.rem; xcb_screen_next(&screen))
        m_roots << screen.data->root;
    // A held key then repeats as presses without releases, which the filter folds into one.
    if (Display *display = x11::qtDisplay()) {
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display, True, &supported);
        unsigned int delay = 0;
        unsigned int interval = 0;
        if (XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval))
            m_repeatDelayMs = delay;
        int opcode = 0;
        int eventBase = 0;
        int errorBase = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        if (XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor))
            m_xkbEventBase = eventBase;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyCenter::~X11HotKeyCenter()
{
    if (!m_connection)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab &grab : std::as_const(m_grabs))
        ungrab(grab, grab.grabbedStates);
    for (const Grab &grab : std::as_const(m_retired))
        ungrab(grab, grab.grabbedStates);
    xcb_flush(m_connection);
}

QList<std::uint16_t> X11HotKeyCenter::lockVariants(std::uint16_t state) const
{
    const std::uint16_t caps = XCB_MOD_MASK_LOCK;
    const std::uint16_t num = m_keymap.numLockBit();
    QList<std::uint16_t> states{state, std::uint16_t(state | caps)};
    if (num)
        states << std::uint16_t(state | num) << std::uint16_t(state | caps | num);
    return states;
}

void X11HotKeyCenter::ungrab(const Grab &grab, const QList<std::uint16_t> &states)
{
    for (const std::uint32_t root : std::as_const(m_roots)) {
        for (const auto state : states)
            xcb_ungrab_key(m_connection, grab.keycode, root, state);
    }
}

int X11HotKeyCenter::registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers)
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return Unavailable;
    if (m_grabs.contains(id))
        return Duplicate;
    // Read the layout afresh: keysym-based, so the key labelled with the letter is the key.
    m_keymap = X11Keymap::fromXcb(m_connection);
    Grab grab;
    grab.keyCode = keyCode;
    grab.modifiers = modifiers;
    grab.keycode = m_keymap.keycode(X11Keymap::keysymForKeyCode(keyCode));
    if (!grab.keycode || !m_keymap.toState(modifiers, &grab.state))
        return UnknownKey;
    for (const Grab &held : std::as_const(m_grabs)) {
        if (held.keycode == grab.keycode && held.state == grab.state)
            return Taken;
    }
    for (auto it = m_retired.begin(); it != m_retired.end(); ++it) {
        if (it->keycode != grab.keycode || it->state != grab.state)
            continue;
        const Grab retired = *it;
        m_retired.erase(it);
        // Still held in every lock variant of today's layout: it stays as it is.
        if (retired.grabbedStates == lockVariants(grab.state)) {
            grab.grabbedStates = retired.grabbedStates;
            m_grabs.insert(id, grab);
            return NoError;
        }
        ungrab(retired, retired.grabbedStates);
        break;
    }
    const int status = this->grab(grab);
    if (status != NoError)
        return status;
    m_grabs.insert(id, grab);
    return NoError;
}

int X11HotKeyCenter::grab(Grab &grab)
{
    const QList<std::uint16_t> states = lockVariants(grab.state);
    QList<xcb_void_cookie_t> cookies;
    for (const std::uint32_t root : std::as_const(m_roots)) {
        for (const auto state : states)
            cookies << xcb_grab_key_checked(m_connection, 1, root, state, grab.keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            std::free(error);
            refused = true;
        }
    }
    if (refused) {
        // Another client holds the combination (BadAccess): take back what we grabbed. An
        // ungrab of what we never held changes nothing.
        ungrab(grab, states);
        xcb_flush(m_connection);
        grab.grabbedStates.clear();
        return Taken;
    }
    grab.grabbedStates = states;
    return NoError;
}

void X11HotKeyCenter::followLayout()
{
    m_layoutChangePending = false;
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    ungrabRetired();
    m_keymap = X11Keymap::fromXcb(m_connection);
    // Input moving between devices (a copy keystroke through XTest, the user's next press on
    // their keyboard) brings a notice each time, nearly always of the very same layout. A
    // combination that stays on its key and state keeps its grabs untouched: given up and taken
    // again, a press arriving in between missed them and was typed into the application in front.
    QList<quint32> moved;
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        Grab &grab = it.value();
        std::uint8_t keycode = m_keymap.keycode(X11Keymap::keysymForKeyCode(grab.keyCode));
        std::uint16_t state = 0;
        const bool known = keycode && m_keymap.toState(grab.modifiers, &state);
        if (known && keycode == grab.keycode && state == grab.state && !grab.grabbedStates.isEmpty()
            && grab.grabbedStates == lockVariants(state))
            continue;
        // Every moved combination lets go first: one may move onto another's old key.
        ungrab(grab, grab.grabbedStates);
        grab.grabbedStates.clear();
        grab.keycode = known ? keycode : 0;
        grab.state = state;
        moved << it.key();
    }
    for (const quint32 id : std::as_const(moved)) {
        Grab &grab = m_grabs[id];
        // A key the new layout lacks, or a combination another client took meanwhile, stays
        // without a grab until the layout changes again or the shortcut is registered anew.
        if (!grab.keycode || this->grab(grab) != NoError)
            qWarning("X11HotKeyCenter: hot key %u has no key on the new keyboard layout", id);
    }
    xcb_flush(m_connection);
}

void X11HotKeyCenter::unregisterHotKey(quint32 id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.cend() || !m_connection)
        return;
    if (m_changing) {
        m_retired << it.value();
    } else {
        ungrab(it.value(), it.value().grabbedStates);
        xcb_flush(m_connection);
    }
    m_grabs.erase(it);
}

void X11HotKeyCenter::beginChanges()
{
    m_changing = true;
}

void X11HotKeyCenter::endChanges()
{
    m_changing = false;
    ungrabRetired();
}

void X11HotKeyCenter::ungrabRetired()
{
    if (m_retired.isEmpty() || !m_connection)
        return;
    for (const Grab &grab : std::as_const(m_retired))
        ungrab(grab, grab.grabbedStates);
    m_retired.clear();
    xcb_flush(m_connection);
}

void X11HotKeyCenter::coverReleasedModifiers(std::uint16_t released, std::uint16_t added,
                                             const QList<std::uint8_t> &spared)
{
    uncover();
    m_coveredModifiers = released;
    m_coveredAdded = added;
    if (!m_connection || !released)
        return;
    // Our own grabs stay as they are: grabbing them again and ungrabbing would lose them.
    QSet<std::pair<std::uint8_t, std::uint16_t>> held;
    for (const Grab &grab : std::as_const(m_grabs)) {
        for (const auto state : grab.grabbedStates)
            held.insert({grab.keycode, state});
    }
    QList<xcb_void_cookie_t> cookies;
    for (const Grab &grab : std::as_const(m_grabs)) {
        const std::uint16_t letGo = grab.state & released;
        if (!letGo || spared.contains(grab.keycode))
            continue;
        // The user's modifiers go one by one and come back one by one: any of them may be
        // missing. While the keystroke's own keys are down, all of the user's are let go and
        // any of the keystroke's may be down.
        QList<std::uint16_t> states;
        for (std::uint16_t missing = letGo; missing; missing = std::uint16_t((missing - 1) & letGo))
            states << std::uint16_t(grab.state & ~missing);
        for (std::uint16_t extra = added; extra; extra = std::uint16_t((extra - 1) & added))
            states << std::uint16_t((grab.state & ~letGo) | extra);
        for (const std::uint16_t state : std::as_const(states)) {
            for (const auto variant : lockVariants(state)) {
                const std::pair<std::uint8_t, std::uint16_t> key{grab.keycode, variant};
                if (held.contains(key) || m_cover.contains(key))
                    continue;
                m_cover << key;
                for (const std::uint32_t root : std::as_const(m_roots))
                    cookies << xcb_grab_key_checked(m_connection, 1, root, variant, grab.keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            }
        }
    }
    // One that another client holds catches the press for that client: not typed either.
    for (const xcb_void_cookie_t cookie : std::as_const(cookies))
        std::free(xcb_request_check(m_connection, cookie));
}

void X11HotKeyCenter::uncover()
{
    if (!m_connection || m_cover.isEmpty())
        return;
    for (const auto &[keycode, state] : std::as_const(m_cover)) {
        for (const std::uint32_t root : std::as_const(m_roots))
            xcb_ungrab_key(m_connection, keycode, root, state);
    }
    m_cover.clear();
    xcb_flush(m_connection);
}

bool X11HotKeyCenter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const auto type = event->response_type & 0x7f;
    // A new layout (setxkbmap, a keyboard plugged in): XKB-aware connections hear of it from
    // XKB, others by MappingNotify. Several notices come at once; regrab once after them.
    const bool xkbLayout = m_xkbEventBase >= 0 && type == m_xkbEventBase
        && (event->pad0 == XkbNewKeyboardNotify || event->pad0 == XkbMapNotify);
    const bool coreLayout = type == XCB_MAPPING_NOTIFY
        && reinterpret_cast<xcb_mapping_notify_event_t *>(event)->request != XCB_MAPPING_POINTER;
    if (coreLayout || xkbLayout) {
        if (!m_layoutChangePending) {
            m_layoutChangePending = true;
            QTimer::singleShot(0, this, &X11HotKeyCenter::followLayout);
        }
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    const std::uint16_t state = key->state & std::uint16_t(~m_keymap.lockBits()) & 0xff;
    if (type == XCB_KEY_RELEASE) {
        m_held.remove(key->detail);
        m_seenUp.remove(key->detail);
        m_repeating.remove(key->detail);
        if (m_held.isEmpty())
            m_heldCheck.stop();
        return false;
    }
    // A press on a root window came through a grab of ours: one that lacks modifiers, or carries
    // the keystroke's own, came while a copy keystroke had let go of the user's, and belongs to
    // the hot key the user holds them for.
    const bool onRoot = m_roots.contains(key->event);
    auto it = std::find_if(m_grabs.cbegin(), m_grabs.cend(),
                           [&](const Grab &grab) { return grab.keycode == key->detail && grab.state == state; });
    if (it == m_grabs.cend() && onRoot) {
        it = std::find_if(m_grabs.cbegin(), m_grabs.cend(), [&](const Grab &grab) {
            const std::uint16_t missing = grab.state & std::uint16_t(~state);
            const std::uint16_t extra = state & std::uint16_t(~grab.state);
            return grab.keycode == key->detail && (grab.state & m_coveredModifiers) != 0
                && (extra & ~m_coveredAdded) == 0 && (missing & ~m_coveredModifiers) == 0;
        });
    }
    if (it == m_grabs.cend())
        return false;
    // One long press is one run: repeats of a held key arrive as presses only.
    if (!m_held.contains(key->detail) || isNewPress(key->detail) || isQuickSecondPress(key->detail, key->time)) {
        m_held.insert(key->detail);
        m_seenUp.remove(key->detail);
        m_repeating.remove(key->detail);
        m_pressedAt.insert(key->detail, key->time);
        m_heldCheck.start();
        Q_EMIT hotKeyPressed(it.key());
    } else {
        m_repeating.insert(key->detail);
    }
    return true;
}

bool X11HotKeyCenter::isQuickSecondPress(std::uint8_t keycode, std::uint32_t time) const
{
    // The server repeats a held key only after its repeat delay: a press of a key that has not
    // repeated yet, sooner than that after its last press, was pressed again (its release went
    // to the application once the grab was given up for the copy keystroke). The check of the
    // keyboard state may not have run in between when the machine is busy.
    const auto pressed = m_pressedAt.constFind(keycode);
    return pressed != m_pressedAt.cend() && !m_repeating.contains(keycode) && m_repeatDelayMs > 0
        && std::uint32_t(time - pressed.value()) < m_repeatDelayMs;
}

bool X11HotKeyCenter::isNewPress(std::uint8_t keycode) const
{
    // A key seen up since it fired was released where we could not see it (the grab was
    // given up). Repeats that were already queued when we looked arrive right after the look.
    const auto up = m_seenUp.constFind(keycode);
    return up != m_seenUp.cend() && m_clock.elapsed() - up.value() > kQueuedRepeatWindowMs;
}

void X11HotKeyCenter::checkHeldKeys()
{
    if (!m_connection || m_held.isEmpty()) {
        m_heldCheck.stop();
        return;
    }
    auto *reply = xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
    if (!reply)
        return;
    const qint64 now = m_clock.elapsed();
    for (auto it = m_held.begin(); it != m_held.end();) {
        const std::uint8_t code = *it;
        if (reply->keys[code / 8] & (1 << (code % 8))) {
            m_seenUp.remove(code);
            ++it;
        } else if (!m_seenUp.contains(code)) {
            m_seenUp.insert(code, now);
            ++it;
        } else if (now - m_seenUp.value(code) > kQueuedRepeatWindowMs) {
            m_seenUp.remove(code);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    std::free(reply);
    if (m_held.isEmpty())
        m_heldCheck.stop();
}

} // namespace vantrel::platform
