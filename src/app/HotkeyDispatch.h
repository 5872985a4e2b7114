#pragma once

#include <QObject>

namespace vantrel {

// Keeps the global hot keys in step with the shortcut list and runs a shortcut when its keys
// are pressed. The delegate owns one and sets it up at launch, right after the tray menu.
class HotkeyDispatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Observers, the first registration and the periodic one.
    virtual void setupGlobalHotkeys() = 0;
};

} // namespace vantrel
