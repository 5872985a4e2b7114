#include "platform/x11/X11KeyTap.h"

#include "platform/x11/X11RawInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace vantrel::platform {

X11KeyTap::X11KeyTap(QObject *parent)
    : KeyTap(parent)
    // Names the observer's connection so it can be found among the server's clients.
    , m_input(new X11RawInput({XI_RawKeyPress, XI_RawKeyRelease}, QByteArrayLiteral("vantrel key observer"), this))
{
    connect(m_input, &X11RawInput::rawEvent, this,
            [this](int type, int detail, int flags, int, unsigned long) { handleRawKey(type, detail, flags); });
    connect(m_input, &X11RawInput::mappingChanged, this,
            [this] { m_keymap = X11Keymap::fromXlib(m_input->display()); });
    connect(m_input, &X11RawInput::interrupted, this, [this] {
        m_held.clear();
        Q_EMIT interrupted();
    });
}

X11KeyTap::~X11KeyTap() = default;

bool X11KeyTap::isRunning() const
{
    return m_input->isRunning();
}

bool X11KeyTap::probe()
{
    return m_input->probe();
}

bool X11KeyTap::start()
{
    if (m_input->isRunning())
        return true;
    if (!m_input->start())
        return false;
    Display *display = m_input->display();
    m_keymap = X11Keymap::fromXlib(display);
    // Modifiers already held when observing starts still count for the next press.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    m_held.clear();
    for (int code = 0; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8)))
            m_held.insert(code);
    }
    m_input->catchUp();
    return m_input->isRunning();
}

void X11KeyTap::stop()
{
    m_input->pause();
}

void X11KeyTap::handleRawKey(int type, int keycode, int flags)
{
    if (keycode < 0 || keycode > 255)
        return;
    if (type == XI_RawKeyRelease) {
        m_held.remove(keycode);
        return;
    }
    if (flags & XIKeyRepeat)
        return;
    m_held.insert(keycode);
    const std::uint32_t keysym = m_keymap.keysym(std::uint8_t(keycode));
    if (X11Keymap::isModifierKeysym(keysym))
        return;
    std::uint16_t state = 0;
    for (const int held : std::as_const(m_held)) {
        if (held != keycode)
            state |= m_keymap.stateBitsOf(std::uint8_t(held));
    }
    Q_EMIT keyPressed(X11Keymap::keyCodeForKeysym(keysym), m_keymap.fromState(state));
}

} // namespace vantrel::platform
