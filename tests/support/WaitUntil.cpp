#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

namespace vantrel::testing {

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs, const std::source_location &where)
{
    QDeadlineTimer deadline(timeoutMs);
    // The loop sleeps in the dispatcher until something happens, so an event is checked for as
    // soon as it is handled; the tick wakes it for conditions that change without an event of
    // this process (another process's window, a file). Every 10 ms: soon enough for them, and
    // seldom enough that a waiting test leaves the cores to the processes it waits on.
    QTimer tick;
    tick.start(10);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "waitUntil: gave up after %d ms at %s:%u\n", timeoutMs, where.file_name(),
                         static_cast<unsigned>(where.line()));
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace vantrel::testing
