#include "app/StartupChain.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "app/AccessibilityService.h"
#include "core/Console.h"
#include "core/Log.h"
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
    // The session manager exists from here on; the application's start-up started its own
    // observers and its delayed restoration.
    Q_UNUSED(m_services.sessionManager);
    QTimer::singleShot(m_services.authCheckDelay, this, [this] {
        [](QPointer<StartupChain> self, QCoro::Task<void> task) -> QCoro::Task<void> {
            try {
                co_await task;
            } catch (...) {
                qCCritical(Log::app) << "Start-up session check failed";
            }
            if (self)
                Q_EMIT self->finished();
        }(this, checkSessionAndCleanUp());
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
