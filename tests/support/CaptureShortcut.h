#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vantrel::testing {

class TestEnvironment;

// The capture alone on the X server, as a shortcut runs it: Super+Shift+K registered with the
// world's hot keys captures the selection of the window in front, and nothing else happens.
class CaptureShortcut
{
public:
    // Registers the keys; registered() tells whether the server gave them.
    explicit CaptureShortcut(TestEnvironment &world);
    bool registered() const { return m_registered; }

    // Presses the whole shortcut as a user does and lets go of it once its capture is in and the
    // user's clipboard is back: the captured text, or none when no capture came within 10 s.
    std::optional<QString> press();
    const QList<QString> &captures() const { return m_captures; }

private:
    TestEnvironment &m_world;
    QList<QString> m_captures;
    bool m_registered = false;
};

} // namespace vantrel::testing
