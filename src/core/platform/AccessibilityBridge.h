#pragma once

#include <QObject>

namespace vantrel::platform {

// The toolkit's link between the application's windows and the session's accessibility bus, the
// only way a screen reader reaches them. The toolkit decides by itself whether to serve the bus,
// from the desktop's assistive-technology switches; it may read them only once.
class AccessibilityBridge : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The windows are on the bus: a screen reader hears them.
    virtual bool isServing() const = 0;
    // The switches are on now: has the toolkit read them again and join the bus. Returns at once;
    // joining takes a few round trips. Where the toolkit offers no way to, it says so in the log
    // and nothing changes.
    virtual void readSwitchesAgain() = 0;
};

} // namespace vantrel::platform
