#pragma once

#include "core/platform/AssistiveTechnologyStatus.h"

namespace vantrel::platform {

// A desktop on which tests start and stop a screen reader.
class FakeAssistiveTechnologyStatus : public AssistiveTechnologyStatus
{
    Q_OBJECT
public:
    using AssistiveTechnologyStatus::AssistiveTechnologyStatus;

    AssistiveTechnology current() const override { return m_current; }

    void set(AssistiveTechnology now)
    {
        if (now == m_current)
            return;
        m_current = now;
        Q_EMIT changed(now);
    }

private:
    AssistiveTechnology m_current = AssistiveTechnology::Off;
};

} // namespace vantrel::platform
