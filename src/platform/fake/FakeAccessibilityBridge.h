#pragma once

#include "core/platform/AccessibilityBridge.h"

namespace vantrel::platform {

// A toolkit bridge that joins the bus whenever it is asked to read the switches again.
class FakeAccessibilityBridge : public AccessibilityBridge
{
    Q_OBJECT
public:
    using AccessibilityBridge::AccessibilityBridge;

    bool isServing() const override { return m_serving; }
    void readSwitchesAgain() override
    {
        ++m_rereads;
        m_serving = true;
    }

    int rereads() const { return m_rereads; }

private:
    bool m_serving = false;
    int m_rereads = 0;
};

} // namespace vantrel::platform
