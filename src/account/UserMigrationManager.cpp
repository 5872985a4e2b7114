/*
 * Drives the link of a legacy account. checkMigrationStatus takes the legacy uid from the current
 * profile and asks the backend whether it was migrated. startMigration posts the link using the
 * uid kept in the Available status, so it fails with InvalidState unless a check left that status.
 * setStatus emits on every call; the checking, migrating and error setters notify through
 * assignAndNotify. After each await, a QPointer shows whether the manager survived; if not, no
 * state is touched.
 */
#include "account/UserMigrationManager.h"

#include "account/APIClient.h"
#include "account/MigrationRecords.h"
#include "account/UserProfileStore.h"
#include "core/UrlPath.h"

#include <QPointer>

namespace vantrel {

// InvalidState and NetworkError ignore the message; UnknownError, like any value outside the enum,
// falls through to the generic text.
QString MigrationError::errorDescription() const
{
    switch (m_kind) {
    case Kind::ServerError: return QStringLiteral("Server error: ") + m_message;
    case Kind::InvalidState: return QStringLiteral("Migration is not available in the current state");
    case Kind::NetworkError: return QStringLiteral("Network error occurred during migration");
    case Kind::UnknownError: break;
    }
    return QStringLiteral("An unknown error occurred during migration");
}

UserMigrationManager::UserMigrationManager(APIClient *api, UserProfileStore *profiles, QObject *parent)
    : QObject(parent), m_api(api), m_profiles(profiles)
{
}

void UserMigrationManager::setStatus(MigrationStatus::Kind kind, const QString &value)
{
    // Emits on every call, even when kind and value are unchanged.
    m_status = {kind, value};
    Q_EMIT migrationStatusChanged();
}

QCoro::Task<void> UserMigrationManager::checkMigrationStatus()
{
    QPointer<UserMigrationManager> self(this);
    setChecking(true);
    setError(std::nullopt);
    const auto profile = m_profiles ? m_profiles->currentProfile() : std::nullopt;
    // Without a profile there is no legacy uid to ask about, so no request is sent.
    if (!profile) {
        setStatus(MigrationStatus::Kind::NotNeeded);
        setChecking(false);
        co_return;
    }
    const QString uid = profile->googleSub;
    try {
        const auto answer = co_await requestMigrationStatus(uid);
        if (!self)
            co_return;
        // Completed carries the new user id or empty text; Available keeps the legacy uid, which
        // startMigration later sends.
        if (answer.isMigrated)
            setStatus(MigrationStatus::Kind::Completed, answer.newUserId.value_or(QString()));
        else
            setStatus(MigrationStatus::Kind::Available, uid);
    } catch (const Error &e) {
        if (!self)
            co_return;
        setError(QStringLiteral("Failed to check migration status: ") + e.errorDescription());
        setStatus(MigrationStatus::Kind::Failed, e.errorDescription());
    }
    setChecking(false);
}

QCoro::Task<void> UserMigrationManager::startMigration(const QString &email, const QString &password, const std::optional<QString> &name)
{
    QPointer<UserMigrationManager> self(this);
    setMigrating(true);
    setError(std::nullopt);
    // A copy, so the state check and the uid sent come from one snapshot, even if the status
    // changes during the await.
    const MigrationStatus status = m_status;
    try {
        if (status.kind != MigrationStatus::Kind::Available)
            throw MigrationError(MigrationError::Kind::InvalidState);
        // A named local: g++ 12 may destroy a temporary inside a co_await expression twice.
        LinkLegacyUserRequest body{status.value, email, password, name};
        const auto answer = co_await requestLink(std::move(body));
        if (!self)
            co_return;
        setStatus(MigrationStatus::Kind::Completed, answer.newUserId);
        setMigrating(false);
    } catch (const Error &e) {
        // The error is published only while the manager exists, but it is rethrown to the caller
        // either way.
        if (self) {
            setError(e.errorDescription());
            setStatus(MigrationStatus::Kind::Failed, e.errorDescription());
            setMigrating(false);
        }
        throw;
    }
}

QCoro::Task<UserMigrationStatusResponse> UserMigrationManager::requestMigrationStatus(QString legacyGoogleUid)
{
    // The uid is appended through pathSegment rather than concatenated raw.
    co_return co_await m_api->get<UserMigrationStatusResponse>(QStringLiteral("/v2/auth/migration-status/")
                                                                             + pathSegment(legacyGoogleUid));
}

QCoro::Task<LinkLegacyUserResponse> UserMigrationManager::requestLink(LinkLegacyUserRequest body)
{
    // Presents a password: a 401 is a refusal, not an expired session.
    co_return co_await m_api->post<LinkLegacyUserResponse>(QStringLiteral("/v2/auth/link-legacy"), body, APIClient::Options{false});
}

void UserMigrationManager::resetMigrationStatus()
{
    // Only the status and error are reset; the checking and migrating flags stay as they are.
    setStatus(MigrationStatus::Kind::Unknown);
    setError(std::nullopt);
}

} // namespace vantrel
