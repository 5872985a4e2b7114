#pragma once

#include "core/platform/ScreenReaderPresence.h"

namespace vantrel::platform {

// A desktop on which tests start and stop a screen reader.
class FakeScreenReaderPresence : public ScreenReaderPresence
{
    Q_OBJECT
public:
    using ScreenReaderPresence::ScreenReaderPresence;

    ScreenReader current() const override { return m_current; }

    void set(ScreenReader now)
    {
        if (now == m_current)
            return;
        m_current = now;
        Q_EMIT changed(now);
    }

private:
    ScreenReader m_current = ScreenReader::Absent;
};

} // namespace vantrel::platform
