/*
 * Sends key events to the X server through XTest, or through the server's own keyboard device, and
 * plays other clients that grab keys or type on their own. The free functions share one connection
 * that is opened on first use; setLayout replaces it after a keymap change, so later keysym
 * lookups follow the new layout. Rival, Taker and grabbable detect a refused grab through a
 * temporary error handler that sets one shared flag. Tapper and Burst each run a thread that opens
 * a connection of its own.
 */
#include "X11Keyboard.h"

#include "platform/x11/X11InputDevices.h"

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace keyboard {

namespace {
// Returns a reference so that setLayout can replace the connection this static holds.
Display *&openDisplay()
{
    static Display *d = XOpenDisplay(nullptr);
    return d;
}

Display *display()
{
    return openDisplay();
}

// A name that has no key on the current layout gives key code 0.
KeyCode keycodeOf(Display *d, const QString &name)
{
    return XKeysymToKeycode(d, XStringToKeysym(name.toLatin1().constData()));
}

void send(const QString &name, bool down)
{
    Display *d = display();
    // XSync waits until the server has processed the event, so the caller's next step already sees
    // it.
    XTestFakeKeyEvent(d, keycodeOf(d, name), down ? True : False, CurrentTime);
    XSync(d, False);
}

void sendOnKeyboard(const QString &name, bool down)
{
    Display *d = display();
    // Takes the first device reported for `false` (the server's own keyboard, not XTest's). A QSet
    // has no defined order, so with several keyboards any one of them may be used.
    const QSet<int> keyboards = vantrel::platform::X11InputDevices::keyboards(d, false);
    XDevice *keyboard = keyboards.isEmpty() ? nullptr : XOpenDevice(d, XID(*keyboards.begin()));
    if (!keyboard)
        qFatal("the X server has no keyboard of its own");
    // The device is opened and closed again around each single event.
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
    char keys[32] = {};
    // Any non-zero byte in the 32-byte buffer, filled by addKeysDown for the XTest keyboards
    // (`true`), means some key is held down.
    vantrel::platform::X11InputDevices::addKeysDown(d, vantrel::platform::X11InputDevices::keyboards(d, true), keys);
    return std::any_of(std::begin(keys), std::end(keys), [](char byte) { return byte != 0; });
}

void press(const QString &keysym) { send(keysym, true); }

bool setLayout(const QString &layout)
{
    QProcess setxkbmap;
    // setxkbmap changes the server's keymap as a client of its own. A failed run, or one that does
    // not finish within 10 s, leaves the connection as it was and returns false.
    setxkbmap.start(QStringLiteral("setxkbmap"), {layout});
    if (!setxkbmap.waitForFinished(10000) || setxkbmap.exitCode() != 0)
        return false;
    // This connection read the old keymap and never hears of the new one: start afresh.
    XCloseDisplay(openDisplay());
    // Assigning through the reference replaces the static, so display() and every later keysym
    // lookup use the new connection.
    openDisplay() = XOpenDisplay(nullptr);
    return true;
}
void release(const QString &keysym) { send(keysym, false); }

// For example, {Control_L, Shift_L} with k sends Control down, Shift down, k down, k up, Shift up,
// Control up.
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
// Shared by Rival, Taker and grabbable. Each resets it before its grabs and reads it after XSync.
bool refused = false;
int noteRefusal(Display *, XErrorEvent *error)
{
    // Only BadAccess sets the flag: the server sends it when another client already holds the
    // grab. Other errors are swallowed by returning 0.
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
    // Only this exact modifier combination is grabbed, so Super+key and Super+Caps Lock+key are
    // separate grabs.
    XGrabKey(d, code, Mod4Mask | (withCapsLock ? LockMask : 0), DefaultRootWindow(d), True,
             GrabModeAsync, GrabModeAsync);
    // XSync makes a BadAccess arrive while noteRefusal is still installed. Restoring the handler
    // earlier would miss the refusal.
    XSync(d, False);
    XSetErrorHandler(previous);
    m_held = !refused;
}

Rival::~Rival()
{
    // Closing the connection releases its grab.
    XCloseDisplay(static_cast<Display *>(m_display));
}

// AnyModifier grabs each key whatever modifiers are held. held() is true only when every name had
// a key code and no grab was refused.
Taker::Taker(const QStringList &keys)
{
    Display *d = XOpenDisplay(nullptr);
    m_display = d;
    if (!d)
        return;
    refused = false;
    auto *previous = XSetErrorHandler(noteRefusal);
    bool found = true;
    for (const QString &key : keys) {
        // Key code 0 would grab every key.
        if (const KeyCode code = keycodeOf(d, key))
            XGrabKey(d, code, AnyModifier, DefaultRootWindow(d), True, GrabModeAsync, GrabModeAsync);
        else
            found = false;
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    m_held = found && !refused;
}

Taker::~Taker()
{
    // m_display stays null when the server could not be reached.
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

Tapper::Tapper(const QStringList &modifiers, const QString &key)
{
    // The key codes are looked up on a short-lived connection here, so the thread only captures
    // the codes.
    QList<KeyCode> held;
    KeyCode tapped = 0;
    if (Display *d = XOpenDisplay(nullptr)) {
        for (const QString &modifier : modifiers)
            held << keycodeOf(d, modifier);
        tapped = keycodeOf(d, key);
        XCloseDisplay(d);
    }
    m_thread = std::thread([this, held, tapped] {
        Display *d = XOpenDisplay(nullptr);
        if (!d)
            return;
        for (const KeyCode code : held)
            XTestFakeKeyEvent(d, code, True, CurrentTime);
        // Each press and each release is synced, so taps come as fast as round trips allow. m_stop
        // is checked only between taps, so a tap in progress always finishes before the modifiers
        // are released.
        while (!m_stop) {
            XTestFakeKeyEvent(d, tapped, True, CurrentTime);
            XSync(d, False);
            XTestFakeKeyEvent(d, tapped, False, CurrentTime);
            XSync(d, False);
            ++m_taps;
        }
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            XTestFakeKeyEvent(d, *it, False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
    });
}

Tapper::~Tapper()
{
    // The thread finishes its current tap and releases the modifiers; join blocks the destructor
    // until then.
    m_stop = true;
    m_thread.join();
}

Burst::Burst(const QStringList &modifiers, const QString &key, int count, int minApartMs, int maxApartMs,
             unsigned int seed, Presses presses)
{
    m_thread = std::thread([this, modifiers, key, count, minApartMs, maxApartMs, seed, presses] {
        Display *d = XOpenDisplay(nullptr);
        if (!d) {
            m_finished = true;
            return;
        }
        const QSet<int> keyboards = vantrel::platform::X11InputDevices::keyboards(d, false);
        // The same device choice as sendOnKeyboard, but kept open for the whole burst.
        XDevice *keyboard = keyboards.isEmpty() ? nullptr : XOpenDevice(d, XID(*keyboards.begin()));
        if (!keyboard)
            qFatal("the X server has no keyboard of its own");
        QList<KeyCode> held;
        for (const QString &modifier : modifiers)
            held << keycodeOf(d, modifier);
        const KeyCode tapped = keycodeOf(d, key);
        const auto send = [&](KeyCode code, bool down) {
            XTestFakeDeviceKeyEvent(d, keyboard, code, down ? True : False, nullptr, 0, CurrentTime);
            XSync(d, False);
        };
        // The fixed seed gives the same sequence of pauses on every run. Each pause is drawn
        // uniformly from [minApartMs, maxApartMs], both ends included.
        std::mt19937 pauses(seed);
        std::uniform_int_distribution<int> apart(minApartMs, maxApartMs);
        const auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(apart(pauses))); };
        const bool wholeChords = presses == Presses::WholeChords;
        const auto modifiersDown = [&] {
            for (const KeyCode code : held) {
                send(code, true);
                if (wholeChords)
                    pause();
            }
        };
        const auto modifiersUp = [&] {
            for (auto it = held.crbegin(); it != held.crend(); ++it) {
                if (wholeChords)
                    pause();
                send(*it, false);
            }
        };
        // With KeyOnly the modifiers are held once for the whole burst. With {Control_L}, k and
        // WholeChords each tap is: Control down, pause, k down, pause, k up, pause, Control up,
        // pause.
        if (!wholeChords)
            modifiersDown();
        // Destroying the Burst stops it between taps. m_taps counts completed taps.
        for (int i = 0; i < count && !m_stop; ++i) {
            if (wholeChords)
                modifiersDown();
            send(tapped, true);
            if (wholeChords)
                pause();
            send(tapped, false);
            if (wholeChords)
                modifiersUp();
            ++m_taps;
            pause();
        }
        if (!wholeChords)
            modifiersUp();
        XCloseDevice(d, keyboard);
        XCloseDisplay(d);
        // Also set when the connection fails, so finished() alone does not show that any key was
        // sent.
        m_finished = true;
    });
}

Burst::~Burst()
{
    m_stop = true;
    m_thread.join();
}

// The grab is tried on a fresh connection that is closed at once, which drops the grab again. The
// answer only tells whether the server would allow the grab now.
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
    // The map holds max_keypermod slots per modifier for 8 modifiers in a row. For example, with
    // max_keypermod 2, slot 9 belongs to modifier 9 / 2 = 4 (Mod2).
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        if (map->modifiermap[i] == numLock) {
            was = i / map->max_keypermod;
            // Every slot holding Num_Lock is cleared; `was` keeps the last modifier it was found
            // on.
            map->modifiermap[i] = 0;
        }
    }
    if (was >= 0) {
        // The returned map replaces the old one before it is sent and freed. Nothing changes on
        // the server when Num_Lock was on no modifier.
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
    // Only direct children of the root are searched, by the name XFetchName returns, and the
    // search stops at the first match.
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
    // The focus comes back as a window id, or as 0 for None or 1 for PointerRoot; revert is
    // ignored.
    XGetInputFocus(display(), &focus, &revert);
    return focus;
}

} // namespace keyboard
