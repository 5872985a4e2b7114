/*
 * Decodes and encodes one page of the history list: fromJson reads each entry of "records" through
 * PromptHistoryRecord::fromJson, along with the paging flag, the optional total and the next-page
 * cursor, and toJson writes the same members back.
 */
#include "history/PromptHistoryListResponse.h"

#include "history/HistoryJson.h"

#include <QJsonArray>

namespace vantrel {

PromptHistoryListResponse PromptHistoryListResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("PromptHistoryListResponse"));
    PromptHistoryListResponse out;
    out.records = r.list<PromptHistoryRecord>(QStringLiteral("records"), &PromptHistoryRecord::fromJson);
    out.hasMore = r.boolean(QStringLiteral("hasMore"));
    out.totalCount = r.optInt64(QStringLiteral("totalCount"));
    out.lastDoc = r.optString(QStringLiteral("lastDoc"));
    return out;
}

QJsonObject PromptHistoryListResponse::toJson() const
{
    QJsonArray array;
    for (const auto &record : records)
        array.append(record.toJson());
    // "records" and "hasMore" are written on every page; the total and the cursor go through
    // putOptional.
    QJsonObject o{{QStringLiteral("records"), array}, {QStringLiteral("hasMore"), hasMore}};
    HistoryJson::putOptional(o, QStringLiteral("totalCount"), totalCount);
    HistoryJson::putOptional(o, QStringLiteral("lastDoc"), lastDoc);
    return o;
}

} // namespace vantrel
