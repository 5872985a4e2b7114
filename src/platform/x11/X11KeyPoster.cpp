#include "platform/x11/X11KeyPoster.h"

#include "platform/x11/X11Display.h"
#include "platform/x11/X11HotKeyCenter.h"
#include "platform/x11/X11InputDevices.h"
#include "platform/x11/X11RawInput.h"
#include "platform/x11/X11WindowFocus.h"

#include <QHash>
#include <QList>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vantrel::platform {

namespace {
bool isDown(const char keys[32], KeyCode code)
{
    return keys[code / 8] & (1 << (code % 8));
}

} // namespace

X11KeyPoster::X11KeyPoster(X11HotKeyCenter *hotKeys, QObject *parent)
    : KeyPoster(parent)
    , m_releases(new X11RawInput({XI_RawKeyRelease}, {}, this))
    , m_hotKeys(hotKeys)
{
    connect(m_releases, &X11RawInput::rawEvent, this,
            [this](int, int detail, int, int source, unsigned long) { onRawKeyRelease(detail, source); });
    connect(m_releases, &X11RawInput::interrupted, this, &X11KeyPoster::releaseLentKeys);
}

X11KeyPoster::~X11KeyPoster()
{
    // Whatever we leave down stays down on the XTest device after we are gone.
    releaseLentKeys();
}

KeyPoster::Outcome X11KeyPoster::postCopyKeystroke(CopyKey key, std::optional<quint64> onlyInto)
{
    Display *display = x11::qtDisplay();
    if (!display)
        return Outcome::Unavailable;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return Outcome::Unavailable;
    QList<KeyCode> chord{XKeysymToKeycode(display, XK_Control_L)};
    switch (key) {
    case CopyKey::ControlInsert:
        chord << XKeysymToKeycode(display, XK_Insert);
        break;
    case CopyKey::ControlShiftC:
        chord << XKeysymToKeycode(display, XK_Shift_L) << XKeysymToKeycode(display, XK_c);
        break;
    }
    if (chord.contains(KeyCode(0)))
        return Outcome::Unavailable;

    // Releases are watched from before the keys are looked at: a key let go of from here on
    // is let go of on the XTest device too. The watch is selected only while a key is lent:
    // every key release on the desktop would wake us otherwise.
    // The devices are asked on the watch's own connection: Qt's speaks its own XInput version.
    Display *watch = m_releases->start() ? m_releases->display() : nullptr;
    if (watch) {
        m_releases->catchUp();
        if (m_xtestKeyboards.isEmpty())
            m_xtestKeyboards = X11InputDevices::keyboards(watch, true);
    }

    char onXTest[32] = {};
    if (watch)
        X11InputDevices::addKeysDown(watch, m_xtestKeyboards, onXTest);
    QList<KeyCode> modifierKeys;
    QHash<KeyCode, std::uint16_t> modifierBits;
    if (XModifierKeymap *mods = XGetModifierMapping(display)) {
        for (int i = 0; i < 8 * mods->max_keypermod; ++i) {
            if (const KeyCode code = mods->modifiermap[i]) {
                if (!modifierKeys.contains(code))
                    modifierKeys << code;
                modifierBits[code] |= std::uint16_t(1 << (i / mods->max_keypermod));
            }
        }
        XFreeModifiermap(mods);
    }

    // From the look at the keys held to the last key pressed again, no other client's request
    // runs. Another program's synthetic press of the shortcut (a remote desktop, an on-screen
    // keyboard, a quick second press through XTest) landing in between would otherwise find
    // the user's modifiers let go, miss the hot key's grab and be typed into their document; or
    // land right after the grab is given up, take the keyboard grab again, and draw the copy
    // keystroke to us instead of the application. Nothing in here waits for another connection.
    XGrabServer(display);
    // The keystroke was chosen for the window in front at the press. The user may have moved on
    // since (a slow clipboard holds the capture up): in another window, a terminal say, it
    // would be typed into whatever runs there. With the server held, the focus stays put
    // until the keystroke is in.
    if (onlyInto && X11WindowFocus::focusedTopLevel(display, nullptr) != *onlyInto) {
        XUngrabServer(display);
        XFlush(display);
        stopWatchingWhenNothingLent();
        return Outcome::FocusMoved;
    }
    // Synthetic keys combine with the keys held: release the modifiers the user holds so the
    // application sees exactly the copy keystroke.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    QList<KeyCode> held;
    std::uint16_t released = 0;
    for (const KeyCode code : std::as_const(modifierKeys)) {
        if (isDown(keys, code)) {
            held << code;
            released |= modifierBits.value(code);
        }
    }
    // Presses of the user's own keyboard are handled between any two of our requests, server
    // grab or not: one of a hot key's key while its modifiers are let go, or while the
    // keystroke's own are down, must still be ours.
    std::uint16_t added = 0;
    for (const KeyCode code : std::as_const(chord))
        added |= modifierBits.value(code);
    if (m_hotKeys && released)
        m_hotKeys->coverReleasedModifiers(released, added, QList<std::uint8_t>(chord.cbegin(), chord.cend()));
    // The hot key that got us here may still hold the keyboard grab: the keystroke must reach
    // the focused application, not us.
    XUngrabKeyboard(display, CurrentTime);
    for (const KeyCode code : std::as_const(held))
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (const KeyCode code : std::as_const(chord))
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = chord.crbegin(); it != chord.crend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    // The releases above made the server believe the user let go. They still hold the keys:
    // press them again, or the next key they press (the shortcut's key, pressed again) would
    // arrive without its modifiers and be typed into their document. A key held on another
    // keyboard is now down on the XTest device as well, until the user lets go of it there.
    for (const KeyCode code : std::as_const(held)) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        if (watch && (!isDown(onXTest, code) || m_lent.contains(code)))
            m_lent.insert(code);
    }
    if (m_hotKeys && released)
        m_hotKeys->uncover();
    XUngrabServer(display);
    XFlush(display);
    // Releases that came in while the devices were asked wait in the watch's queue.
    if (watch)
        m_releases->catchUp();
    stopWatchingWhenNothingLent();
    return Outcome::Posted;
}

void X11KeyPoster::stopWatchingWhenNothingLent()
{
    if (m_lent.isEmpty())
        m_releases->pause();
}

void X11KeyPoster::onRawKeyRelease(int keycode, int sourceDevice)
{
    // Releases through XTest are our own, or another program's on the device they hold.
    if (m_xtestKeyboards.contains(sourceDevice) || keycode < 0 || keycode > 255)
        return;
    const auto code = std::uint8_t(keycode);
    if (!m_lent.contains(code))
        return;
    // The connection the release came on.
    Display *watch = m_releases->display();
    if (!watch)
        return;
    // We hear of the release late (milliseconds; tens of them on a busy machine), often after the
    // user has pressed the key again for their next chord. A release from any device lets go
    // of the modifier for every client: sent now, it would take the modifier from under the
    // user's next press of the shortcut's key, which would be typed into their document. While
    // the keyboard holds the key again, the XTest device keeps it, until a later release finds
    // it up. With the server held, no other client's input lands between the look and the
    // release. A physical keyboard's is handled between any two requests, hence the second
    // look, which the server takes right after the release: a press in between gets the key
    // back at once.
    const X11InputDevices::Opened keyboard(watch, sourceDevice);
    XGrabServer(watch);
    if (!keyboard.holds(code)) {
        XTestFakeKeyEvent(watch, code, False, CurrentTime);
        if (keyboard.holds(code))
            XTestFakeKeyEvent(watch, code, True, CurrentTime);
        else
            m_lent.remove(code);
    }
    XUngrabServer(watch);
    XFlush(watch);
    stopWatchingWhenNothingLent();
}

void X11KeyPoster::releaseLentKeys()
{
    Display *display = x11::qtDisplay();
    if (display) {
        for (const std::uint8_t code : std::as_const(m_lent))
            XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    }
    m_lent.clear();
    stopWatchingWhenNothingLent();
}

} // namespace vantrel::platform
