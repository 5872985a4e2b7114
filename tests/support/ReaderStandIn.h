#pragma once

#include "X11Keyboard.h"

#include <QString>

#include <optional>

namespace vantrel::testing {

// A client of the accessibility bus's registry as the desktop sees it: it listens to the
// applications (a focus listener), and a screen reader also takes keys of its own before any
// application sees them (Orca at its defaults takes Insert, in its laptop layout Caps Lock):
// held here, and registered with the bus's key controller as a listener that may consume keys, as
// Orca registers its own. Something that only listens (an on-screen keyboard following the focus,
// an accessibility inspector) takes no key. It leaves the bus when destroyed.
class ReaderStandIn
{
public:
    enum class Kind { ScreenReader, ListenerOnly };
    // Whether it sets the session's IsEnabled as Orca does when it starts (and clears it when it
    // leaves), or leaves the session's status to the test.
    enum class SessionFlag { SetsEnabled, Untouched };

    explicit ReaderStandIn(Kind kind = Kind::ScreenReader, SessionFlag flag = SessionFlag::SetsEnabled);
    ~ReaderStandIn();
    ReaderStandIn(const ReaderStandIn &) = delete;
    ReaderStandIn &operator=(const ReaderStandIn &) = delete;
    bool running() const
    {
        return m_listening && (!m_keys || (m_keys->held() && m_takesKeys)) && (m_flag == SessionFlag::Untouched || m_enabled);
    }

    // Sets a property of the session's accessibility status (org.a11y.Status: IsEnabled, which
    // Orca sets when it starts, or ScreenReaderEnabled, the desktop's screen-reader switch) on the
    // launcher of the accessibility bus, as they do.
    static bool setAccessibilityStatus(const QString &property, bool value);

private:
    SessionFlag m_flag;
    std::optional<keyboard::Taker> m_keys;
    bool m_takesKeys = false;
    bool m_listening = false;
    bool m_enabled = false;
};

} // namespace vantrel::testing
