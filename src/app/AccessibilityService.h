#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace vantrel {

namespace platform {
class Accessibility;
}

// Whether the session lets the application post the copy keystroke, kept current by a poll
// while monitoring runs.
class AccessibilityService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAccessibilityGranted READ isAccessibilityGranted NOTIFY isAccessibilityGrantedChanged)
public:
    // While monitoring, the status is asked again every poll.
    AccessibilityService(platform::Accessibility *accessibility, std::chrono::milliseconds poll);
    ~AccessibilityService() override;

    bool isAccessibilityGranted() const { return m_granted; }
    // Runs the trust test without the prompt; changes nothing.
    bool checkAccessibilityStatus();
    void refreshAccessibilityStatus();
    void requestAccessibilityPermissions();
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_timer != nullptr; }
    void openAccessibilityPreferences();

Q_SIGNALS:
    void isAccessibilityGrantedChanged(bool granted);

private:
    void updateAccessibilityStatus();

    QPointer<platform::Accessibility> m_accessibility;
    const std::chrono::milliseconds m_poll;
    bool m_granted = false;
    QTimer *m_timer = nullptr;
};

} // namespace vantrel
