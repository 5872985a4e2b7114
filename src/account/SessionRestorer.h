#pragma once

#include "account/FirebaseUser.h"
#include "core/Environment.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

class KeychainManager;
class SessionValidator;

// Restores the session kept in the keychain: checks it with the validator (up to three times,
// pausing between attempts) and hands it to the session in memory, or rejects it. It holds no
// state of its own: the keychain, the validator, the session and the pause are given, so a
// restoration can be run against scripted answers without any timer.
class SessionRestorer : public QObject
{
    Q_OBJECT
public:
    // The session in memory, which a restoration reads and changes.
    struct Session {
        std::function<std::optional<QString>()> currentEmail; // none while nobody is signed in
        std::function<bool()> isAuthenticated;
        std::function<void(const FirebaseUser &)> adopt;
        std::function<QCoro::Task<void>()> reject; // the backend refused the stored token
    };
    // Waits between two attempts.
    using Pause = std::function<QCoro::Task<void>(milliseconds)>;

    static constexpr int maxRetryAttempts = 3;

    // The retry pauses are the environment's; without a pause, a timer waits them.
    SessionRestorer(KeychainManager *keychain, SessionValidator *validator, Session session, Pause pause = {},
                    QObject *parent = nullptr);

    // True when the stored session was adopted. A session kept while the internet or the
    // backend cannot be reached counts as adopted. When the stored session or the one in
    // memory changes while this waits, the session in memory stays and its state is the
    // answer.
    QCoro::Task<bool> restore();

private:
    QPointer<KeychainManager> m_keychain;
    QPointer<SessionValidator> m_validator;
    Session m_session;
    Pause m_pause;
};

} // namespace vantrel
