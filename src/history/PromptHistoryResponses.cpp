#include "history/PromptHistoryResponses.h"

#include "core/Json.h"
#include "core/SuccessEnvelope.h"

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
    // Only a boolean confirms or refuses: an object without one ("success": "yes", null, a
    // number, no member at all) says nothing about the record, which would come back with the
    // next page.
    const auto stated = SuccessEnvelope::read(object);
    if (!stated)
        throw JsonDecodeError(QStringLiteral("The server's answer did not confirm that the record was removed"));
    HideRecordResponse answer;
    answer.hidden = stated->success;
    if (!answer.hidden)
        answer.refusalReason = stated->error ? stated->error : stated->message;
    return answer;
}

} // namespace vantrel
