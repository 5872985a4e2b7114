#include "account/SessionRestorer.h"

#include "account/KeychainManager.h"
#include "account/SessionValidator.h"
#include "core/Log.h"

#include <QCoroTimer>

namespace vantrel {

namespace {
void logInfo(const QString &text) { qCInfo(Log::auth()).noquote() << text; }
void logError(const QString &text) { qCCritical(Log::auth()).noquote() << text; }

QCoro::Task<void> sleep(milliseconds wait)
{
    co_await QCoro::sleepFor(wait);
}
}

SessionRestorer::SessionRestorer(KeychainManager *keychain, SessionValidator *validator, Session session, Pause pause,
                                 QObject *parent)
    : QObject(parent), m_keychain(keychain), m_validator(validator), m_session(std::move(session)),
      m_pause(pause ? std::move(pause) : Pause(&sleep))
{
}

QCoro::Task<bool> SessionRestorer::restore()
{
    QPointer<SessionRestorer> self(this);
    // Taken now: the environment is never consulted after a suspension.
    const milliseconds retryWaits[] = {Environment::current().intervals.sessionRetryFirst,
                                       Environment::current().intervals.sessionRetrySecond};
    KeychainManager *keychain = m_keychain;
    SessionValidator *validator = m_validator;
    if (!keychain || !validator)
        co_return false;

    const auto stored = co_await keychain->loadSession();
    if (!self)
        co_return false;
    if (!stored) {
        logError(QStringLiteral("❌ No persisted session found in keychain"));
        co_return false;
    }
    logInfo(QStringLiteral("✅ Found persisted session for user: ") + Log::priv(stored->email));
    if (const auto current = m_session.currentEmail(); current && *current != stored->email) {
        logError(QStringLiteral("⚠️ SECURITY: Persisted session email (%1) doesn't match current user (%2). Clearing old session.")
                     .arg(Log::priv(stored->email), Log::priv(*current)));
        co_await keychain->clearSession();
        co_return false;
    }

    // A sign-out or a sign-in while this restoration awaits makes the record loaded above
    // stale: adopting it would sign the user back in, or put the previous account over the
    // one just signed in; rejecting it would sign that new account out.
    auto superseded = [this, &stored]() -> QCoro::Task<bool> {
        if (const auto current = m_session.currentEmail(); current && *current != stored->email)
            co_return true;
        QPointer<KeychainManager> keychain = m_keychain;
        if (!keychain)
            co_return true;
        // Not in a conditional expression: g++ 12 destroys a co_await's value there twice.
        const auto now = co_await keychain->loadSession();
        co_return !now || *now != *stored;
    };
    auto keepCurrentState = [this] {
        logInfo(QStringLiteral("Stored session changed during restoration, keeping the current session"));
        return m_session.isAuthenticated();
    };

    logInfo(QStringLiteral("🌐 Checking network connectivity..."));
    const bool online = co_await validator->hasInternet();
    if (!self)
        co_return false;
    if (!online) {
        logError(QStringLiteral("📡 No internet connectivity detected"));
        logInfo(QStringLiteral("💾 Preserving session locally until network returns"));
        const bool changed = co_await superseded();
        if (!self)
            co_return false;
        if (changed)
            co_return keepCurrentState();
        m_session.adopt(*stored);
        co_return true;
    }
    logInfo(QStringLiteral("✅ Network connectivity confirmed, proceeding with token validation"));

    for (int attempt = 1; attempt <= maxRetryAttempts; ++attempt) {
        logInfo(QStringLiteral("🔄 Session restoration attempt %1/%2").arg(attempt).arg(maxRetryAttempts));
        const SessionValidator::Verdict verdict = co_await validator->validate(stored->idToken);
        if (!self || !m_validator)
            co_return false;
        if (verdict != SessionValidator::Verdict::Invalid) {
            const bool changed = co_await superseded();
            if (!self)
                co_return false;
            if (changed)
                co_return keepCurrentState();
        }
        if (verdict == SessionValidator::Verdict::Valid) {
            m_session.adopt(*stored);
            logInfo(QStringLiteral("✅ Session restoration successful for ") + Log::priv(stored->email));
            co_return true;
        }
        if (verdict == SessionValidator::Verdict::Rejected) {
            // The backend said no: this session cannot be used, whatever the retries would say.
            co_await m_session.reject();
            co_return false;
        }
        logError(QStringLiteral("❌ Token validation failed - token appears to be expired or invalid"));
        logError(QStringLiteral("❌ Session restoration attempt %1 failed: Token validation failed - authentication expired").arg(attempt));
        if (attempt < maxRetryAttempts) {
            const milliseconds wait = retryWaits[attempt == 1 ? 0 : 1];
            logInfo(QString::asprintf("⏳ Retrying in %f seconds...", double(wait.count()) / 1000.0));
            co_await m_pause(wait);
            if (!self)
                co_return false;
        } else {
            logError(QStringLiteral("❌ All %1 restoration attempts failed").arg(maxRetryAttempts));
        }
    }
    logError(QStringLiteral("❌ Session restoration failed after %1 attempts").arg(maxRetryAttempts));
    logInfo(QStringLiteral("💾 Preserving session for future automatic re-authentication attempts"));
    logInfo(QStringLiteral("🔄 Will retry token refresh when network becomes available or app becomes active"));
    const bool changed = co_await superseded();
    if (!self)
        co_return false;
    if (changed)
        co_return keepCurrentState();
    m_session.adopt(*stored);
    co_return true;
}

} // namespace vantrel
