/*
 * Converts the account calls' request and answer records to and from JSON objects. Requests map
 * their fields to keys one to one. Answers are first read through SuccessEnvelope::require, and
 * only an accepted answer must carry its payload; a refusal keeps whatever of its reason (and, for
 * sign-up and sign-in, its user) can be read. Sign-up and sign-in share one template decoder and
 * encoder and differ only in whether an acceptance must carry a message.
 */
#include "account/AuthRecords.h"

#include "core/Json.h"
#include "core/SuccessEnvelope.h"

namespace vantrel {

QJsonObject SignUpRequest::toJson() const
{
    QJsonObject o{{"email", email}, {"password", password}};
    // The key is written only when a name is present, so decoding this object with optString gives
    // back an empty name rather than an empty string.
    if (name)
        o.insert(QStringLiteral("name"), *name);
    return o;
}

SignUpRequest SignUpRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("SignUpRequest"));
    // The braces follow the struct's field order: email, password, then the optional name.
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("password")), r.optString(QStringLiteral("name"))};
}

QJsonObject SignInRequest::toJson() const
{
    return {{"email", email}, {"password", password}};
}

SignInRequest SignInRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("SignInRequest"));
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("password"))};
}

QJsonObject PasswordResetRequest::toJson() const
{
    return {{"email", email}};
}

PasswordResetRequest PasswordResetRequest::fromJson(const QJsonObject &object)
{
    return {JsonReader(object, QStringLiteral("PasswordResetRequest")).string(QStringLiteral("email"))};
}

namespace {
// T must have success, user and message members; both account answers meet this. An acceptance
// fails decoding as a whole if its user (or, when required, its message) cannot be read.
template<typename T>
T decodeAccountAnswer(const QJsonObject &object, const QString &context, bool messageRequired)
{
    const SuccessEnvelope stated = SuccessEnvelope::require(object, context);
    const JsonReader r(object, context);
    T a;
    a.success = stated.success;
    // Only an acceptance must carry the user (and, for sign-up, the message).
    if (a.success) {
        a.user = UserResponse::fromJson(r.obj(QStringLiteral("user")));
        // For sign-up, a missing message fails the whole answer; for sign-in it stays empty.
        a.message = messageRequired ? std::optional<QString>(r.string(QStringLiteral("message"))) : r.optString(QStringLiteral("message"));
        return a;
    }
    // A refusal signs nobody in, whatever came with it: its reason when it is text, a user
    // beside it when one can be read.
    a.message = stated.message;
    // A malformed user beside a refusal throws JsonDecodeError, which is swallowed here so the
    // refusal is still returned, with no user.
    try {
        if (const auto user = r.optObj(QStringLiteral("user")))
            a.user = UserResponse::fromJson(*user);
    } catch (const JsonDecodeError &) {
    }
    return a;
}

// Only present optional fields are written: an acceptance encoded without a user would not decode
// again.
template<typename T>
QJsonObject encodeAccountAnswer(const T &a)
{
    QJsonObject o{{"success", a.success}};
    if (a.user)
        o.insert(QStringLiteral("user"), a.user->toJson());
    if (a.message)
        o.insert(QStringLiteral("message"), *a.message);
    return o;
}
} // namespace

QJsonObject SignUpResponse::toJson() const { return encodeAccountAnswer(*this); }
SignUpResponse SignUpResponse::fromJson(const QJsonObject &object)
{
    return decodeAccountAnswer<SignUpResponse>(object, QStringLiteral("SignUpResponse"), true);
}

QJsonObject SignInResponse::toJson() const { return encodeAccountAnswer(*this); }
SignInResponse SignInResponse::fromJson(const QJsonObject &object)
{
    return decodeAccountAnswer<SignInResponse>(object, QStringLiteral("SignInResponse"), false);
}

QJsonObject PasswordResetResponse::toJson() const
{
    QJsonObject o{{"success", success}};
    if (message)
        o.insert(QStringLiteral("message"), *message);
    return o;
}

PasswordResetResponse PasswordResetResponse::fromJson(const QJsonObject &object)
{
    const QString record = QStringLiteral("PasswordResetResponse");
    const SuccessEnvelope stated = SuccessEnvelope::require(object, record);
    // An acceptance carries its message; a refusal its reason, when that is text.
    if (!stated.success)
        return {false, stated.reason()};
    // An acceptance must carry its message as a string, or decoding fails.
    return {true, JsonReader(object, record).string(QStringLiteral("message"))};
}

QJsonObject SeedResult::toJson() const
{
    return {{"created", created}, {"skipped", skipped}, {"errors", errors}};
}

SeedResult SeedResult::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("SeedResult"));
    return {r.int64(QStringLiteral("created")), r.int64(QStringLiteral("skipped")), r.int64(QStringLiteral("errors"))};
}

QJsonObject SeedDefaultsResponse::toJson() const
{
    return {{"success", success}, {"message", message}, {"result", result.toJson()}};
}

SeedDefaultsResponse SeedDefaultsResponse::fromJson(const QJsonObject &object)
{
    const QString record = QStringLiteral("SeedDefaultsResponse");
    const SuccessEnvelope stated = SuccessEnvelope::require(object, record);
    // A refusal seeded nothing, whatever came with it: only its reason is kept, when it is text.
    if (!stated.success)
        return {false, stated.reason().value_or(QString()), {}};
    const JsonReader r(object, record);
    // An acceptance needs both the message and a result object with all three counts.
    return {true, r.string(QStringLiteral("message")), SeedResult::fromJson(r.obj(QStringLiteral("result")))};
}

} // namespace vantrel
