/*
 * Keeps hot-key grabs in a map from id to key code and modifiers and refuses them as a display
 * would. hotKeyPressed fires when a test presses a grabbed combination.
 */
#include "platform/fake/FakeHotKeyCenter.h"

namespace vantrel::platform {

int FakeHotKeyCenter::registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers)
{
    // Counted before any refusal, so refused attempts show in grabAttempts.
    ++m_grabAttempts;
    if (!m_available)
        return Unavailable;
    // The refusals come in order: unavailable, id already held, combination taken by another
    // client, then combination held under another id.
    if (m_grabs.contains(id))
        return Duplicate;
    const Combination combination{keyCode, modifiers};
    if (m_taken.contains(combination))
        return Taken;
    for (const auto &held : std::as_const(m_grabs)) {
        if (held == combination)
            return Taken; // the display refuses a second grab of one combination
    }
    m_grabs.insert(id, combination);
    return NoError;
}

void FakeHotKeyCenter::unregisterHotKey(quint32 id)
{
    m_grabs.remove(id);
}

bool FakeHotKeyCenter::press(quint32 keyCode, quint32 modifiers)
{
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it.value() == Combination{keyCode, modifiers}) {
            Q_EMIT hotKeyPressed(it.key());
            return true;
        }
    }
    return false;
}

} // namespace vantrel::platform
