/*
 * Decodes the answers of the shortcut endpoints from JSON objects, and encodes the count and
 * status types back to JSON. Each decoder builds a JsonReader labelled with the type's name, so a
 * missing or mistyped key fails the decode and names that type. The envelope types take `success`
 * through SuccessEnvelope::require. They then hand their sub-objects to the count, status or
 * record decoders. The list decoder is the only place a decode failure is caught: a record that
 * cannot be read is logged and dropped, and the rest of the answer survives.
 */
#include "shortcuts/ShortcutResponses.h"

#include "core/Console.h"
#include "core/Json.h"
#include "core/SuccessEnvelope.h"
#include "shortcuts/ShortcutsClientV2.h"

namespace vantrel {

MigrationResult MigrationResult::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationResult"));
    // All three counts are required. The braces fill the fields in declaration order (migrated,
    // conflicts, errors), so this order must follow the struct's.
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
    // The date may be absent. When it is present, it must be in the backend's exact date form, or
    // the whole status fails to decode.
    s.migratedAt = BackendDate::readOptional(r, QStringLiteral("migratedAt"));
    s.migratedCount = r.optInt64(QStringLiteral("migratedCount"));
    return s;
}

QJsonObject BackendMigrationStatus::toJson() const
{
    // Absent optionals are left out rather than written as null, so fromJson reads the result back
    // with the same fields absent.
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
    // Besides the flag, both `message` and `result` are required; a missing one fails the whole
    // answer.
    return {SuccessEnvelope::require(object, QStringLiteral("SeedingResponse")).success, r.string(QStringLiteral("message")),
            SeedingResult::fromJson(r.obj(QStringLiteral("result")))};
}

ShortcutResponse ShortcutResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ShortcutResponse"));
    return {SuccessEnvelope::require(object, QStringLiteral("ShortcutResponse")).success, ShortcutV2::fromJson(r.obj(QStringLiteral("shortcut")))};
}

ShortcutsResponse ShortcutsResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ShortcutsResponse"));
    // The flag is checked up front, so a record list without a valid `success` fails before any
    // record is read.
    ShortcutsResponse response{SuccessEnvelope::require(object, QStringLiteral("ShortcutsResponse")).success, {}};
    // Record by record: one that cannot be read is left out (and named on the console), so it
    // never costs the user the rest of their shortcuts.
    const QJsonArray records = r.array(QStringLiteral("shortcuts"));
    for (const QJsonValue &record : records) {
        // The id is read before the record's own checks so the console line can name it. A
        // non-object record, or one without a string id, is named "(no id)".
        const QJsonValue id = record.toObject().value(QLatin1String("id"));
        const QString name = id.isString() ? id.toString() : QStringLiteral("(no id)");
        try {
            // Without this check, a non-object would be decoded as an empty object.
            if (!record.isObject())
                throw JsonDecodeError(QStringLiteral("a shortcut record is not an object"));
            response.shortcuts.append(ShortcutV2::fromJson(record.toObject()));
        } catch (const JsonDecodeError &e) {
            // Only JsonDecodeError is caught; any other exception fails the whole answer. Example:
            // for three records where the second lacks "version", the list holds two and the
            // console gets one line.
            Console::line(ShortcutsClientV2::consolePrefix + QStringLiteral("Skipped shortcut %1, which cannot be read: %2").arg(name, e.message()));
        }
    }
    return response;
}

DeleteResponse DeleteResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("DeleteResponse"));
    return {SuccessEnvelope::require(object, QStringLiteral("DeleteResponse")).success, r.string(QStringLiteral("message"))};
}

MigrationResponse MigrationResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationResponse"));
    return {SuccessEnvelope::require(object, QStringLiteral("MigrationResponse")).success, MigrationResult::fromJson(r.obj(QStringLiteral("result")))};
}

MigrationStatusResponse MigrationStatusResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationStatusResponse"));
    return {SuccessEnvelope::require(object, QStringLiteral("MigrationStatusResponse")).success, BackendMigrationStatus::fromJson(r.obj(QStringLiteral("status")))};
}

} // namespace vantrel
