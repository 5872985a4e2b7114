#pragma once

#include <QObject>

namespace vantrel::platform {

// What the desktop tells about the session: the machine goes to sleep or woke from it, the
// application became the active one or stopped being it. Signals arrive on the main thread.
class SystemEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void willSleep();
    void didWake();
    void becameActive();
    void resignedActive();
};

} // namespace vantrel::platform
