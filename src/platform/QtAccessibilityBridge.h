#pragma once

#include "core/platform/AccessibilityBridge.h"

namespace vantrel::platform {

// Qt's own AT-SPI bridge. Qt 6.4 reads the desktop's switches only when the bus launcher
// appears, so a screen reader started after the application would never hear it: asked to read
// them again, this has Qt's bridge do what it does when the launcher appears. That step is
// Qt's private code; a Qt build other than the one compiled against is left alone, with a line
// in the log.
class QtAccessibilityBridge : public AccessibilityBridge
{
    Q_OBJECT
public:
    using AccessibilityBridge::AccessibilityBridge;

    bool isServing() const override;
    void readSwitchesAgain() override;
};

} // namespace vantrel::platform
