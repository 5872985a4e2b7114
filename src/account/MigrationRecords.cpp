/*
 * Converts each legacy-account link record to and from a QJsonObject. toJson builds the object
 * from the fields, and fromJson reads them back through a JsonReader labelled with the record's
 * name. The link answer decodes its nested migratedData the same way.
 */
#include "account/MigrationRecords.h"

#include "core/Json.h"

namespace vantrel {

QJsonObject UserMigrationStatusResponse::toJson() const
{
    QJsonObject o{{"isMigrated", isMigrated}};
    // Optional fields are inserted only when set, so an unset newUserId or migrationId is left out
    // of the object rather than written as null.
    if (newUserId)
        o.insert(QStringLiteral("newUserId"), *newUserId);
    if (migrationId)
        o.insert(QStringLiteral("migrationId"), *migrationId);
    return o;
}

UserMigrationStatusResponse UserMigrationStatusResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("UserMigrationStatusResponse"));
    return {r.boolean(QStringLiteral("isMigrated")), r.optString(QStringLiteral("newUserId")),
            r.optString(QStringLiteral("migrationId"))};
}

QJsonObject LinkLegacyUserRequest::toJson() const
{
    QJsonObject o{{"legacyGoogleUid", legacyGoogleUid}, {"email", email}, {"password", password}};
    if (name)
        o.insert(QStringLiteral("name"), *name);
    return o;
}

LinkLegacyUserRequest LinkLegacyUserRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("LinkLegacyUserRequest"));
    // The braced list fills the fields in declaration order, so these reads must follow the
    // header's member order; where types match, as with the three strings here, a reorder swaps
    // values without any compile error.
    return {r.string(QStringLiteral("legacyGoogleUid")), r.string(QStringLiteral("email")),
            r.string(QStringLiteral("password")), r.optString(QStringLiteral("name"))};
}

QJsonObject MigrationData::toJson() const
{
    return {{"walletBalance", Json::finite(walletBalance, QStringLiteral("walletBalance"))},
            {"shortcutsCount", shortcutsCount}, {"plan", plan}, {"role", role}};
}

MigrationData MigrationData::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationData"));
    return {r.number(QStringLiteral("walletBalance")), r.int64(QStringLiteral("shortcutsCount")),
            r.string(QStringLiteral("plan")), r.string(QStringLiteral("role"))};
}

QJsonObject LinkLegacyUserResponse::toJson() const
{
    return {{"newUserId", newUserId}, {"migrationId", migrationId}, {"migratedData", migratedData.toJson()}};
}

LinkLegacyUserResponse LinkLegacyUserResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("LinkLegacyUserResponse"));
    // migratedData is read as a nested object and handed to MigrationData::fromJson, so its fields
    // are decoded exactly as a top-level MigrationData would be.
    return {r.string(QStringLiteral("newUserId")), r.string(QStringLiteral("migrationId")),
            MigrationData::fromJson(r.obj(QStringLiteral("migratedData")))};
}

} // namespace vantrel
