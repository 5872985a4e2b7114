#include "app/StartupChain.h"

#include "account/AuthContext.h"
#include "app/AccessibilityService.h"
#include "core/Console.h"
#include "core/Launch.h"
#include "history/ConversationCleanupService.h"

#include <QPointer>
#include <QTimer>

namespace vantrel {

StartupChain::StartupChain(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

void StartupChain::run()
{
    m_services.accessibility->startMonitoring();
    if (!m_services.accessibility->isAccessibilityGranted())
        m_services.accessibility->requestAccessibilityPermissions();
    // The session manager exists already: the composition root made it, and launching starts
    // its observers, its periodic check and its delayed restoration.
    QTimer::singleShot(m_services.authCheckDelay, this, [this] {
        launch(checkSessionAndCleanUp(), this, [this] { Q_EMIT finished(); });
    });
}

QCoro::Task<void> StartupChain::checkSessionAndCleanUp()
{
    QPointer<StartupChain> self(this);
    co_await m_services.auth->checkAuthenticationStatus();
    if (!self || !m_services.auth->isAuthenticated())
        co_return;
    Console::line(QStringLiteral("🧹 Starting conversation cleanup for authenticated user..."));
    co_await m_services.cleanup->cleanupZeroCreditConversationRecords();
    if (!self)
        co_return;
    Console::line(QStringLiteral("🧹 Starting enhanced cleanup of all zero-credit records..."));
    co_await m_services.cleanup->cleanupAllZeroCreditRecords();
}

} // namespace vantrel
