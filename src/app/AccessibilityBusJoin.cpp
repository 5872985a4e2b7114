#include "app/AccessibilityBusJoin.h"

#include "core/Environment.h"
#include "core/platform/AccessibilityBridge.h"
#include "core/platform/AssistiveTechnologyStatus.h"

namespace vantrel {

AccessibilityBusJoin::AccessibilityBusJoin(platform::AssistiveTechnologyStatus *status,
                                           platform::AccessibilityBridge *bridge)
    : m_bridge(PlatformLayers::required(bridge, "accessibility bridge"))
{
    PlatformLayers::required(status, "assistive technology status");
    connect(status, &platform::AssistiveTechnologyStatus::changed, this, &AccessibilityBusJoin::follow);
    follow(status->current());
}

void AccessibilityBusJoin::follow(platform::AssistiveTechnology now)
{
    // Once on the bus the toolkit stays there: a reader that stops and starts again still hears it.
    if (now == platform::AssistiveTechnology::On && m_bridge && !m_bridge->isServing())
        m_bridge->readSwitchesAgain();
}

} // namespace vantrel
