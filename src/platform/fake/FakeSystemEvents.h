#pragma once

#include "core/platform/SystemEvents.h"

namespace vantrel::platform {

// Tests fire the desktop's events by hand.
class FakeSystemEvents : public SystemEvents
{
    Q_OBJECT
public:
    using SystemEvents::SystemEvents;
    void simulateSleep() { Q_EMIT willSleep(); }
    void simulateWake() { Q_EMIT didWake(); }
    void simulateBecameActive() { Q_EMIT becameActive(); }
    void simulateResignedActive() { Q_EMIT resignedActive(); }
};

} // namespace vantrel::platform
