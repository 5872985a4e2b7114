#pragma once

#include "history/PromptStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace vantrel {

// The query of one history page. Compared field by field to tell a stale answer from a
// current one.
struct PromptHistoryFilters {
    std::optional<QString> shortcutId;
    std::optional<PromptStatus> status;
    std::optional<QDateTime> dateFrom;
    std::optional<QDateTime> dateTo;
    qint64 limit = 50;
    std::optional<QString> startAfter;
    std::optional<QString> searchText;

    // Parameter name → value, neither encoded nor trimmed. Dates in UTC to the whole second.
    QMap<QString, QString> queryParameters() const;
    // The written form for console lines.
    QString description() const;

    static PromptHistoryFilters fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    bool operator==(const PromptHistoryFilters &other) const;
    bool operator!=(const PromptHistoryFilters &other) const { return !(*this == other); }
};

} // namespace vantrel
