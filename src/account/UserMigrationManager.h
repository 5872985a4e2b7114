#pragma once

#include "core/AssignAndNotify.h"
#include "account/MigrationRecords.h"
#include "core/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel {

class APIClient;
class UserProfileStore;

class MigrationError : public Error
{
public:
    enum class Kind { ServerError, InvalidState, NetworkError, UnknownError };
    explicit MigrationError(Kind kind, QString message = {}) : m_kind(kind), m_message(std::move(message)) {}
    Kind kind() const { return m_kind; }
    QString errorDescription() const override;

private:
    Kind m_kind;
    QString m_message;
};

// Follows the link of a legacy account (found in the legacy profile file) to an e-mail and
// password account. It never touches the session.
class UserMigrationManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCheckingMigration READ isCheckingMigration NOTIFY isCheckingMigrationChanged)
    Q_PROPERTY(bool isMigrating READ isMigrating NOTIFY isMigratingChanged)
public:
    struct MigrationStatus {
        enum class Kind { Unknown, NotNeeded, Available, InProgress, Completed, Failed };
        Kind kind = Kind::Unknown;
        // The legacy uid (Available), the migration id (InProgress), the new user id
        // (Completed) or the failure's description (Failed).
        QString value;
        bool operator==(const MigrationStatus &) const = default;
    };

    UserMigrationManager(APIClient *api, UserProfileStore *profiles, QObject *parent = nullptr);

    MigrationStatus migrationStatus() const { return m_status; }
    bool isCheckingMigration() const { return m_isChecking; }
    bool isMigrating() const { return m_isMigrating; }
    std::optional<QString> migrationError() const { return m_error; }

    // Never throws; the outcome is the new status and error text.
    QCoro::Task<void> checkMigrationStatus();
    // Proceeds only while the status is Available; throws the failure after publishing it.
    QCoro::Task<void> startMigration(const QString &email, const QString &password, const std::optional<QString> &name);
    void resetMigrationStatus();

    // The backend calls of a legacy link, also behind the session manager's own legacy
    // operations. They change nothing here and throw the client's failure unchanged.
    QCoro::Task<UserMigrationStatusResponse> requestMigrationStatus(QString legacyGoogleUid);
    QCoro::Task<LinkLegacyUserResponse> requestLink(LinkLegacyUserRequest body);

Q_SIGNALS:
    void migrationStatusChanged();
    void isCheckingMigrationChanged(bool value);
    void isMigratingChanged(bool value);
    void migrationErrorChanged();

private:
    void setStatus(MigrationStatus::Kind kind, const QString &value = {});
    void setChecking(bool value)
    {
        assignAndNotify(this, m_isChecking, value, &UserMigrationManager::isCheckingMigrationChanged);
    }
    void setMigrating(bool value)
    {
        assignAndNotify(this, m_isMigrating, value, &UserMigrationManager::isMigratingChanged);
    }
    void setError(const std::optional<QString> &value)
    {
        assignAndNotify(this, m_error, value, &UserMigrationManager::migrationErrorChanged);
    }

    QPointer<APIClient> m_api;
    QPointer<UserProfileStore> m_profiles;
    MigrationStatus m_status;
    bool m_isChecking = false;
    bool m_isMigrating = false;
    std::optional<QString> m_error;
};

} // namespace vantrel
