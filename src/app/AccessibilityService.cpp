/*
 * Tracks whether the platform accessibility layer trusts the application, and signals only when
 * that answer flips. The status is read once at construction, again on refresh, again shortly
 * after a permission prompt, and on every poll tick while monitoring runs. The poll timer is made
 * by startMonitoring and released by stopMonitoring, which the destructor also calls.
 */
#include "app/AccessibilityService.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "core/platform/Accessibility.h"

namespace vantrel {

namespace {
// The delay after the prompt before the status is read again; this one-off recheck happens whether
// or not monitoring runs.
constexpr auto kRecheckAfterRequest = std::chrono::milliseconds(500);
}

AccessibilityService::AccessibilityService(platform::Accessibility *accessibility, std::chrono::milliseconds poll)
    : m_accessibility(PlatformLayers::required(accessibility, "accessibility layer"))
    , m_poll(poll)
{
    // m_granted starts false, so this first reading emits the signal only if access is already
    // granted.
    updateAccessibilityStatus();
}

AccessibilityService::~AccessibilityService()
{
    stopMonitoring();
}


bool AccessibilityService::checkAccessibilityStatus()
{
    // A missing or destroyed layer counts as not granted.
    return m_accessibility && m_accessibility->isTrusted(false);
}

void AccessibilityService::refreshAccessibilityStatus()
{
    updateAccessibilityStatus();
}

void AccessibilityService::requestAccessibilityPermissions()
{
    if (m_accessibility)
        m_accessibility->isTrusted(true);
    // The single shot uses this object as its context, so it is dropped if the service is
    // destroyed before it fires.
    QTimer::singleShot(kRecheckAfterRequest, this, &AccessibilityService::refreshAccessibilityStatus);
}

void AccessibilityService::startMonitoring()
{
    // Any earlier timer is released first, so a second start leaves only one poll running.
    stopMonitoring();
    m_timer = new QTimer(this);
    m_timer->setInterval(m_poll);
    connect(m_timer, &QTimer::timeout, this, &AccessibilityService::updateAccessibilityStatus);
    m_timer->start();
}

void AccessibilityService::stopMonitoring()
{
    // Monitoring may be stopped by a receiver of the status signal the poll timer's own
    // timeout sent: the timer is stopped at once and freed after that signal returns.
    if (m_timer) {
        m_timer->stop();
        m_timer->disconnect(this);
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void AccessibilityService::openAccessibilityPreferences()
{
    if (m_accessibility)
        m_accessibility->openSettings();
}

void AccessibilityService::updateAccessibilityStatus()
{
    const bool granted = checkAccessibilityStatus();
    // Repeated readings with the same answer emit nothing.
    if (granted == m_granted)
        return;
    m_granted = granted;
    Console::line(QStringLiteral("AccessibilityService: Status changed to %1").arg(granted ? "true" : "false"));
    Q_EMIT isAccessibilityGrantedChanged(granted);
}

} // namespace vantrel
