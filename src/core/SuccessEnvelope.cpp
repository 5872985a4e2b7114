/*
 * Reads the backend's success envelope from a JSON object. refusal() gathers the text reasons,
 * read() takes those and adds the boolean "success", and require() turns an object that states
 * nothing into a JsonDecodeError.
 */
#include "core/SuccessEnvelope.h"

#include "core/Json.h"

#include <QJsonValue>

namespace vantrel {

SuccessEnvelope SuccessEnvelope::refusal(const QJsonObject &object)
{
    SuccessEnvelope envelope;
    const QJsonValue error = object.value(QLatin1String("error"));
    // toObject() on a value that is not an object gives an empty object, so nested holds text only
    // for {"error": {"message": "…"}}.
    const QJsonValue nested = error.toObject().value(QLatin1String("message"));
    if (error.isString())
        envelope.error = error.toString();
    else if (nested.isString())
        envelope.error = nested.toString();
    if (const QJsonValue message = object.value(QLatin1String("message")); message.isString())
        envelope.message = message.toString();
    // {"error":"E42","message":"Try later"} gives "Try later"; {"error":{"message":"Busy"}} gives
    // "Busy"; {"error":"E42"} alone gives nothing.
    envelope.userMessage = envelope.message ? envelope.message : (nested.isString() ? envelope.error : std::nullopt);
    return envelope;
}

std::optional<SuccessEnvelope> SuccessEnvelope::read(const QJsonObject &object)
{
    const QJsonValue success = object.value(QLatin1String("success"));
    if (!success.isBool())
        return std::nullopt;
    // The reasons come from refusal(), so success is the only field read() sets on top of it.
    SuccessEnvelope envelope = refusal(object);
    envelope.success = success.toBool();
    return envelope;
}

SuccessEnvelope SuccessEnvelope::require(const QJsonObject &object, const QString &record)
{
    if (auto envelope = read(object))
        return *envelope;
    throw JsonDecodeError(QStringLiteral("%1: \"success\" is missing or not a boolean").arg(record));
}

} // namespace vantrel
