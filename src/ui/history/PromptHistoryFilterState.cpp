/*
 * Turns the history filter choices into query filters: an initial state whose custom range covers
 * the last seven days, a check that refuses a custom range lacking a date or running backwards,
 * and the conversion of a preset or a custom range into from and to moments in the zone of the
 * time passed in.
 */
#include "ui/history/PromptHistoryFilterState.h"

#include <QTimeZone>

namespace vantrel {

PromptHistoryFilterState PromptHistoryFilterState::initial(const QDateTime &now)
{
    PromptHistoryFilterState state;
    state.customDateTo = now.date();
    state.customDateFrom = now.addDays(-7).date();
    // When the day seven days back has no valid date, From falls back to the To day.
    if (!state.customDateFrom.isValid())
        state.customDateFrom = state.customDateTo;
    return state;
}

std::optional<QString> PromptHistoryFilterState::refusal() const
{
    if (dateRange != DateRangePreset::Custom)
        return std::nullopt;
    if (!customDateFrom.isValid() || !customDateTo.isValid())
        return QStringLiteral("Choose both dates.");
    if (customDateFrom > customDateTo)
        return QStringLiteral("The From date is after the To date.");
    return std::nullopt;
}

PromptHistoryFilters PromptHistoryFilterState::filters(const QDateTime &now) const
{
    PromptHistoryFilters out;
    out.shortcutId = shortcutId;
    out.status = status;
    if (dateRange == DateRangePreset::Custom) {
        const QTimeZone zone = now.timeZone();
        out.dateFrom = customDateFrom.startOfDay(zone);
        // The upper bound is the start of the day after To, so all of the To day is included; when
        // that moment is invalid, the end of the To day is used. Presets set only the lower bound.
        const QDateTime dayAfter = customDateTo.addDays(1).startOfDay(zone);
        out.dateTo = dayAfter.isValid() ? dayAfter : customDateTo.endOfDay(zone);
    } else {
        out.dateFrom = DateRangePresets::dateFrom(dateRange, now);
    }
    // Sent as typed: spaces are a search too; only an empty field means no search.
    if (!searchText.isEmpty())
        out.searchText = searchText;
    return out;
}

} // namespace vantrel
