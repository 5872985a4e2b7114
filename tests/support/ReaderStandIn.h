#pragma once

#include "X11Keyboard.h"

#include <QString>

#include <optional>

namespace vantrel::testing {

// A screen reader as the desktop sees it: a client of the accessibility bus's registry that
// listens to the applications (a focus listener) and takes keys of its own before any
// application sees them (Orca at its defaults takes Insert, in its laptop layout Caps Lock),
// held here and registered with the bus's key controller as a listener that may consume keys, as
// Orca registers its own. It sets the session's IsEnabled as Orca does, and clears it and
// leaves the bus when destroyed.
class ReaderStandIn
{
public:
    ReaderStandIn();
    ~ReaderStandIn();
    ReaderStandIn(const ReaderStandIn &) = delete;
    ReaderStandIn &operator=(const ReaderStandIn &) = delete;
    bool running() const { return m_listening && m_enabled && m_keys.held() && m_takesKeys; }

    // Sets a property of the session's accessibility status (org.a11y.Status: IsEnabled, or
    // ScreenReaderEnabled) on the launcher of the accessibility bus.
    static bool setAccessibilityStatus(const QString &property, bool value);

private:
    keyboard::Taker m_keys;
    bool m_takesKeys = false;
    bool m_listening = false;
    bool m_enabled = false;
};

} // namespace vantrel::testing
