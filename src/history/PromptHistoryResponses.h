#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vantrel {

// The answer to a create request.
struct CreatePromptHistoryResponse {
    QString id;
    static CreatePromptHistoryResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

// The ids of the shortcuts that occur in the history.
struct DistinctShortcutsResponse {
    QStringList shortcutIds;
    static DistinctShortcutsResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace vantrel
