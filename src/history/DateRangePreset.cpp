/*
 * Maps each date range preset to its display label and to the start of its range.
 */
#include "history/DateRangePreset.h"

namespace vantrel::DateRangePresets {

QString displayName(DateRangePreset preset)
{
    switch (preset) {
    case DateRangePreset::Last1d: return QStringLiteral("Last 1 day");
    case DateRangePreset::Last7d: return QStringLiteral("Last 7 days");
    case DateRangePreset::Last30d: return QStringLiteral("Last 30 days");
    case DateRangePreset::Custom: return QStringLiteral("Custom dates");
    }
    // Reached only for a value outside the four enumerators, and gives an empty label.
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
    // For Last7d, the start is now moved back 7 days. An invalid now gives an invalid result,
    // which is returned as absent.
    const QDateTime from = now.addDays(-days);
    if (!from.isValid())
        return std::nullopt;
    return from;
}

} // namespace vantrel::DateRangePresets
