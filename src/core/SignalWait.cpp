#include "core/SignalWait.h"

namespace vantrel::detail {

SignalWaitRelay::SignalWaitRelay(QObject *sender, std::chrono::milliseconds timeout)
    : m_sender(sender)
{
    connect(sender, &QObject::destroyed, this, &SignalWaitRelay::finish);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SignalWaitRelay::finish);
    m_timer.start(timeout);
}

void SignalWaitRelay::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    // Later emissions of the sender no longer reach the waiting coroutine.
    if (m_sender)
        disconnect(m_sender, nullptr, this, nullptr);
    Q_EMIT finished();
}

} // namespace vantrel::detail
