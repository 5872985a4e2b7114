#pragma once

#include "shortcuts/ShortcutV2.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

// Answers of the shortcut endpoints. Each carries `success`, which must be present and
// boolean. The client refuses an answer whose `success` is false before decoding it as a record
// (ShortcutsClientV2), so a record here is read whatever its flag says.

// Counts of a migration. Reached as ShortcutsClientV2::MigrationResult.
struct MigrationResult {
    qint64 migrated = 0;
    qint64 conflicts = 0;
    qint64 errors = 0;
    static MigrationResult fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const MigrationResult &) const = default;
};

// The account's migration state on the backend. Reached as ShortcutsClientV2::MigrationStatus
// (the store's own published migration state is another type).
struct BackendMigrationStatus {
    bool migrationDone = false;
    std::optional<QDateTime> migratedAt;
    std::optional<qint64> migratedCount;
    static BackendMigrationStatus fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

// Counts of the seeding of the default shortcuts.
struct SeedingResult {
    qint64 created = 0;
    qint64 skipped = 0;
    qint64 errors = 0;
    static SeedingResult fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const SeedingResult &) const = default;
};

struct SeedingResponse {
    bool success = false;
    QString message;
    SeedingResult result;
    static SeedingResponse fromJson(const QJsonObject &object);
};

struct ShortcutResponse {
    bool success = false;
    ShortcutV2 shortcut;
    static ShortcutResponse fromJson(const QJsonObject &object);
};

// The list keeps the records that can be read; the others are named on the console and left out.
struct ShortcutsResponse {
    bool success = false;
    QList<ShortcutV2> shortcuts;
    static ShortcutsResponse fromJson(const QJsonObject &object);
};

struct DeleteResponse {
    bool success = false;
    QString message;
    static DeleteResponse fromJson(const QJsonObject &object);
};

struct MigrationResponse {
    bool success = false;
    MigrationResult result;
    static MigrationResponse fromJson(const QJsonObject &object);
};

struct MigrationStatusResponse {
    bool success = false;
    BackendMigrationStatus status;
    static MigrationStatusResponse fromJson(const QJsonObject &object);
};

} // namespace vantrel
