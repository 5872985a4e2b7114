#pragma once

#include <QObject>

namespace vantrel::platform {

// What the desktop tells about the session: the machine woke from sleep, the application
// became the active one. Signals arrive on the main thread.
class SystemEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void didWake();
    void becameActive();
};

} // namespace vantrel::platform
