#pragma once

#include "core/WireWord.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace vantrel {

// The fixed date ranges the history window offers, in the order it offers them.
enum class DateRangePreset { Last1d, Last7d, Last30d, Custom };

constexpr std::array<WireWord<DateRangePreset>, 4> wireWords(DateRangePreset)
{
    using enum DateRangePreset;
    return {{{Last1d, "last1d"}, {Last7d, "last7d"}, {Last30d, "last30d"}, {Custom, "custom"}}};
}
static_assert(wire::isWholeTable<DateRangePreset>());

namespace DateRangePresets {
QString displayName(DateRangePreset preset);
// The moment moved back by whole calendar days in that moment's own time zone (the time of day
// kept across daylight-saving changes); absent for Custom.
std::optional<QDateTime> dateFrom(DateRangePreset preset, const QDateTime &now);
}

} // namespace vantrel
