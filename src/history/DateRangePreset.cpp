#include "history/DateRangePreset.h"


namespace vantrel::DateRangePresets {

QList<DateRangePreset> allCases()
{
    return {DateRangePreset::Last1d, DateRangePreset::Last7d, DateRangePreset::Last30d, DateRangePreset::Custom};
}

QString rawValue(DateRangePreset preset)
{
    switch (preset) {
    case DateRangePreset::Last1d: return QStringLiteral("last1d");
    case DateRangePreset::Last7d: return QStringLiteral("last7d");
    case DateRangePreset::Last30d: return QStringLiteral("last30d");
    case DateRangePreset::Custom: return QStringLiteral("custom");
    }
    return {};
}

std::optional<DateRangePreset> fromRawValue(const QString &raw)
{
    for (DateRangePreset p : allCases())
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QString displayName(DateRangePreset preset)
{
    switch (preset) {
    case DateRangePreset::Last1d: return QStringLiteral("Last 1 day");
    case DateRangePreset::Last7d: return QStringLiteral("Last 7 days");
    case DateRangePreset::Last30d: return QStringLiteral("Last 30 days");
    case DateRangePreset::Custom: return QStringLiteral("Custom dates");
    }
    return {};
}

std::optional<QDateTime> dateFrom(DateRangePreset preset, const QDateTime &now)
{
    int days = 0;
    switch (preset) {
    case DateRangePreset::Last1d: days = 1; break;
    case DateRangePreset::Last7d: days = 7; break;
    case DateRangePreset::Last30d: days = 30; break;
    case DateRangePreset::Custom: return std::nullopt;
    }
    const QDateTime from = now.addDays(-days);
    if (!from.isValid())
        return std::nullopt;
    return from;
}

} // namespace vantrel::DateRangePresets
