#include "history/PromptHistoryResponses.h"

#include "core/Json.h"

#include <QJsonArray>

namespace vantrel {

CreatePromptHistoryResponse CreatePromptHistoryResponse::fromJson(const QJsonObject &object)
{
    return {JsonReader(object, QStringLiteral("CreatePromptHistoryResponse")).string(QStringLiteral("id"))};
}

QJsonObject CreatePromptHistoryResponse::toJson() const
{
    return {{QStringLiteral("id"), id}};
}

DistinctShortcutsResponse DistinctShortcutsResponse::fromJson(const QJsonObject &object)
{
    return {JsonReader(object, QStringLiteral("DistinctShortcutsResponse")).stringList(QStringLiteral("shortcutIds"))};
}

QJsonObject DistinctShortcutsResponse::toJson() const
{
    return {{QStringLiteral("shortcutIds"), QJsonArray::fromStringList(shortcutIds)}};
}

HideRecordResponse HideRecordResponse::fromJson(const QJsonObject &object)
{
    // Only a boolean true confirms: an object without it ("success": "yes", null, a number, no
    // member at all) says nothing about the record, which would come back with the next page.
    if (object.value(QLatin1String("success")) != QJsonValue(true))
        throw JsonDecodeError(QStringLiteral("The server's answer did not confirm that the record was removed"));
    return {};
}

} // namespace vantrel
