#include "core/TaskQueue.h"

namespace vantrel {

bool TaskQueue::tryTake()
{
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

void TaskQueue::release()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight on; the piece that ends unwinds before the next one runs.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace vantrel
