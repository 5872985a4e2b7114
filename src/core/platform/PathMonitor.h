#pragma once

#include <QList>
#include <QObject>

namespace vantrel::platform {

struct NetworkPath {
    enum class Interface { Wifi, Cellular, Ethernet, Other };
    bool satisfied = false;
    QList<Interface> interfaces;
};

// Reports the machine's network path: once after start(), then on every change.
class PathMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;

Q_SIGNALS:
    void pathUpdated(const vantrel::platform::NetworkPath &path);
};

} // namespace vantrel::platform
