#pragma once

#include "history/DateRangePreset.h"
#include "history/PromptHistoryFilters.h"
#include "history/PromptStatus.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vantrel {

// What the history window's filter bar holds, and the first-page query it stands for.
struct PromptHistoryFilterState {
    std::optional<QString> shortcutId;
    std::optional<PromptStatus> status;
    DateRangePreset dateRange = DateRangePreset::Last7d;
    QDate customDateFrom;
    QDate customDateTo;
    QString searchText;

    // The state a fresh window starts with: the last seven days, and a custom range over the
    // same seven days should the user switch to it. `now` is in the user's time zone.
    static PromptHistoryFilterState initial(const QDateTime &now);

    // Why these choices cannot be sent (a custom range that runs backwards); none when they can.
    std::optional<QString> refusal() const;

    // The query of the first page. A preset counts back from `now`; a custom range covers whole
    // days in `now`'s time zone, from the start of the From day to the start of the day after
    // the To day. Only call it when refusal() is none.
    PromptHistoryFilters filters(const QDateTime &now) const;
};

} // namespace vantrel
