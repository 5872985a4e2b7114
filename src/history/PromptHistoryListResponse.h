#pragma once

#include "history/PromptHistoryRecord.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace vantrel {

// One page of history records; `lastDoc` is the cursor of the next page.
struct PromptHistoryListResponse {
    QList<PromptHistoryRecord> records;
    bool hasMore = false;
    std::optional<qint64> totalCount;
    std::optional<QString> lastDoc;

    // One record that does not decode fails the whole page.
    static PromptHistoryListResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace vantrel
