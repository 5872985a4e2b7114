#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

// Real key presses through XTest on a connection of the test's own, as a user's keyboard
// would make them; and a client that competes for grabs. Kept apart from the test so the X11
// headers' macros stay out of Qt code.
namespace keyboard {

// Names are X keysym names ("Super_L", "k", "Control_L").
void press(const QString &keysym);
void release(const QString &keysym);
// Switches the keyboard layout ("us", "de") as setxkbmap does; the names above then follow it.
bool setLayout(const QString &layout);
// The same from the X server's own keyboard (Xvfb's), as a physical keyboard sends them: not
// through the XTest device that press() and every synthetic input use.
void pressOnKeyboard(const QString &keysym);
void releaseOnKeyboard(const QString &keysym);
// Whether the XTest device holds any key down.
bool xtestHoldsKeys();
// Holds the modifiers, taps the key, lets go again.
void chord(const QStringList &modifiers, const QString &key);

// Another client that grabs Super+key on the root window while it lives (with Caps Lock
// held, when asked); held() tells whether the server gave it the grab.
class Rival
{
public:
    explicit Rival(const QString &key, bool withCapsLock = false);
    ~Rival();
    bool held() const { return m_held; }
private:
    void *m_display = nullptr;
    bool m_held = false;
};

// Another client that takes the keys for itself whatever modifiers are held, as a screen reader
// takes the key it uses as its own modifier (Orca: Insert, or Caps Lock in its laptop layout):
// while it lives, no application receives a press of them. held() tells whether the server gave
// it every one.
class Taker
{
public:
    explicit Taker(const QStringList &keys);
    ~Taker();
    Taker(const Taker &) = delete;
    Taker &operator=(const Taker &) = delete;
    bool held() const { return m_held; }
private:
    void *m_display = nullptr;
    bool m_held = false;
};

// Another program that keeps pressing and releasing the key, with the modifiers held, as fast
// as its own connection goes (XTest, from a thread of its own) until it is destroyed: a remote
// desktop or a second quick press whose keys may reach the server at any moment.
class Tapper
{
public:
    Tapper(const QStringList &modifiers, const QString &key);
    ~Tapper();
    Tapper(const Tapper &) = delete;
    Tapper &operator=(const Tapper &) = delete;
    int taps() const { return m_taps; }
private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_taps{0};
    std::thread m_thread;
};

// A user's burst on their own keyboard (the X server's, not XTest's), from a thread and a
// connection of its own, as a keyboard's input reaches the server whatever the application does
// meanwhile. Presses the shortcut `count` times with pauses drawn from [minApartMs, maxApartMs]
// (by a fixed seed: every run the same pauses).
class Burst
{
public:
    enum class Presses {
        // The modifiers are held for the whole burst, the key tapped again and again.
        KeyOnly,
        // Every press is the whole chord: the modifiers down one after the other, the key down
        // and up, the modifiers up in reverse order; each of these a pause after the one before.
        WholeChords,
    };
    Burst(const QStringList &modifiers, const QString &key, int count, int minApartMs, int maxApartMs,
          unsigned int seed, Presses presses = Presses::KeyOnly);
    ~Burst();
    Burst(const Burst &) = delete;
    Burst &operator=(const Burst &) = delete;
    bool finished() const { return m_finished; }
    int taps() const { return m_taps; }
private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_taps{0};
    std::thread m_thread;
};

// Whether another client could grab the key with exactly these modifier bits now.
bool grabbable(const QString &key, unsigned int modifierBits);

// Moves the Num_Lock key to modifier index `mod` (0 Shift … 3 Mod1 … 7 Mod5); returns the index
// it was on before, or -1 when the layout has no Num_Lock key on a modifier.
int moveNumLock(int mod);

// Kills the client that owns the top-level window of that name; false when there is none.
bool killClientOwning(const QString &windowName);

// The window that has the keyboard focus (0 for none, 1 for PointerRoot).
unsigned long focusedWindow();

} // namespace keyboard
