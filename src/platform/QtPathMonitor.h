#pragma once

#include "core/platform/PathMonitor.h"

namespace vantrel::platform {

// QNetworkInformation where a backend loads (NetworkManager, or the glib backend); without
// one the path counts as satisfied and the probes decide.
class QtPathMonitor : public PathMonitor
{
    Q_OBJECT
public:
    using PathMonitor::PathMonitor;
    void start() override;

private:
    void report();
    bool m_started = false;
};

} // namespace vantrel::platform
