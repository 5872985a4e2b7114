#include "X11Keyboard.h"

#include <QProcess>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace keyboard {

namespace {
Display *&openDisplay()
{
    static Display *d = XOpenDisplay(nullptr);
    return d;
}

Display *display()
{
    return openDisplay();
}

KeyCode keycodeOf(Display *d, const QString &name)
{
    return XKeysymToKeycode(d, XStringToKeysym(name.toLatin1().constData()));
}

void send(const QString &name, bool down)
{
    Display *d = display();
    XTestFakeKeyEvent(d, keycodeOf(d, name), down ? True : False, CurrentTime);
    XSync(d, False);
}

// The slave keyboard that is (or is not) an XTest device: its input is marked as synthetic.
XDevice *openKeyboard(bool xtest)
{
    Display *d = display();
    const Atom marker = XInternAtom(d, "XTEST Device", False);
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(d, XIAllDevices, &count);
    XDevice *found = nullptr;
    for (int i = 0; i < count && !found; ++i) {
        if (devices[i].use != XISlaveKeyboard)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        XIGetProperty(d, devices[i].deviceid, marker, 0, 1, False, AnyPropertyType, &type, &format, &items,
                      &after, &data);
        if (data)
            XFree(data);
        if ((type != None) == xtest)
            found = XOpenDevice(d, XID(devices[i].deviceid));
    }
    XIFreeDeviceInfo(devices);
    return found;
}

void sendOnKeyboard(const QString &name, bool down)
{
    Display *d = display();
    XDevice *keyboard = openKeyboard(false);
    if (!keyboard)
        qFatal("the X server has no keyboard of its own");
    XTestFakeDeviceKeyEvent(d, keyboard, keycodeOf(d, name), down ? True : False, nullptr, 0, CurrentTime);
    XCloseDevice(d, keyboard);
    XSync(d, False);
}
} // namespace

void pressOnKeyboard(const QString &keysym) { sendOnKeyboard(keysym, true); }
void releaseOnKeyboard(const QString &keysym) { sendOnKeyboard(keysym, false); }

bool xtestHoldsKeys()
{
    Display *d = display();
    XDevice *device = openKeyboard(true);
    if (!device)
        return false;
    bool any = false;
    if (XDeviceState *state = XQueryDeviceState(d, device)) {
        auto *data = reinterpret_cast<char *>(state->data);
        for (int i = 0; i < state->num_classes; ++i) {
            const auto *info = reinterpret_cast<XInputClass *>(data);
            if (info->c_class == KeyClass) {
                const auto *keys = reinterpret_cast<XKeyState *>(data);
                for (int byte = 0; byte < 32; ++byte)
                    any = any || keys->keys[byte] != 0;
            }
            data += info->length;
        }
        XFreeDeviceState(state);
    }
    XCloseDevice(d, device);
    return any;
}

void press(const QString &keysym) { send(keysym, true); }

bool setLayout(const QString &layout)
{
    QProcess setxkbmap;
    setxkbmap.start(QStringLiteral("setxkbmap"), {layout});
    if (!setxkbmap.waitForFinished(10000) || setxkbmap.exitCode() != 0)
        return false;
    // This connection read the old keymap and never hears of the new one: start afresh.
    XCloseDisplay(openDisplay());
    openDisplay() = XOpenDisplay(nullptr);
    return true;
}
void release(const QString &keysym) { send(keysym, false); }

void chord(const QStringList &modifiers, const QString &key)
{
    for (const QString &m : modifiers)
        press(m);
    press(key);
    release(key);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        release(*it);
}

namespace {
bool refused = false;
int noteRefusal(Display *, XErrorEvent *error)
{
    refused = refused || error->error_code == BadAccess;
    return 0;
}
} // namespace

Rival::Rival(const QString &key, bool withCapsLock)
{
    Display *d = XOpenDisplay(nullptr);
    m_display = d;
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key.toLatin1().constData()));
    refused = false;
    auto *previous = XSetErrorHandler(noteRefusal);
    XGrabKey(d, code, Mod4Mask | (withCapsLock ? LockMask : 0), DefaultRootWindow(d), True,
             GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    XSetErrorHandler(previous);
    m_held = !refused;
}

Rival::~Rival()
{
    XCloseDisplay(static_cast<Display *>(m_display));
}

bool grabbable(const QString &key, unsigned int modifierBits)
{
    Display *d = XOpenDisplay(nullptr);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key.toLatin1().constData()));
    refused = false;
    auto *previous = XSetErrorHandler(noteRefusal);
    XGrabKey(d, code, modifierBits, DefaultRootWindow(d), True, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return !refused;
}

int moveNumLock(int mod)
{
    Display *d = display();
    const KeyCode numLock = XKeysymToKeycode(d, XK_Num_Lock);
    XModifierKeymap *map = XGetModifierMapping(d);
    if (!map || !numLock)
        return -1;
    int was = -1;
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        if (map->modifiermap[i] == numLock) {
            was = i / map->max_keypermod;
            map->modifiermap[i] = 0;
        }
    }
    if (was >= 0) {
        map = XInsertModifiermapEntry(map, numLock, mod);
        XSetModifierMapping(d, map);
        XSync(d, False);
    }
    XFreeModifiermap(map);
    return was;
}

bool killClientOwning(const QString &windowName)
{
    Display *d = display();
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    bool killed = false;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return false;
    for (unsigned int i = 0; i < count && !killed; ++i) {
        char *name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (windowName == QString::fromUtf8(name)) {
                XKillClient(d, children[i]);
                killed = true;
            }
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    XSync(d, False);
    return killed;
}

unsigned long focusedWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    return focus;
}

} // namespace keyboard
