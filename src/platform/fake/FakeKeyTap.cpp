/*
 * A fake key observer: start succeeds only while available, presses arrive only while running, and
 * interrupt stops it and signals the loss.
 */
#include "platform/fake/FakeKeyTap.h"

namespace vantrel::platform {

bool FakeKeyTap::start()
{
    if (m_running)
        return true;
    // Only starts from a stopped state are counted.
    ++m_startCount;
    m_running = m_available;
    return m_running;
}

bool FakeKeyTap::press(qint64 keyCode, qint64 modifiers)
{
    if (!m_running)
        return false;
    Q_EMIT keyPressed(keyCode, modifiers);
    return true;
}

void FakeKeyTap::interrupt()
{
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT interrupted();
}

} // namespace vantrel::platform
