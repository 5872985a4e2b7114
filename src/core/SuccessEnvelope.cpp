#include "core/SuccessEnvelope.h"

#include "core/Json.h"

#include <QJsonValue>

namespace vantrel {

std::optional<SuccessEnvelope> SuccessEnvelope::read(const QJsonObject &object)
{
    const QJsonValue success = object.value(QLatin1String("success"));
    if (!success.isBool())
        return std::nullopt;
    SuccessEnvelope envelope;
    envelope.success = success.toBool();
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isString())
        envelope.error = error.toString();
    else if (const QJsonValue nested = error.toObject().value(QLatin1String("message")); nested.isString())
        envelope.error = nested.toString();
    if (const QJsonValue message = object.value(QLatin1String("message")); message.isString())
        envelope.message = message.toString();
    return envelope;
}

SuccessEnvelope SuccessEnvelope::require(const QJsonObject &object, const QString &record)
{
    if (auto envelope = read(object))
        return *envelope;
    throw JsonDecodeError(QStringLiteral("%1: \"success\" is missing or not a boolean").arg(record));
}

} // namespace vantrel
