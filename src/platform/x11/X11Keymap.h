#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <vector>

struct _XDisplay;
struct xcb_connection_t;

namespace vantrel::platform {

// The boundary between the stored key vocabulary (virtual key codes, modifier masks with
// command 256, shift 512, option 2048, control 4096) and X11 (keysyms, keycodes, state bits).
// Keys are matched by keysym, so the key labelled "A" on the user's layout is the A key;
// which ModN bits carry Super, Alt and Num Lock is read from the server's modifier map.
class X11Keymap
{
public:
    static X11Keymap fromXcb(xcb_connection_t *connection);
    static X11Keymap fromXlib(_XDisplay *display);

    // Stored key code <-> keysym (lower-case form for letters); 0 / -1 when there is none.
    static std::uint32_t keysymForKeyCode(qint64 keyCode);
    static qint64 keyCodeForKeysym(std::uint32_t keysym);
    static bool isModifierKeysym(std::uint32_t keysym);

    // The keysym of a keycode's first level; 0 when unknown.
    std::uint32_t keysym(std::uint8_t keycode) const;
    // The first keycode that produces the keysym; 0 when the layout has none.
    std::uint8_t keycode(std::uint32_t keysym) const;

    // X state bits for a stored mask; false when a modifier has no bit on this server.
    bool toState(qint64 modifiers, std::uint16_t *state) const;
    qint64 fromState(std::uint16_t state) const;
    // The state bits a modifier keycode sets while it is held.
    std::uint16_t stateBitsOf(std::uint8_t keycode) const;
    // Lock bits that must not change whether a combination matches (Caps Lock, Num Lock).
    std::uint16_t lockBits() const;
    std::uint16_t numLockBit() const { return m_numLock; }

private:
    void resolveModifiers();

    int m_minKeycode = 0;
    int m_perKeycode = 0;
    std::vector<std::uint32_t> m_keysyms;
    std::array<std::vector<std::uint8_t>, 8> m_modifierKeycodes;
    std::uint16_t m_super = 0;
    std::uint16_t m_alt = 0;
    std::uint16_t m_numLock = 0;
};

} // namespace vantrel::platform
