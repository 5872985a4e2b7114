/*
 * A fake path monitor: start records that it ran and, unless built otherwise, reports a satisfied
 * Ethernet path at once; setPath emits any path a test gives.
 */
#include "platform/fake/FakePathMonitor.h"

namespace vantrel::platform {

FakePathMonitor::FakePathMonitor(bool reportSatisfiedOnStart, QObject *parent)
    : PathMonitor(parent)
    , m_reportOnStart(reportSatisfiedOnStart)
{
}

void FakePathMonitor::start()
{
    m_started = true;
    if (m_reportOnStart)
        Q_EMIT pathUpdated(NetworkPath{true, {NetworkPath::Interface::Ethernet}});
}

void FakePathMonitor::setPath(const NetworkPath &path)
{
    Q_EMIT pathUpdated(path);
}

} // namespace vantrel::platform
