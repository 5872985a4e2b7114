#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantrel {

// The backend's summary of a user's history.
struct PromptHistoryStats {
    qint64 totalRecords = 0;
    qint64 successCount = 0;
    qint64 errorCount = 0;
    qint64 canceledCount = 0;
    std::optional<double> averageDurationMs;
    double totalCreditsUsed = 0;
    std::optional<QString> mostUsedModel;
    std::optional<QString> mostUsedShortcut;

    // Percentage of successes; 0 without records; not capped.
    double successRate() const;

    static PromptHistoryStats fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace vantrel
