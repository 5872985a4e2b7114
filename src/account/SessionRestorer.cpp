/*
 * Runs one restoration of the stored session: a single keychain read, a check that the record
 * belongs to whoever is signed in, a connectivity probe, then up to maxRetryAttempts token
 * validations with pauses between them. After every await it checks that the restorer still
 * exists, and before each adoption it checks that the session epoch has not moved, so a sign-in or
 * sign-out made meanwhile wins over the stale record. Token checks that fail short of a rejection
 * still end in adoption, unconfirmed.
 */
#include "account/SessionRestorer.h"
#include "account/AuthLog.h"

#include "account/KeychainManager.h"
#include "account/SessionValidator.h"
#include "core/Log.h"

#include <QCoroTimer>

namespace vantrel {

namespace {

// The default pause, a timer-backed wait, used when the constructor is given an empty Pause.
QCoro::Task<void> sleep(std::chrono::milliseconds wait)
{
    co_await QCoro::sleepFor(wait);
}
}

SessionRestorer::SessionRestorer(KeychainManager *keychain, SessionValidator *validator, Session session, RetryWaits waits,
                                 Pause pause, QObject *parent)
    : QObject(parent), m_keychain(keychain), m_validator(validator), m_session(std::move(session)), m_waits(waits),
      m_pause(pause ? std::move(pause) : Pause(&sleep))
{
}

QCoro::Task<SessionRestorer::Outcome> SessionRestorer::restore(bool quietWhenNothingStored)
{
    QPointer<SessionRestorer> self(this);
    KeychainManager *keychain = m_keychain;
    SessionValidator *validator = m_validator;
    // With either one gone, no keychain read happens and the answer is NothingStored.
    if (!keychain || !validator)
        co_return Outcome::NothingStored;

    // Taken before the read: a sign-in made while the keychain waits (an unlock prompt can stay
    // up for minutes) is newer than whatever the read brings back.
    const quint64 epoch = m_session.epoch();
    const auto stored = co_await keychain->loadSession();
    if (!self)
        co_return Outcome::Superseded;
    if (m_session.epoch() != epoch) {
        authInfo(QStringLiteral("Stored session changed during restoration, keeping the current session"));
        co_return Outcome::Superseded;
    }
    if (!stored) {
        if (!quietWhenNothingStored)
            authError(QStringLiteral("❌ No persisted session found in keychain"));
        co_return Outcome::NothingStored;
    }
    authInfo(QStringLiteral("✅ Found persisted session for user: ") + Log::priv(stored->email));
    // A stored record for a different email than the signed-in one is removed, never adopted; when
    // nobody is signed in (no current email) this test is skipped.
    if (const auto current = m_session.currentEmail(); current && *current != stored->email) {
        authError(QStringLiteral("⚠️ SECURITY: Persisted session email (%1) doesn't match current user (%2). Clearing old session.")
                     .arg(Log::priv(stored->email), Log::priv(*current)));
        co_await keychain->clearSession();
        co_return Outcome::OtherUser;
    }

    // A sign-out or a sign-in while this restoration awaits makes the record read above stale:
    // adopting it would sign the user back in, or put the previous account over the one just
    // signed in; rejecting it would sign that new account out.
    auto superseded = [this, epoch] {
        if (m_session.epoch() == epoch)
            return false;
        authInfo(QStringLiteral("Stored session changed during restoration, keeping the current session"));
        return true;
    };

    authInfo(QStringLiteral("🌐 Checking network connectivity..."));
    const bool online = co_await validator->hasInternet();
    if (!self)
        co_return Outcome::Superseded;
    // Offline, the record is adopted without any token check, unless the epoch moved.
    if (!online) {
        authError(QStringLiteral("📡 No internet connectivity detected"));
        authInfo(QStringLiteral("💾 Preserving session locally until network returns"));
        if (superseded())
            co_return Outcome::Superseded;
        m_session.adopt(*stored);
        co_return Outcome::Adopted;
    }
    authInfo(QStringLiteral("✅ Network connectivity confirmed, proceeding with token validation"));

    // Waits by attempt: with the defaults, a failed attempt 1 waits 2000 ms, attempt 2 waits 4000
    // ms and attempt 3 waits none, so at most 6 seconds pass in pauses.
    const std::chrono::milliseconds retryWaits[] = {m_waits.first, m_waits.second};
    for (int attempt = 1; attempt <= maxRetryAttempts; ++attempt) {
        authInfo(QStringLiteral("🔄 Session restoration attempt %1/%2").arg(attempt).arg(maxRetryAttempts));
        const SessionValidator::Verdict verdict = co_await validator->validate(stored->idToken);
        // The next attempt calls through the validator pointer taken at the start, so a validator
        // gone meanwhile ends the restoration here.
        if (!self || !m_validator)
            co_return Outcome::Superseded;
        // An Invalid verdict skips the staleness test because it only leads to another attempt;
        // the test before the final adoption covers it.
        if (verdict != SessionValidator::Verdict::Invalid && superseded())
            co_return Outcome::Superseded;
        if (verdict == SessionValidator::Verdict::Valid) {
            m_session.adopt(*stored);
            authInfo(QStringLiteral("✅ Session restoration successful for ") + Log::priv(stored->email));
            co_return Outcome::Adopted;
        }
        // The backend said no: this session cannot be used, whatever the retries would say.
        if (verdict == SessionValidator::Verdict::Rejected)
            co_return Outcome::Rejected;
        authError(QStringLiteral("❌ Token validation failed - token appears to be expired or invalid"));
        authError(QStringLiteral("❌ Session restoration attempt %1 failed: Token validation failed - authentication expired").arg(attempt));
        if (attempt < maxRetryAttempts) {
            const std::chrono::milliseconds wait = retryWaits[attempt == 1 ? 0 : 1];
            // %f prints six decimals: a 2000 ms wait shows as 2.000000 seconds.
            authInfo(QString::asprintf("⏳ Retrying in %f seconds...", double(wait.count()) / 1000.0));
            co_await m_pause(wait);
            if (!self)
                co_return Outcome::Superseded;
        } else {
            authError(QStringLiteral("❌ All %1 restoration attempts failed").arg(maxRetryAttempts));
        }
    }
    // Reached only after every attempt returned neither Valid nor Rejected; the record is still
    // adopted, unconfirmed.
    authError(QStringLiteral("❌ Session restoration failed after %1 attempts").arg(maxRetryAttempts));
    authInfo(QStringLiteral("💾 Preserving session for future automatic re-authentication attempts"));
    authInfo(QStringLiteral("🔄 Will retry token refresh when network becomes available or app becomes active"));
    if (superseded())
        co_return Outcome::Superseded;
    m_session.adopt(*stored);
    co_return Outcome::Adopted;
}

} // namespace vantrel
