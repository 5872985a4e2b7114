#pragma once

#include "core/platform/KeyTap.h"

namespace vantrel::platform {

// A key observer that tests type into and can break.
class FakeKeyTap : public KeyTap
{
    Q_OBJECT
public:
    using KeyTap::KeyTap;

    bool start() override;
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }
    bool probe() override { return m_available; }

    void setAvailable(bool available) { m_available = available; }
    int startCount() const { return m_startCount; }
    // Delivers a press when running; false when the observer is not running.
    bool press(qint64 keyCode, qint64 modifiers);
    // The observer's connection fails.
    void interrupt();

private:
    bool m_available = true;
    bool m_running = false;
    int m_startCount = 0;
};

} // namespace vantrel::platform
