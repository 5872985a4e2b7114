/*
 * Turns history filters into URL query parameters, a debug description and JSON, and reads them
 * back from JSON. Query parameters format dates with IsoDate::format, while JSON uses the
 * millisecond form. Equality compares dates as instants rather than as QDateTime values.
 */
#include "history/PromptHistoryFilters.h"

#include "history/HistoryJson.h"

#include "core/IsoDate.h"
#include "core/Json.h"

namespace vantrel {

namespace {
// Two absent dates count as equal. Otherwise milliseconds since the epoch are compared, so one
// instant given in two time zones compares equal.
bool sameInstant(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->toMSecsSinceEpoch() == b->toMSecsSinceEpoch();
}

QString shown(const std::optional<QString> &value)
{
    // Quotes a present value, so an empty string shows as two quotes, and writes nil when the
    // value is absent.
    return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("nil");
}
}

QMap<QString, QString> PromptHistoryFilters::queryParameters() const
{
    QMap<QString, QString> out;
    if (shortcutId)
        out.insert(QStringLiteral("shortcutId"), *shortcutId);
    if (status)
        out.insert(QStringLiteral("status"), wire::word(*status));
    if (dateFrom)
        out.insert(QStringLiteral("dateFrom"), IsoDate::format(*dateFrom));
    if (dateTo)
        out.insert(QStringLiteral("dateTo"), IsoDate::format(*dateTo));
    // limit is always sent, even when every other filter is absent.
    out.insert(QStringLiteral("limit"), QString::number(limit));
    if (startAfter)
        out.insert(QStringLiteral("startAfter"), *startAfter);
    // An empty search text is left out of the query, though toJson still writes it.
    if (searchText && !searchText->isEmpty())
        out.insert(QStringLiteral("searchText"), *searchText);
    return out;
}

QString PromptHistoryFilters::description() const
{
    // Absent values print as nil, and dates use the same format as the query parameters.
    return QStringLiteral("PromptHistoryFilters(shortcutId: %1, status: %2, dateFrom: %3, dateTo: %4, limit: %5, startAfter: %6, searchText: %7)")
        .arg(shown(shortcutId), status ? wire::word(*status) : QStringLiteral("nil"),
             dateFrom ? IsoDate::format(*dateFrom) : QStringLiteral("nil"),
             dateTo ? IsoDate::format(*dateTo) : QStringLiteral("nil"), QString::number(limit), shown(startAfter),
             shown(searchText));
}

PromptHistoryFilters PromptHistoryFilters::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("PromptHistoryFilters"));
    PromptHistoryFilters out;
    out.shortcutId = r.optString(QStringLiteral("shortcutId"));
    // status is read only when the key is present, so a missing status stays absent.
    if (r.has(QStringLiteral("status")))
        out.status = r.wireEnum<PromptStatus>(QStringLiteral("status"));
    out.dateFrom = r.optDate(QStringLiteral("dateFrom"));
    out.dateTo = r.optDate(QStringLiteral("dateTo"));
    // limit is read with int64, unlike the optional readers used for every other field.
    out.limit = r.int64(QStringLiteral("limit"));
    out.startAfter = r.optString(QStringLiteral("startAfter"));
    out.searchText = r.optString(QStringLiteral("searchText"));
    return out;
}

QJsonObject PromptHistoryFilters::toJson() const
{
    using HistoryJson::putOptional;
    QJsonObject o;
    putOptional(o, QStringLiteral("shortcutId"), shortcutId);
    if (status)
        o.insert(QStringLiteral("status"), wire::word(*status));
    if (dateFrom)
        o.insert(QStringLiteral("dateFrom"), IsoDate::formatWithMilliseconds(*dateFrom));
    if (dateTo)
        o.insert(QStringLiteral("dateTo"), IsoDate::formatWithMilliseconds(*dateTo));
    o.insert(QStringLiteral("limit"), QJsonValue(limit));
    putOptional(o, QStringLiteral("startAfter"), startAfter);
    putOptional(o, QStringLiteral("searchText"), searchText);
    return o;
}

bool PromptHistoryFilters::operator==(const PromptHistoryFilters &other) const
{
    return shortcutId == other.shortcutId && status == other.status && sameInstant(dateFrom, other.dateFrom)
        && sameInstant(dateTo, other.dateTo) && limit == other.limit && startAfter == other.startAfter
        && searchText == other.searchText;
}

} // namespace vantrel
