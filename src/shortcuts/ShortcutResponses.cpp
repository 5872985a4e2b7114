#include "shortcuts/ShortcutResponses.h"

#include "core/Json.h"

namespace vantrel {

MigrationResult MigrationResult::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationResult"));
    return {r.int64(QStringLiteral("migrated")), r.int64(QStringLiteral("conflicts")), r.int64(QStringLiteral("errors"))};
}

QJsonObject MigrationResult::toJson() const
{
    return {{QStringLiteral("migrated"), migrated}, {QStringLiteral("conflicts"), conflicts}, {QStringLiteral("errors"), errors}};
}

BackendMigrationStatus BackendMigrationStatus::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationStatus"));
    BackendMigrationStatus s;
    s.migrationDone = r.boolean(QStringLiteral("migrationDone"));
    s.migratedAt = BackendDate::readOptional(r, QStringLiteral("migratedAt"));
    s.migratedCount = r.optInt64(QStringLiteral("migratedCount"));
    return s;
}

QJsonObject BackendMigrationStatus::toJson() const
{
    QJsonObject o{{QStringLiteral("migrationDone"), migrationDone}};
    if (migratedAt)
        o.insert(QStringLiteral("migratedAt"), toISOString(*migratedAt));
    if (migratedCount)
        o.insert(QStringLiteral("migratedCount"), *migratedCount);
    return o;
}

SeedingResult SeedingResult::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("SeedingResult"));
    return {r.int64(QStringLiteral("created")), r.int64(QStringLiteral("skipped")), r.int64(QStringLiteral("errors"))};
}

QJsonObject SeedingResult::toJson() const
{
    return {{QStringLiteral("created"), created}, {QStringLiteral("skipped"), skipped}, {QStringLiteral("errors"), errors}};
}

SeedingResponse SeedingResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("SeedingResponse"));
    return {r.boolean(QStringLiteral("success")), r.string(QStringLiteral("message")),
            SeedingResult::fromJson(r.obj(QStringLiteral("result")))};
}

ShortcutResponse ShortcutResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ShortcutResponse"));
    return {r.boolean(QStringLiteral("success")), ShortcutV2::fromJson(r.obj(QStringLiteral("shortcut")))};
}

ShortcutsResponse ShortcutsResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ShortcutsResponse"));
    return {r.boolean(QStringLiteral("success")), r.list<ShortcutV2>(QStringLiteral("shortcuts"), &ShortcutV2::fromJson)};
}

DeleteResponse DeleteResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("DeleteResponse"));
    return {r.boolean(QStringLiteral("success")), r.string(QStringLiteral("message"))};
}

MigrationResponse MigrationResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationResponse"));
    return {r.boolean(QStringLiteral("success")), MigrationResult::fromJson(r.obj(QStringLiteral("result")))};
}

MigrationStatusResponse MigrationStatusResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationStatusResponse"));
    return {r.boolean(QStringLiteral("success")), BackendMigrationStatus::fromJson(r.obj(QStringLiteral("status")))};
}

} // namespace vantrel
