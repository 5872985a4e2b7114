#include "core/SignalWait.h"

namespace vantrel::detail {

SignalWaitRelay::SignalWaitRelay(QObject *sender, QObject *context, std::chrono::milliseconds timeout)
    : m_sender(sender)
{
    connect(sender, &QObject::destroyed, this, [this] { finish(false); });
    if (context && context != sender)
        connect(context, &QObject::destroyed, this, [this] { finish(false); });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
    m_timer.start(std::max(timeout, std::chrono::milliseconds(0)));
}

void SignalWaitRelay::finish(bool emitted)
{
    if (m_ended)
        return;
    m_ended = true;
    m_emitted = emitted;
    m_timer.stop();
    // Later emissions of the sender no longer reach this wait at all.
    if (m_sender)
        disconnect(m_sender, nullptr, this, nullptr);
    scheduleResume();
}

void SignalWaitRelay::resumeWhenEnded(std::coroutine_handle<> waiting)
{
    m_waiting = waiting;
    scheduleResume();
}

void SignalWaitRelay::scheduleResume()
{
    if (!m_ended || !m_waiting || m_resumeScheduled)
        return;
    m_resumeScheduled = true;
    // Posted to this relay: if the waiting frame (and the relay with it) goes first, the
    // event goes with it.
    QMetaObject::invokeMethod(this, [this] { m_waiting.resume(); }, Qt::QueuedConnection);
}

} // namespace vantrel::detail
