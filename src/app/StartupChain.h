#pragma once

#include "core/Environment.h"

#include <QObject>

#include <QCoroTask>

namespace vantrel {

class AccessibilityService;
class AuthContext;
class ConversationCleanupService;
class SessionSupervisor;

// What runs each time the main window's root view is shown anew: accessibility monitoring
// (asking for the permission when it is missing), then, a moment later, the session check
// and, for a signed-in user, the clean-up of conversation and zero-credit history records.
class StartupChain : public QObject
{
    Q_OBJECT
public:
    struct Services {
        AccessibilityService *accessibility = nullptr;
        SessionSupervisor *session = nullptr;
        AuthContext *auth = nullptr;
        ConversationCleanupService *cleanup = nullptr;
        milliseconds authCheckDelay = milliseconds{1500};
    };

    explicit StartupChain(Services services, QObject *parent = nullptr);

    // The synchronous steps now; the session check and clean-up after the delay, unwaited.
    void run();

Q_SIGNALS:
    // The delayed part ended (tests and the start-up benchmark wait for it).
    void finished();

private:
    QCoro::Task<void> checkSessionAndCleanUp();

    Services m_services;
};

} // namespace vantrel
