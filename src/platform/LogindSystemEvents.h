#pragma once

#include "core/platform/SystemEvents.h"

namespace vantrel::platform {

// Wake from sleep through logind's PrepareForSleep on the system bus (a machine without
// logind or without a system bus simply never reports a wake), and "became active" through
// the GUI application's state.
class LogindSystemEvents : public SystemEvents
{
    Q_OBJECT
public:
    explicit LogindSystemEvents(QObject *parent = nullptr);

    bool watchingSleep() const { return m_watchingSleep; }

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep);

private:
    void watchSleep();

    bool m_watchingSleep = false;
    bool m_active = false;
};

} // namespace vantrel::platform
