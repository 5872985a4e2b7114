#pragma once

#include <QObject>

namespace vantrel::platform {

// Whether assistive technology may be running in the session. Screen readers take keys of their
// own (Orca takes Insert, or Caps Lock in its laptop layout) before any application sees them.
enum class AssistiveTechnology {
    Off,
    On, // a screen reader or another assistive program may be running
};

// What the desktop says about assistive technology, as it changes while we run. Reading it never
// waits: it is the last word the desktop gave, and Off where the desktop says nothing.
class AssistiveTechnologyStatus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AssistiveTechnology current() const = 0;

Q_SIGNALS:
    void changed(vantrel::platform::AssistiveTechnology now);
};

} // namespace vantrel::platform
