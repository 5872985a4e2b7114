#pragma once

#include "account/FirebaseUser.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

class KeychainManager;
class SessionValidator;

// Restores the session kept in the keychain: reads it once, checks it with the validator (up to
// three times, pausing between attempts while the backend fails) and hands it to the session in
// memory. It holds no state of its own: the keychain, the validator, the session, the waits and
// the pause are given, so a restoration can be run against scripted answers without any timer.
class SessionRestorer : public QObject
{
    Q_OBJECT
public:
    // The session in memory, which a restoration reads and changes.
    struct Session {
        std::function<std::optional<QString>()> currentEmail; // none while nobody is signed in
        std::function<bool()> isAuthenticated;
        std::function<void(const FirebaseUser &)> adopt;
        // Moves on every sign-in, sign-out and adoption: a restoration that sees it move while it
        // waits holds a stale record, without reading the keychain again to know it.
        std::function<quint64()> epoch;
    };
    // Waits between two attempts.
    using Pause = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    struct RetryWaits {
        std::chrono::milliseconds first{2000};
        std::chrono::milliseconds second{4000};
    };

    enum class Outcome {
        NothingStored, // no record, an undecodable one, or the keychain could not be read
        OtherUser,     // the record belongs to another user than the one in memory: it was removed
        Adopted,       // adopted, also unconfirmed (offline, backend unreachable or failing)
        Rejected,      // the backend refused the stored token: nothing was adopted
        Superseded,    // a sign-in or sign-out happened meanwhile: the session in memory stays
    };

    static constexpr int maxRetryAttempts = 3;

    // Without a pause, a timer waits.
    SessionRestorer(KeychainManager *keychain, SessionValidator *validator, Session session, RetryWaits waits, Pause pause = {},
                    QObject *parent = nullptr);

    // Reads the keychain once. Quiet leaves out the line for an empty keychain (a trigger that
    // only asks whether anything is stored).
    QCoro::Task<Outcome> restore(bool quietWhenNothingStored = false);

private:
    QPointer<KeychainManager> m_keychain;
    QPointer<SessionValidator> m_validator;
    Session m_session;
    RetryWaits m_waits;
    Pause m_pause;
};

} // namespace vantrel
