#include "platform/x11/X11Keymap.h"

#include "core/platform/VirtualKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace vantrel::platform {

namespace {

// Keys beyond the character table that a key press can name.
constexpr std::array<std::pair<qint64, std::uint32_t>, 29> kNamedKeys{{
    {36, XK_Return},    {48, XK_Tab},        {49, XK_space},     {51, XK_BackSpace},
    {53, XK_Escape},    {117, XK_Delete},    {115, XK_Home},     {119, XK_End},
    {116, XK_Prior},    {121, XK_Next},      {123, XK_Left},     {124, XK_Right},
    {125, XK_Down},     {126, XK_Up},        {50, XK_grave},     {122, XK_F1},
    {120, XK_F2},       {99, XK_F3},         {118, XK_F4},       {96, XK_F5},
    {97, XK_F6},        {98, XK_F7},         {100, XK_F8},       {101, XK_F9},
    {109, XK_F10},      {103, XK_F11},       {111, XK_F12},      {76, XK_KP_Enter},
    {114, XK_Insert},
}};

constexpr std::uint16_t kShift = 1 << 0;
constexpr std::uint16_t kLock = 1 << 1;
constexpr std::uint16_t kControl = 1 << 2;

} // namespace

std::uint32_t X11Keymap::keysymForKeyCode(qint64 keyCode)
{
    for (const auto &[code, keysym] : kNamedKeys) {
        if (code == keyCode)
            return keysym;
    }
    for (const auto &[character, code] : VirtualKeys::characterKeys) {
        // The character keys are Latin-1, whose keysyms are their code points.
        if (code == keyCode)
            return std::uint32_t(static_cast<unsigned char>(character));
    }
    return 0;
}

qint64 X11Keymap::keyCodeForKeysym(std::uint32_t keysym)
{
    KeySym lower = 0;
    KeySym upper = 0;
    XConvertCase(keysym, &lower, &upper);
    for (const auto &[code, named] : kNamedKeys) {
        if (named == lower)
            return code;
    }
    if (lower < 0x100) {
        for (const auto &[character, code] : VirtualKeys::characterKeys) {
            if (static_cast<unsigned char>(character) == lower)
                return code;
        }
    }
    return -1;
}

bool X11Keymap::isModifierKeysym(std::uint32_t keysym)
{
    switch (keysym) {
    case XK_Shift_L: case XK_Shift_R: case XK_Control_L: case XK_Control_R:
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R:
    case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R:
    case XK_ISO_Level3_Shift: case XK_ISO_Level5_Shift: case XK_Mode_switch:
    case XK_Caps_Lock: case XK_Num_Lock: case XK_Shift_Lock:
        return true;
    default:
        return false;
    }
}

X11Keymap X11Keymap::fromXcb(xcb_connection_t *connection)
{
    X11Keymap map;
    if (!connection)
        return map;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    map.m_minKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto keyboardCookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, count);
    auto modifierCookie = xcb_get_modifier_mapping(connection);
    if (auto *reply = xcb_get_keyboard_mapping_reply(connection, keyboardCookie, nullptr)) {
        map.m_perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        map.m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }
    if (auto *reply = xcb_get_modifier_mapping_reply(connection, modifierCookie, nullptr)) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        for (int mod = 0; mod < 8; ++mod) {
            for (int i = 0; i < reply->keycodes_per_modifier; ++i) {
                if (const auto code = codes[mod * reply->keycodes_per_modifier + i])
                    map.m_modifierKeycodes[mod].push_back(code);
            }
        }
        std::free(reply);
    }
    map.resolveModifiers();
    return map;
}

X11Keymap X11Keymap::fromXlib(Display *display)
{
    X11Keymap map;
    if (!display)
        return map;
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    map.m_minKeycode = minKeycode;
    int perKeycode = 0;
    if (KeySym *syms = XGetKeyboardMapping(display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode)) {
        map.m_perKeycode = perKeycode;
        map.m_keysyms.assign(syms, syms + (maxKeycode - minKeycode + 1) * perKeycode);
        XFree(syms);
    }
    if (XModifierKeymap *mods = XGetModifierMapping(display)) {
        for (int mod = 0; mod < 8; ++mod) {
            for (int i = 0; i < mods->max_keypermod; ++i) {
                if (const auto code = mods->modifiermap[mod * mods->max_keypermod + i])
                    map.m_modifierKeycodes[mod].push_back(code);
            }
        }
        XFreeModifiermap(mods);
    }
    map.resolveModifiers();
    return map;
}

std::uint32_t X11Keymap::keysym(std::uint8_t keycode) const
{
    const int index = (int(keycode) - m_minKeycode) * m_perKeycode;
    if (m_perKeycode <= 0 || index < 0 || index >= int(m_keysyms.size()))
        return 0;
    return m_keysyms[index];
}

std::uint8_t X11Keymap::keycode(std::uint32_t wanted) const
{
    if (m_perKeycode <= 0 || wanted == 0)
        return 0;
    // The unshifted level first, so "a" finds the A key rather than a key whose shift gives it.
    for (int level = 0; level < m_perKeycode; ++level) {
        for (std::size_t i = level; i < m_keysyms.size(); i += m_perKeycode) {
            if (m_keysyms[i] == wanted)
                return std::uint8_t(m_minKeycode + int(i) / m_perKeycode);
        }
    }
    return 0;
}

void X11Keymap::resolveModifiers()
{
    m_super = m_alt = m_numLock = 0;
    // Mod1..Mod5 carry what the layout assigns; Shift, Lock and Control are fixed.
    for (int mod = 3; mod < 8; ++mod) {
        for (const auto code : m_modifierKeycodes[mod]) {
            for (int level = 0; level < m_perKeycode; ++level) {
                const std::size_t index = std::size_t((code - m_minKeycode) * m_perKeycode + level);
                if (index >= m_keysyms.size())
                    break;
                switch (m_keysyms[index]) {
                case XK_Super_L: case XK_Super_R: m_super |= std::uint16_t(1 << mod); break;
                case XK_Alt_L: case XK_Alt_R: m_alt |= std::uint16_t(1 << mod); break;
                case XK_Num_Lock: m_numLock |= std::uint16_t(1 << mod); break;
                default: break;
                }
            }
        }
    }
    // Neither Super nor Alt may share a bit with Num Lock, or a lock would read as a modifier.
    m_super &= std::uint16_t(~m_numLock);
    m_alt &= std::uint16_t(~m_numLock);
}

bool X11Keymap::toState(qint64 modifiers, std::uint16_t *state) const
{
    std::uint16_t bits = 0;
    if (modifiers & VirtualKeys::shiftMask)
        bits |= kShift;
    if (modifiers & VirtualKeys::controlMask)
        bits |= kControl;
    if (modifiers & VirtualKeys::commandMask) {
        if (!m_super)
            return false;
        bits |= std::uint16_t(m_super & -m_super); // the lowest bit that carries Super
    }
    if (modifiers & VirtualKeys::optionMask) {
        if (!m_alt)
            return false;
        bits |= std::uint16_t(m_alt & -m_alt);
    }
    *state = bits;
    return true;
}

qint64 X11Keymap::fromState(std::uint16_t state) const
{
    qint64 mask = 0;
    if (state & m_super)
        mask |= VirtualKeys::commandMask;
    if (state & m_alt)
        mask |= VirtualKeys::optionMask;
    if (state & kControl)
        mask |= VirtualKeys::controlMask;
    if (state & kShift)
        mask |= VirtualKeys::shiftMask;
    return mask;
}

std::uint16_t X11Keymap::stateBitsOf(std::uint8_t keycode) const
{
    std::uint16_t bits = 0;
    for (int mod = 0; mod < 8; ++mod) {
        for (const auto code : m_modifierKeycodes[mod]) {
            if (code == keycode)
                bits |= std::uint16_t(1 << mod);
        }
    }
    return bits & std::uint16_t(~(kLock | m_numLock));
}

std::uint16_t X11Keymap::lockBits() const
{
    return kLock | m_numLock;
}

} // namespace vantrel::platform
