#pragma once

#include "platform/SystemEvents.h"

namespace vantrel::platform {

// Tests fire the desktop's events by hand.
class FakeSystemEvents : public SystemEvents
{
    Q_OBJECT
public:
    using SystemEvents::SystemEvents;
    void simulateWake() { Q_EMIT didWake(); }
    void simulateBecameActive() { Q_EMIT becameActive(); }
};

} // namespace vantrel::platform
