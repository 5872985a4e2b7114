/*
 * Converts the keychain's session record to and from JSON. Reading goes through a JsonReader:
 * userId, email and emailVerified are read as required fields, the rest as optional ones.
 */
#include "account/FirebaseUser.h"

#include "core/Json.h"

namespace vantrel {

FirebaseUser FirebaseUser::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("FirebaseUser"));
    FirebaseUser u;
    u.userId = r.string(QStringLiteral("userId"));
    u.email = r.string(QStringLiteral("email"));
    u.name = r.optString(QStringLiteral("name"));
    u.emailVerified = r.boolean(QStringLiteral("emailVerified"));
    u.idToken = r.optString(QStringLiteral("idToken"));
    u.refreshToken = r.optString(QStringLiteral("refreshToken"));
    return u;
}

QJsonObject FirebaseUser::toJson() const
{
    // Optional fields are written only when set, so an unset name or token leaves its key out
    // rather than storing a null.
    QJsonObject o{{"userId", userId}, {"email", email}, {"emailVerified", emailVerified}};
    if (name)
        o.insert(QStringLiteral("name"), *name);
    if (idToken)
        o.insert(QStringLiteral("idToken"), *idToken);
    if (refreshToken)
        o.insert(QStringLiteral("refreshToken"), *refreshToken);
    return o;
}

} // namespace vantrel
