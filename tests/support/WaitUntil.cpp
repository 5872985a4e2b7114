#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace vantrel::testing {

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The loop sleeps in the dispatcher until something happens, so an event is checked for as
    // soon as it is handled; the tick wakes it for conditions that change without an event of
    // this process (another process's window, a file).
    QTimer tick;
    tick.start(2);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace vantrel::testing
