#pragma once

#include <QObject>

namespace vantrel::platform {

// Whether a screen reader runs in the session now. A reader takes keys of its own (Orca takes
// Insert, or Caps Lock in its laptop layout) before the application in front sees them, and
// tells the user what each keystroke did there.
enum class ScreenReader {
    Absent,
    Running,
};

// What runs, as it changes while we run. Reading it never waits: it is the last word the desktop
// gave, and Absent where the desktop says nothing.
class ScreenReaderPresence : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ScreenReader current() const = 0;

Q_SIGNALS:
    void changed(vantrel::platform::ScreenReader now);
};

} // namespace vantrel::platform
