#pragma once

#include <QObject>
#include <QPointer>

namespace vantrel {

namespace platform {
class AccessibilityBridge;
class AssistiveTechnologyStatus;
enum class AssistiveTechnology;
}

// Puts the application's windows on the accessibility bus when the desktop turns assistive
// technology on while the application runs (a screen reader started after it), which the toolkit
// does not notice by itself. Without assistive technology it does nothing at all.
class AccessibilityBusJoin : public QObject
{
    Q_OBJECT
public:
    AccessibilityBusJoin(platform::AssistiveTechnologyStatus *status, platform::AccessibilityBridge *bridge);

private:
    void follow(platform::AssistiveTechnology now);

    QPointer<platform::AccessibilityBridge> m_bridge;
};

} // namespace vantrel
