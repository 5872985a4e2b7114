#include "platform/x11/X11KeyPoster.h"

#include "platform/x11/X11Display.h"

#include <QList>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vantrel::platform {

namespace {
bool isDown(const char keys[32], KeyCode code)
{
    return keys[code / 8] & (1 << (code % 8));
}
} // namespace

bool X11KeyPoster::postCopyKeystroke(CopyKey key)
{
    Display *display = x11::qtDisplay();
    if (!display)
        return false;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    QList<KeyCode> chord{XKeysymToKeycode(display, XK_Control_L)};
    if (key == CopyKey::ControlShiftC)
        chord << XKeysymToKeycode(display, XK_Shift_L) << XKeysymToKeycode(display, XK_c);
    else
        chord << XKeysymToKeycode(display, XK_Insert);
    if (chord.contains(KeyCode(0)))
        return false;

    // The hot key that got us here still holds the keyboard grab: the keystroke must reach
    // the focused application, not us.
    XUngrabKeyboard(display, CurrentTime);
    // Synthetic keys combine with the keys held: release the modifiers the user holds so the
    // application sees exactly the copy keystroke.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    QList<KeyCode> held;
    if (XModifierKeymap *mods = XGetModifierMapping(display)) {
        for (int i = 0; i < 8 * mods->max_keypermod; ++i) {
            const KeyCode code = mods->modifiermap[i];
            if (code && isDown(keys, code) && !held.contains(code))
                held << code;
        }
        XFreeModifiermap(mods);
    }
    for (const KeyCode code : std::as_const(held))
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (const KeyCode code : std::as_const(chord))
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = chord.crbegin(); it != chord.crend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    // The releases above made the server believe the user let go. They still hold the keys:
    // press them again, or the next key they press (the shortcut's key, pressed again) would
    // arrive without its modifiers and be typed into their document.
    for (const KeyCode code : std::as_const(held))
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace vantrel::platform
