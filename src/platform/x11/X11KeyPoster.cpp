#include "platform/x11/X11KeyPoster.h"

#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vantrel::platform {

bool X11KeyPoster::postCopyKeystroke()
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
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode insert = XKeysymToKeycode(display, XK_Insert);
    if (!control || !insert)
        return false;

    // The hot key that got us here still holds the keyboard grab: the keystroke must reach
    // the focused application, not us.
    XUngrabKeyboard(display, CurrentTime);
    // Synthetic keys combine with the keys held: release the modifiers the user still holds so
    // the application sees exactly Ctrl+Insert.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    if (XModifierKeymap *mods = XGetModifierMapping(display)) {
        for (int i = 0; i < 8 * mods->max_keypermod; ++i) {
            const KeyCode code = mods->modifiermap[i];
            if (code && (keys[code / 8] & (1 << (code % 8))))
                XTestFakeKeyEvent(display, code, False, CurrentTime);
        }
        XFreeModifiermap(mods);
    }
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, insert, True, CurrentTime);
    XTestFakeKeyEvent(display, insert, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace vantrel::platform
