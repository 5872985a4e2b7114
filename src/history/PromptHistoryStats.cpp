/*
 * Holds the server's summary counts for the whole history and converts them to and from JSON. The
 * counts and total credits are required members, while the average duration and the most used
 * model and shortcut are optional, written only through putOptional. successRate is worked out
 * locally from two of the counts.
 */
#include "history/PromptHistoryStats.h"

#include "history/HistoryJson.h"

namespace vantrel {

double PromptHistoryStats::successRate() const
{
    // A total of zero or less gives 0, not a division by zero. Example: 45 successes out of 60
    // records gives 75.0.
    if (totalRecords < 1)
        return 0;
    return double(successCount) / double(totalRecords) * 100.0;
}

PromptHistoryStats PromptHistoryStats::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("PromptHistoryStats"));
    PromptHistoryStats out;
    out.totalRecords = r.int64(QStringLiteral("totalRecords"));
    out.successCount = r.int64(QStringLiteral("successCount"));
    out.errorCount = r.int64(QStringLiteral("errorCount"));
    out.canceledCount = r.int64(QStringLiteral("canceledCount"));
    out.averageDurationMs = r.optNumber(QStringLiteral("averageDurationMs"));
    out.totalCreditsUsed = r.number(QStringLiteral("totalCreditsUsed"));
    out.mostUsedModel = r.optString(QStringLiteral("mostUsedModel"));
    out.mostUsedShortcut = r.optString(QStringLiteral("mostUsedShortcut"));
    return out;
}

QJsonObject PromptHistoryStats::toJson() const
{
    using HistoryJson::putOptional;
    QJsonObject o;
    o.insert(QStringLiteral("totalRecords"), QJsonValue(totalRecords));
    o.insert(QStringLiteral("successCount"), QJsonValue(successCount));
    o.insert(QStringLiteral("errorCount"), QJsonValue(errorCount));
    o.insert(QStringLiteral("canceledCount"), QJsonValue(canceledCount));
    putOptional(o, QStringLiteral("averageDurationMs"), averageDurationMs);
    // Unlike the counts, the credit total goes through Json::finite before it is inserted.
    o.insert(QStringLiteral("totalCreditsUsed"), Json::finite(totalCreditsUsed, QStringLiteral("totalCreditsUsed")));
    putOptional(o, QStringLiteral("mostUsedModel"), mostUsedModel);
    putOptional(o, QStringLiteral("mostUsedShortcut"), mostUsedShortcut);
    return o;
}

} // namespace vantrel
