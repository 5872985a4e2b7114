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
    if (object.value(QLatin1String("success")) == QJsonValue(false))
        throw JsonDecodeError(QStringLiteral("The server refused to remove the record"));
    return {};
}

} // namespace vantrel
