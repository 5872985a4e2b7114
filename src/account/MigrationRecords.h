/*
 * Declares the JSON records exchanged when a legacy account is linked: a migration status answer,
 * a link request, and the link answer, which nests the migrated account data. Each record pairs
 * toJson with a static fromJson.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantrel {

// The wire records of the legacy-account link.

struct UserMigrationStatusResponse {
    bool isMigrated = false;
    // Optional members are omitted from toJson's object when unset.
    std::optional<QString> newUserId;
    std::optional<QString> migrationId;
    QJsonObject toJson() const;
    static UserMigrationStatusResponse fromJson(const QJsonObject &object);
};

struct LinkLegacyUserRequest {
    QString legacyGoogleUid;
    QString email;
    QString password;
    std::optional<QString> name;
    QJsonObject toJson() const;
    static LinkLegacyUserRequest fromJson(const QJsonObject &object);
};

struct MigrationData {
    double walletBalance = 0;
    qint64 shortcutsCount = 0;
    QString plan;
    QString role;
    QJsonObject toJson() const;
    static MigrationData fromJson(const QJsonObject &object);
};

struct LinkLegacyUserResponse {
    QString newUserId;
    QString migrationId;
    MigrationData migratedData;
    QJsonObject toJson() const;
    static LinkLegacyUserResponse fromJson(const QJsonObject &object);
};

} // namespace vantrel
