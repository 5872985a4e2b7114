#include "app/StartupChain.h"

#include "account/AuthContext.h"
#include "account/SessionSupervisor.h"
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
    // The session supervisor exists already: the composition root made and started it. The
    // check below joins its start check (or runs it, when it has not come yet).
    QTimer::singleShot(m_services.authCheckDelay, this, [this] {
        launch(checkSessionAndCleanUp(), this, [this] { Q_EMIT finished(); });
    });
}

QCoro::Task<void> StartupChain::checkSessionAndCleanUp()
{
    QPointer<StartupChain> self(this);
    co_await m_services.session->checkAtStart();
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
