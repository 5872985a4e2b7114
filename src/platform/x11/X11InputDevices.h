#pragma once

#include <QSet>

struct _XDisplay;

namespace vantrel::platform {

// The server's input devices one by one, below the master keyboard everybody sees.
class X11InputDevices
{
public:
    X11InputDevices() = delete;

    // The slave keyboards synthetic input goes through (XTest's, one per master keyboard),
    // or all the others: the keyboards people type on.
    static QSet<int> keyboards(_XDisplay *display, bool synthetic);
    // Adds the keys down on those devices (each device keeps its own) to the key bit map.
    static void addKeysDown(_XDisplay *display, const QSet<int> &deviceIds, char keys[32]);
};

} // namespace vantrel::platform
