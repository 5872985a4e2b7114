#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

// The fixed date ranges the history window offers.
enum class DateRangePreset { Last1d, Last7d, Last30d, Custom };

namespace DateRangePresets {
QList<DateRangePreset> allCases();
QString rawValue(DateRangePreset preset);
std::optional<DateRangePreset> fromRawValue(const QString &raw);
QString displayName(DateRangePreset preset);
// The moment moved back by whole calendar days in that moment's own time zone (the time of day
// kept across daylight-saving changes); absent for Custom.
std::optional<QDateTime> dateFrom(DateRangePreset preset, const QDateTime &now);
}

} // namespace vantrel
