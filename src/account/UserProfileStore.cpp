/*
 * Converts the legacy profile between its JSON form and UserProfile, and loads it from the data
 * location. Dates are stored as seconds counted from a fixed UTC reference date. currentProfile
 * reads and decodes the file only until one read succeeds, then keeps returning that cached copy.
 * Nothing here writes the file.
 */
#include "account/UserProfileStore.h"

#include "core/Json.h"

#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTimeZone>

#include <cmath>

namespace vantrel {

namespace {

// The reference date of the stored form.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

QDateTime fromReferenceSeconds(const JsonReader &r, const QString &key)
{
    const double seconds = r.number(key);
    const double ms = seconds * 1000.0;
    if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
        r.fail(key, QStringLiteral("a date in range"));
    return kReferenceDate.addMSecs(qint64(std::llround(ms)));
}

double toReferenceSeconds(const QDateTime &date)
{
    // Only the millisecond difference is kept, so any finer part of the date is lost on the way
    // out, and a save followed by a read gives millisecond precision.
    return double(kReferenceDate.msecsTo(date)) / 1000.0;
}

} // namespace

// email, googleSub, both dates, entitlements and appVersion are read as required; only name and
// pictureURL may be absent.
UserProfile UserProfile::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("UserProfile"));
    UserProfile p;
    p.email = r.string(QStringLiteral("email"));
    p.googleSub = r.string(QStringLiteral("googleSub"));
    p.name = r.optString(QStringLiteral("name"));
    p.pictureURL = r.optString(QStringLiteral("pictureURL"));
    p.createdAt = fromReferenceSeconds(r, QStringLiteral("createdAt"));
    p.lastLoginAt = fromReferenceSeconds(r, QStringLiteral("lastLoginAt"));
    p.entitlements = r.stringList(QStringLiteral("entitlements"));
    p.appVersion = r.string(QStringLiteral("appVersion"));
    return p;
}

QJsonObject UserProfile::toJson() const
{
    QJsonObject o{{"email", email},
                  {"googleSub", googleSub},
                  {"createdAt", toReferenceSeconds(createdAt)},
                  {"lastLoginAt", toReferenceSeconds(lastLoginAt)},
                  {"entitlements", QJsonArray::fromStringList(entitlements)},
                  {"appVersion", appVersion}};
    // An absent optional field is left out of the object rather than written as null, which
    // matches what fromJson accepts.
    if (name)
        o.insert(QStringLiteral("name"), *name);
    if (pictureURL)
        o.insert(QStringLiteral("pictureURL"), *pictureURL);
    return o;
}

UserProfileStore::UserProfileStore() = default;


QString UserProfileStore::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vantrel/profile.json");
}

std::optional<UserProfile> UserProfileStore::currentProfile()
{
    // A cached profile is returned without touching the disk again, even if the file has changed
    // since.
    if (m_cached)
        return m_cached;
    QFile file(filePath());
    // A missing or unreadable file gives no profile and leaves the cache empty, so the next call
    // tries again.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        m_cached = UserProfile::fromJson(Json::parseObject(file.readAll()));
    } catch (const JsonDecodeError &) {
        // Malformed content is treated like a missing file: no profile, nothing cached, and the
        // file is read again on the next call.
        return std::nullopt;
    }
    return m_cached;
}

} // namespace vantrel
