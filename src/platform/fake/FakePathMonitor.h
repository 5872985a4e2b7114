#pragma once

#include "core/platform/PathMonitor.h"

namespace vantrel::platform {

// Tests drive the path by hand; start() reports the initial path when one is set.
class FakePathMonitor : public PathMonitor
{
    Q_OBJECT
public:
    explicit FakePathMonitor(bool reportSatisfiedOnStart = true, QObject *parent = nullptr);
    void start() override;
    void setPath(const NetworkPath &path);
    bool started() const { return m_started; }

private:
    bool m_reportOnStart;
    bool m_started = false;
};

} // namespace vantrel::platform
